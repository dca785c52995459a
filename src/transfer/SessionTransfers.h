#pragma once
// The file transfers of one conversation: the MSNSLP dialogue (offer,
// acceptance, refusal, cancellation), the agreement on a direct
// connection, the direct-connection workers, and the fallback that sends
// the file through the switchboard, a bounded number of chunks ahead of
// the switchboard's acknowledgements.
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
// a known transfer only when they come from that transfer's peer.
//
// A direct connection is neither encrypted nor strongly authenticated: its
// nonce travels through the switchboard in clear. So one is made only while
// the conversation has exactly one other participant (a join during the
// negotiation falls back to the switchboard), a listening side binds the
// address it announces, takes connections only from the peer's announced
// addresses when they are known and only one that completes the
// handshake, and a connecting side tries at most a few of the addresses
// the peer announced, never loopback, multicast, broadcast or unspecified
// ones (loopback can be allowed for tests on one machine).
//
// Incoming offers are bounded: at most kMaxPendingOffers unanswered in a
// conversation and kMaxAccountPendingOffers in the account; more are
// declined, and an offer left unanswered for kOfferLifetimeMs is declined
// and reported failed.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/string.h>
#include <wx/timer.h>

#include "messages/P2PReassembler.h"
#include "transfer/DirectHandshake.h"
#include "transfer/P2PHandler.h"
#include "transfer/TransferTable.h"
#include "transfer/TransferWorkerReport.h"

class P2PConnection;
class P2PMessage;
class SLPMessage;
struct P2PApplicationRow;
struct SLPEnvelope;
class TransferHost;

class SessionTransfers : public wxEvtHandler, public SessionP2PHandler, public TransferWorkerSink
{
public:
    static constexpr size_t kMaxPendingOffers = 10;
    static constexpr size_t kMaxAccountPendingOffers = 30;
    static constexpr int64_t kOfferLifetimeMs = 5 * 60 * 1000;
    // Switchboard path: the last chunk's acknowledgements (switchboard and
    // receiver) must come within this long.
    static constexpr int64_t kConfirmationTimeoutMs = 60 * 1000;
    // Switchboard path: chunks sent and not yet acknowledged by the
    // switchboard. Several in flight keep a slow round trip (the HTTP
    // gateway's) from pacing the file.
    static constexpr unsigned kSendWindowChunks = 64;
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
    static void SetDefaultListenPorts(int first, int last);
    void SetListenPorts(int first, int last);
    // Test aid for the whole program: lets peers announce loopback
    // addresses, so both ends of a direct connection can run on one
    // machine. Off unless a test turns it on.
    static void SetLoopbackPeersAllowed(bool allowed);
    // How long a listening side waits for the peer (5 seconds).
    void SetAcceptTimeoutMs(int milliseconds) { m_acceptTimeoutMs = milliseconds; }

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

    TransferTable& GetTable() { return m_table; }
    std::shared_ptr<TransferRecord> Find(const wxString& key) const { return m_table.Find(key); }
    size_t GetWorkerCount() const { return m_workers.size(); }

    // --- SessionP2PHandler ---
    void OnP2PMessage(const MsnMessage& message) override;
    void OnP2PAcknowledged(const MsnMessage& message) override;
    void OnP2PUndelivered(const MsnMessage& message) override;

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
    // A P2P acknowledgement from the peer (the last switchboard chunk's).
    void OnPeerAcknowledgement(const P2PMessage& packet, const wxString& sender);
    // Ends a switchboard send once both acknowledgements of its last chunk
    // are in.
    void CompleteWhenConfirmed(TransferRecord& record);
    bool OfferRoomLeft() const;
    bool HasDeadlines() const;
    void ArmDeadlines();
    // Whether the worker that reported still runs the transfer: the guard
    // of every queued report.
    bool IsCurrentWorker(uint32_t sessionId, uint64_t tag) const;
    // Runs for current workers only.
    void HandleWorkerReport(const TransferWorkerReport& report);

    // The record of `sessionId` when `sender` is its peer (or unknown).
    std::shared_ptr<TransferRecord> FindFromPeer(uint32_t sessionId, const wxString& sender) const;

    void StartSwitchboardPath(TransferRecord& record);
    // Sends chunks until kSendWindowChunks wait for the switchboard's
    // acknowledgement or the file is all out.
    void FillSendWindow(TransferRecord& record);
    // One chunk; false when none went out or it was the last.
    bool SendNextChunk(TransferRecord& record);
    // Tells the peer over the switchboard (unless told is false) and ends
    // the transfer as failed.
    void FailTransfer(TransferRecord& record, bool tellPeer);
    void SendByeOnSwitchboard(TransferRecord& record);
    // The reply to the stored offer or acceptance.
    void AnswerOffer(TransferRecord& record, const wxString& method);
    void AnswerSessionRequest(const P2PMessage& request, const wxString& peer, const wxString& method);
    void SendSlp(const wxString& peer, uint32_t sessionId, std::unique_ptr<SLPMessage> slp);
    void SendAck(const P2PMessage& received, const wxString& peer);
    // Adds the listening fields ("Bridge" ... "Nonce") of a direct offer.
    void AddListeningFields(SLPMessage& slp, int port, const TransferNonce& nonce) const;

    // A worker for the record (replacing any earlier one); not started.
    P2PConnection* CreateWorker(TransferRecord& record, const TransferNonce& nonce);
    // Runs it; false (and the worker dropped) when the thread cannot start.
    bool StartWorker(uint32_t sessionId);
    void StopWorker(uint32_t sessionId);
    bool HasWorker(uint32_t sessionId) const { return m_workers.count(sessionId) > 0; }
    std::vector<uint8_t> BuildDirectBye(const TransferRecord& record) const;

    // Opens the worker's listening socket on the configured ports and the
    // announced address; connections are taken from the addresses the
    // peer announced in `request` when it named any.
    int Listen(P2PConnection& worker, const SLPMessage& request) const;
    // Direct connections are enabled and the conversation has exactly one
    // other participant.
    bool DirectAllowed() const;
    // The usable addresses the peer's message names as its own (internal
    // and external); a listener takes connections only from these when
    // there are any. A peer behind a router that names only its inside
    // addresses is then not admitted, and the switchboard carries the file.
    static std::vector<std::string> AnnouncedSources(const SLPMessage& slp);
    wxString LocalAddress() const;
    wxString ConnectionKind() const;
    // The record's Call-ID as sent on the wire (with braces).
    static wxString WireCallId(const TransferRecord& record);

    TransferHost& m_host;
    TransferTable m_table;
    P2PReassembler m_reassembler;
    std::map<uint32_t, Worker> m_workers;
    uint64_t m_nextWorkerTag = 1;
    // -1: the program-wide default.
    int m_firstPort = -1;
    int m_lastPort = -1;
    int m_acceptTimeoutMs = 5000;
    wxTimer m_deadlineTimer;
};
