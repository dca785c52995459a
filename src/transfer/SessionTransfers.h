#pragma once
// The file transfers of one conversation: the set of transfers (the table),
// the lifetimes of their direct-connection workers, and the deadlines of
// offers and confirmations, wiring together the parts that do the work:
//   SLPNegotiation       what a received MSNSLP message calls for
//   P2PApplications      which application an offer is for (file transfer)
//   DirectPathStarter    listening or connecting, and the worker's set-up
//   SwitchboardDataPath  the data through the switchboard, both directions
//   SLPOutbox            the MSNSLP messages this side sends
//
// Threads: every public function runs on the owner thread, including the
// P2P callbacks (the session hands received packets over on that thread).
// Workers report from their own threads through OnWorkerReport, which
// queues the report onto the owner thread (CallOnOwnerThread); there it is
// dropped when its worker has since been stopped or replaced (each worker
// carries a tag). This object outlives every worker (its destructor stops
// and joins them first), so a queued report never reaches a handler that
// is gone.
//
// Received P2P packets count only when their "P2P-Dest" is the user's own
// passport (switchboards relay them to every participant), and packets of
// a known transfer only when they come from that transfer's peer. A direct
// connection is tried only while the conversation has exactly one other
// participant; a join during the negotiation falls back to the switchboard.
//
// Incoming offers are bounded: at most kMaxPendingOffers unanswered in a
// conversation and kMaxAccountPendingOffers in the account; more are
// declined, and an offer left unanswered for kOfferLifetimeMs is declined
// and reported failed.
//
// Display pictures travel as P2P sessions too (DisplayPictureApplication)
// but are no file transfers: no transfer events, no pending offers. A
// fetch (FetchPicture) gathers the bytes in memory, never more than the
// object announced, and its end goes to the host (OnPictureFetched); a
// request for this side's current picture is served at once, at most
// kMaxPictureServes at a time, and any other request is declined. A
// picture session that made no progress for kPictureLifetimeMs fails; a
// fetch's end says whether it was refused (declined, data that does not
// fit) or lost (stalled, broken off, or these transfers going).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/string.h>
#include <wx/timer.h>

#include "messages/P2PReassembler.h"
#include "transfer/DirectPathStarter.h"
#include "transfer/SLPOutbox.h"
#include "transfer/SwitchboardDataPath.h"
#include "transfer/TransferTable.h"
#include "transfer/TransferWorkerReport.h"

class MsnMessage;
struct MsnObject;
class P2PConnection;
class P2PMessage;
class SLPMessage;
struct P2PApplicationRow;
struct SLPEnvelope;
class TransferHost;

class SessionTransfers : public wxEvtHandler, public TransferWorkerSink
{
public:
    static constexpr size_t kMaxPendingOffers = 10;
    static constexpr size_t kMaxAccountPendingOffers = 30;
    static constexpr int64_t kOfferLifetimeMs = 5 * 60 * 1000;
    // Switchboard path (SwitchboardDataPath): the last chunk's
    // acknowledgements must come within this long, and this many chunks
    // may wait for the switchboard's acknowledgement.
    static constexpr int64_t kConfirmationTimeoutMs = SwitchboardDataPath::kConfirmationTimeoutMs;
    static constexpr unsigned kSendWindowChunks = SwitchboardDataPath::kSendWindowChunks;
    static constexpr size_t kMaxPictureServes = 4;
    static constexpr int64_t kPictureLifetimeMs = 60 * 1000;
    // How often the deadlines above are looked at while any is running.
    static constexpr int kDeadlineCheckMs = 5000;

    explicit SessionTransfers(TransferHost& host, TransferTable::Clock clock = TransferTable::Clock());
    // Stops and joins every worker; unfinished transfers end silently and
    // leave no partial received file.
    ~SessionTransfers() override;

    SessionTransfers(const SessionTransfers&) = delete;
    SessionTransfers& operator=(const SessionTransfers&) = delete;

    // Ports tried when this side listens: 2899-2909 unless changed for
    // the whole program (the command-line client's tests pick their own)
    // or for this conversation.
    static void SetDefaultListenPorts(int first, int last) { DirectPathStarter::SetDefaultListenPorts(first, last); }
    void SetListenPorts(int first, int last) { m_starter.SetListenPorts(first, last); }
    // Test aid for the whole program: lets peers announce loopback
    // addresses, so both ends of a direct connection can run on one
    // machine. Off unless a test turns it on.
    static void SetLoopbackPeersAllowed(bool allowed) { DirectPathStarter::SetLoopbackPeersAllowed(allowed); }
    // How long a listening side waits for the peer (5 seconds).
    void SetAcceptTimeoutMs(int milliseconds) { m_starter.SetAcceptTimeoutMs(milliseconds); }

    // --- Views and commands ---

