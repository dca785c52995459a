/*
 * Answers SessionHost queries from public fields the test sets, and records what a session asks
 * for or posts so the test can inspect it afterward. RequestSwitchboard hands out rising
 * transaction ids starting at nextTrid and logs each one. Posted events go into one vector, which
 * EventsOf and FailedTexts filter by type. Every function returned by Clock captures the same
 * shared counter, so Advance moves time for all clocks already handed out.
 */
#pragma once
// A SessionHost for conversation tests: records switchboard requests and
// posted events, serves a settable clock, contact status and settings.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/MsnEvent.h"
#include "engine/MsnSession.h"
#include "engine/SessionHost.h"
#include "protocol/SessionConnection.h"

namespace testsupport {

class FakeSessionHost : public SessionHost
{
public:
    wxString account = "me@example.com";
    bool signedIn = true;
    bool reconnecting = false;
    bool keepHistory = false;
    wxString historyFolder;
    ChatStyle style;
    // An address missing here reads as an empty status.
    std::map<wxString, wxString> statuses;
    // The account itself always reads as "Me", and an address missing here reads as the address
    // itself.
    std::map<wxString, wxString> labels;
    // Transaction ids handed out by RequestSwitchboard, in order.
    std::vector<int> requests;
    int nextTrid = 100;
    std::vector<MsnEvent> events;
    // Milliseconds; advanced by the test.
    std::shared_ptr<int64_t> now = std::make_shared<int64_t>(1000000);

    SessionClock Clock() const
    {
        auto time = now;
        return [time] { return *time; };
    }
    // Takes seconds but stores milliseconds: Advance(2) adds 2000.
    void Advance(int64_t seconds) { *now += seconds * 1000; }

    wxString GetAccount() const override { return account; }
    wxString GetContactLabel(const wxString& address) const override
    {
        if (address == account)
            return "Me";
        auto it = labels.find(address);
        return it == labels.end() ? address : it->second;
    }
    bool IsSignedIn() const override { return signedIn; }
    bool IsReconnecting() const override { return reconnecting; }
    wxString GetContactStatus(const wxString& address) const override
    {
        auto it = statuses.find(address);
        return it == statuses.end() ? wxString() : it->second;
    }
    int RequestSwitchboard() override
    {
        requests.push_back(nextTrid);
        return nextTrid++;
    }
    bool KeepHistory() const override { return keepHistory; }
    ChatStyle GetChatStyle() const override { return style; }
    wxString GetHistoryFolder() const override { return historyFolder; }
    // Only the account is set on the connection.
    void PrepareConnection(SessionConnection& connection) const override { connection.SetAccount(account); }
    void PostEvent(const MsnEvent& event) override { events.push_back(event); }
    // Where the conversations' picture fetches end (the engine's pictures).
    std::function<void(MsnSession&, const wxString&, const MsnObject&, PictureFetchEnd, const std::vector<uint8_t>&)>
        onPictureFetched;
    void OnPictureFetched(MsnSession& session, const wxString& peer, const MsnObject& object, PictureFetchEnd end,
                          const std::vector<uint8_t>& data) override
    {
        // With no callback set, fetch results are dropped.
        if (onPictureFetched)
            onPictureFetched(session, peer, object, end, data);
    }

    std::vector<MsnEvent> EventsOf(const wxEventType& type) const
    {
        std::vector<MsnEvent> out;
        for (const MsnEvent& event : events)
            if (event.GetEventType() == type)
                out.push_back(event);
        return out;
    }
    std::vector<wxString> FailedTexts() const
    {
        std::vector<wxString> out;
        // The string of each failed-message event, in the order posted.
        for (const MsnEvent& event : EventsOf(EVT_MSN_MESSAGE_FAILED))
            out.push_back(event.GetString());
        return out;
    }
};

} // namespace testsupport
