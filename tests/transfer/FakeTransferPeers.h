#pragma once
// Two (or three) conversations joined by a fake switchboard: every P2P
// packet one side sends is serialised to its MSG payload, parsed back with
// MsnMessage::FromPayload and handed to every other side (as a real
// switchboard relays to all participants), and the sender then gets the
// switchboard's acknowledgement. Runs on the test thread.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "messages/P2PMessage.h"
#include "transfer/SessionTransfers.h"
#include "transfer/TransferHost.h"

namespace transfertest {

class FakeSwitchboard;

class FakeTransferHost : public TransferHost
{
public:
    FakeTransferHost(FakeSwitchboard& board, const wxString& account, const wxString& peer, const wxString& folder);

    wxString GetAccount() const override { return account; }
    wxString GetFirstParticipant() const override { return peer; }
    size_t GetParticipantCount() const override { return participants; }
    // This conversation's own offers unless the test shares an account
    // between several.
    size_t CountAccountPendingOffers() const override
    {
        return accountOffers ? accountOffers() : transfers ? transfers->CountPendingOffers() : 0;
    }
    void SendP2P(std::unique_ptr<P2PMessage> packet) override;
    void PostTransferEvent(const TransferEvent& event) override;
    wxString GetReceivedFilesFolder() const override { return folder; }
    wxString GetClientIP() const override { return wxT("127.0.0.1"); }
    wxString GetLocalIP() const override { return wxT("127.0.0.1"); }
    bool DirectTransfersEnabled() const override { return direct; }
    bool GetOwnPicture(MsnObject& object, wxString& path) const override
    {
        if (ownPicturePath.empty())
            return false;
        object = ownPicture;
        path = ownPicturePath;
        return true;
    }
    void OnPictureFetched(const wxString& from, const MsnObject& object, PictureFetchEnd end,
                          const std::vector<uint8_t>& data) override
    {
        fetched.push_back({from, object, data, end});
    }

    // Events posted so far, by kind.
    std::vector<TransferEvent> EventsOf(TransferEventKind kind) const;
    bool HasEvent(TransferEventKind kind) const { return !EventsOf(kind).empty(); }
    std::shared_ptr<TransferRecord> LastOffer() const;

    wxString account;
    wxString peer;
    wxString folder;
    bool direct = true;
    // Others in the conversation besides this side.
    size_t participants = 1;
    std::function<size_t()> accountOffers;
    std::vector<TransferEvent> events;
    // Every packet this side sent, in order (copies).
    std::vector<std::unique_ptr<P2PMessage>> sent;
    // Called for each event as it is posted (e.g. to cancel at a moment).
    std::function<void(const TransferEvent&)> onEvent;
    std::unique_ptr<SessionTransfers> transfers;
    // This side's display picture (none while the path is empty) and the
    // fetches that ended here.
    MsnObject ownPicture;
    wxString ownPicturePath;
    struct Fetched
    {
        wxString peer;
        MsnObject object;
        std::vector<uint8_t> data;
        PictureFetchEnd end = PictureFetchEnd::Lost;
    };
    std::vector<Fetched> fetched;

private:
    FakeSwitchboard& m_board;
};

class FakeSwitchboard
{
public:
    // While held, data packets wait in the queue (no delivery, no ACK).
    bool holdData = false;
    // Data packets are refused (NAK) instead of delivered.
    bool refuseData = false;
    // Packets for which this holds are refused (NAK) instead of delivered.
    std::function<bool(const P2PMessage&)> refuse;
    // Packets for which this holds are acknowledged to their sender but
    // reach nobody.
    std::function<bool(const P2PMessage&)> lose;

    void Join(FakeTransferHost* host) { m_members.push_back(host); }
    // Forgets members and queued packets (a test starting a new round).
    void Reset()
    {
        m_members.clear();
        m_queue.clear();
        holdData = false;
        refuseData = false;
        refuse = nullptr;
        lose = nullptr;
    }
    void Queue(FakeTransferHost* from, std::unique_ptr<P2PMessage> packet);
    // Delivers queued packets (and pumps the owner thread's queued calls)
    // until `done` holds or timeoutMs passes.
    bool RunUntil(const std::function<bool()>& done, int timeoutMs = 20000);
    // Delivers one raw MSG payload as if `from` had sent it.
    void Inject(const wxString& from, const std::vector<uint8_t>& payload, FakeTransferHost* to);
    size_t Pending() const { return m_queue.size(); }

private:
    bool DeliverOne();

    struct Item
    {
        FakeTransferHost* from;
        std::unique_ptr<P2PMessage> packet;
    };
    std::vector<FakeTransferHost*> m_members;
    std::deque<Item> m_queue;
};

} // namespace transfertest