    // Offers the file to the conversation's first participant. Null (and
    // nothing sent) when the file cannot be opened for reading.
    std::shared_ptr<TransferRecord> SendFile(const wxString& path);
    // Accepts an incoming offer into `chosenPath` (used as given; an
    // existing file there is replaced, but only by the whole received
    // file), or, when it is empty, into the received-files folder under
    // the first free name. The data goes into a temporary file beside the
    // destination until it is complete. A temporary file that cannot be
    // created declines the offer and fails the transfer.
    bool AcceptTransfer(const std::shared_ptr<TransferRecord>& record, const wxString& chosenPath = wxString());
    void DeclineTransfer(const std::shared_ptr<TransferRecord>& record);
    // Ends an unfinished transfer from this side: its worker is stopped
    // (and sends BYE on the direct connection), otherwise BYE goes on the
    // switchboard; a partial received file is removed. No event follows.
    void CancelTransfer(const std::shared_ptr<TransferRecord>& record);

    // The conversation's participants changed: with more than one other
    // participant, transfers still negotiating a direct connection drop it
    // and use the switchboard.
    void OnParticipantsChanged();
    // Declines offers left unanswered too long and fails switchboard sends
    // whose last chunk was not confirmed in time. Runs on a timer; tests
    // call it after moving the table's clock.
    void CheckDeadlines();
    // Offers received here and not yet answered.
    size_t CountPendingOffers() const;

    // Asks the conversation's first participant, who must be the object's
    // creator, for the display picture `object` names. Null (nothing sent)
    // when the participant is someone else.
    std::shared_ptr<TransferRecord> FetchPicture(const MsnObject& object);
    // Display-picture fetches still running here.
    size_t CountPictureFetches() const;

    TransferTable& GetTable() { return m_table; }
    std::shared_ptr<TransferRecord> Find(const wxString& key) const { return m_table.Find(key); }
    size_t GetWorkerCount() const { return m_workers.size(); }

    // --- What the conversation hands over: P2P packets received on its
    // switchboard, and the fate of the P2P packets it sent for them.
    void OnP2PMessage(const MsnMessage& message);
    void OnP2PAcknowledged(const MsnMessage& message);
    // The switchboard refused the message, or it was not acknowledged in
    // time: whatever waited on its acknowledgement must not wait forever.
    void OnP2PUndelivered(const MsnMessage& message);

    // --- TransferWorkerSink (worker threads) ---
    void OnWorkerReport(const TransferWorkerReport& report) override;

private:
    struct Worker
    {
        std::unique_ptr<P2PConnection> connection;
        uint64_t tag = 0;
    };

    // Reads a whole MSNSLP message, asks the negotiation what to do and
    // does it.
    void Dispatch(const P2PMessage& packet, const wxString& sender);
    void TakeOffer(const P2PMessage& packet, const SLPEnvelope& offer, const P2PApplicationRow& application,
                   const wxString& peer);
    void ProposeDirectPath(const P2PMessage& acceptance, TransferRecord& record);
    // `record` is null for a request that names no transfer of the peer.
    void AnswerTransportRequest(const P2PMessage& packet, TransferRecord* record, const wxString& peer,
                                bool tryListening);
    void ConnectToPeer(const SLPEnvelope& answer, TransferRecord& record);
    void OfferToListen(const SLPMessage& answer, TransferRecord& record);
    void OnDataMessage(const P2PMessage& packet, const wxString& sender);
    // Whether `message` asks for this side's current picture, with room
    // to serve one more.
    bool OwnPictureAsked(const SLPEnvelope& message) const;
    void ServePicture(const P2PMessage& packet, const SLPEnvelope& offer, const P2PApplicationRow& application,
                      const wxString& peer);
    bool OfferRoomLeft() const;
    bool HasDeadlines() const;
    void ArmDeadlines();

    // The record of `sessionId` when `sender` is its peer (or unknown).
    std::shared_ptr<TransferRecord> FindFromPeer(uint32_t sessionId, const wxString& sender) const;

    void StartSwitchboardPath(TransferRecord& record);
    // What a step of the switchboard path leaves to this object: a failure
    // to end, a confirmation deadline to watch.
    void Apply(TransferRecord& record, SwitchboardDataPath::Outcome outcome);
    // Tells the peer over the switchboard (unless tellPeer is false) and
    // ends the transfer as failed.
    void FailTransfer(TransferRecord& record, bool tellPeer);

    // Keeps the transfer's new worker (none stays from before) and runs
    // it. False when there is none or its thread cannot start.
    bool RunWorker(uint32_t sessionId, std::unique_ptr<P2PConnection> worker, uint64_t tag);
    void StopWorker(uint32_t sessionId);
    bool HasWorker(uint32_t sessionId) const { return m_workers.count(sessionId) > 0; }
    // Whether the worker that reported still runs the transfer: the guard
    // of every queued report.
    bool IsCurrentWorker(uint32_t sessionId, uint64_t tag) const;
    // Runs for current workers only.
    void HandleWorkerReport(const TransferWorkerReport& report);

    TransferHost& m_host;
    TransferTable m_table;
    P2PReassembler m_reassembler;
    SLPOutbox m_outbox;
    DirectPathStarter m_starter;
    SwitchboardDataPath m_dataPath;
    std::map<uint32_t, Worker> m_workers;
    uint64_t m_nextWorkerTag = 1;
    wxTimer m_deadlineTimer;
};
