#pragma once
// One conversation: its participants, the switchboard connection that
// carries it, the outgoing messages waiting for that connection or for
// their acknowledgement, its history log and its file transfers. It is the
// handler of its switchboard connection and the host of its transfers,
// and the one door through which views and the CLI reach both.
//
// Threads: every member runs on the owner thread (the thread that owns the
// account's MsnMessenger). The switchboard connection reads on its own
// transport thread and hands each result here with CallAfter; a call that
// comes from a connection this session has since replaced is ignored
// (connections carry a generation number).
//
// Lifetime: sessions are held by std::shared_ptr (the session list and any
// queued event that names one). Detach() -- called by MsnSessionList when
// the conversation is closed or the account goes -- gives up the
// connection (the list signs it off) and forgets the host, so a session
// kept alive only by a queued event is inert.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include <wx/event.h>
#include <wx/string.h>

#include "engine/PendingMessage.h"
#include "protocol/SwitchboardHandler.h"
#include "transfer/TransferHost.h"

class ControlMessage;
class HistoryLog;
class InstantMessage;
class MsnMessage;
class SessionConnection;
class SessionHost;
class SessionTransfers;
struct TransferSnapshot;

enum class SessionState
{
    Idle = 0,      // no switchboard
    Requested = 1, // switchboard asked for or connecting
    Ready = 2      // switchboard usable
};

// Milliseconds on a monotonic scale; only differences matter. Injectable so
// the time rules (acknowledgement timeout, request retry, typing interval)
// can be tested without waiting.
using SessionClock = std::function<int64_t()>;
SessionClock DefaultSessionClock();

// The switchboard callbacks are private: only the connection calls them
// (tests that play a switchboard call them through SwitchboardHandler).
class MsnSession : public wxEvtHandler,
                   public std::enable_shared_from_this<MsnSession>,
                   public SwitchboardHandler,
                   private TransferHost
{
public:
    // A message is reported failed when it is not acknowledged within this.
    static constexpr int64_t kAcknowledgeTimeoutSeconds = 60;
    // A conversation still Requested after this long, with unsent
    // messages, asks for a switchboard once more.
    static constexpr int64_t kRequestRetrySeconds = 30;
    // An invitation whose switchboard has not let us in after this long is
    // given up, so a silent switchboard cannot hold its place for ever.
    static constexpr int64_t kAnswerTimeoutSeconds = 60;
    static constexpr int64_t kTypingIntervalSeconds = 5;
    // Nudges received within this of the last one reported are dropped: a
    // flood shakes the window once and writes one note.
    static constexpr int64_t kNudgeIntervalSeconds = 5;
    // Lines typed while the account signs in again wait for it, at most
    // this many per conversation; more fail at once.
    static constexpr size_t kMaxHeldMessages = 50;
    // Largest MSG payload a switchboard accepts; a longer one makes it hang
    // up, taking every message in flight with it.
    static constexpr size_t kMaxPayloadBytes = 1664;

    // The host must outlive the session or be detached from it first.
    explicit MsnSession(SessionHost* host, SessionClock clock = DefaultSessionClock());
    ~MsnSession() override;

    MsnSession(const MsnSession&) = delete;
    MsnSession& operator=(const MsnSession&) = delete;

    // --- Switchboard set-up (called by the notification connection's XFR SB
    // and RNG handlers, on the owner thread) ---

    // Creates the switchboard connection and starts it; replaces (stops and
    // deletes) any earlier one. Calling mode (answering == false) answers a
    // grant of this session's request; answering mode answers an RNG.
    // `port` comes from the "host:port" of XFR/RNG (1863 when absent).
    // An RNG is ignored (returns false) while the current connection is
    // still connected.
    bool StartSwitchboard(bool answering, const wxString& host, int port, const wxString& cookie,
                          const wxString& sessionId);
    // The conversation leaves its switchboard for a newer one (an
    // invitation from its partner): returns the connection (null when
    // none), still running, for the session list to sign off; whatever
    // it queued is ignored from here on. Messages sent on it and not
    // acknowledged wait to go out again, in order, on the next
    // switchboard; acknowledged ones are never sent twice.
    std::unique_ptr<SessionConnection> LeaveSwitchboard();
    // True when a connection exists and its transport is connected.
    bool HasLiveConnection() const;
    // True while a switchboard connection's thread runs (connecting or
    // connected); what the session list's cap counts.
    bool HoldsSwitchboard() const;
    // True while answering an invitation (RNG) that has not reached Ready.
    bool IsAnsweringInvitation() const;

    // --- Used by the views / CLI ---

    // A chat line from the user, styled with the configured chat font.
    std::unique_ptr<InstantMessage> CreateInstantMessage(const wxString& text) const;
    // Queues the message and sends it now, or when the switchboard is ready.
    // A message whose payload exceeds kMaxPayloadBytes is not sent; chat
    // text is then reported failed at once. Without a ready switchboard
    // while the account is not signed in, a message waits for the sign-in
    // when one is under way or planned (the wait does not count against
    // the acknowledgement time; past kMaxHeldMessages chat text fails at
    // once), and chat text fails at once otherwise.
    void SendMessage(std::unique_ptr<MsnMessage> message);
    void SendText(const wxString& text);
    // The most UTF-8 bytes of chat text one message can carry with the
    // current chat style (the headers share kMaxPayloadBytes with it).
    size_t MaxTextBytes() const;
    // Typing notification; at most one per kTypingIntervalSeconds and only
    // while Ready. Returns whether one was sent.
    bool SendTyping();
    // A nudge to the others; queued like a chat line (asks for a
    // switchboard when there is none).
    void SendNudge();
    void Invite(const wxString& address);
    // State Idle and the connection's transport stopped.
    void CloseConnection();
    // Reports and drops expired messages, forgets settled ones, and asks
    // once more for a switchboard that never came (see kRequestRetrySeconds).
    void SweepPending();

    // The account is signed in again: what waited for it goes out, in
    // order (on the switchboard still ready, or on a new one). A
    // switchboard asked for on the previous connection is asked for anew.
    void ResumeAfterSignIn();
    // The account is signed out for good (no sign-in under way or
    // planned): the messages still waiting to go out are dropped, chat
    // text reported failed, file data given up by its transfer.
    void AbandonUnsent();
    // The notification connection that carried our switchboard request is
    // gone, so no grant will come: a conversation waiting only for one is
    // Idle again (the next line, or ResumeAfterSignIn, asks anew).
    void ForgetSwitchboardRequest();

    // Stops everything and forgets the host; for MsnSessionList only.
    // Returns the switchboard connection (null when there is none), still
    // running: the list signs it off, so the others see the user leave,
    // and keeps it until its thread has ended. What it reported before is
    // ignored from here on.
    std::unique_ptr<SessionConnection> Detach();
    bool IsDetached() const { return m_host == nullptr; }

    // --- Queries ---
    SessionState GetState() const { return m_state; }
    int GetRequestTransactionId() const { return m_requestTransactionId; }
    const std::vector<wxString>& GetParticipants() const { return m_participants; }
    wxString FirstParticipant() const;
    bool HasParticipant(const wxString& address) const;
    bool IsSingleWith(const wxString& address) const;
    // Every participant's label joined with ", ".
    wxString ParticipantNames() const;
    bool CanInviteDirectly() const;
    size_t GetPendingCount() const { return m_pending.size(); }
    // A chat line is still neither acknowledged nor refused nor reported
    // failed (the sweep settles every one within the acknowledgement
    // timeout).
    bool HasUnsettledText() const;

    void AddParticipant(const wxString& address);
    void RemoveParticipant(const wxString& address);

    // --- File transfers (views / CLI). A transfer is named by the id of
    // its snapshot; its events (EVT_MSN_FILE_INVITE_* and
    // EVT_MSN_TRANSFER_*) carry this session and a fresh snapshot.

    // Offers the file to the first participant: the offer as it stands, or
    // null (nothing sent) when the file cannot be read or the conversation
    // is detached.
    std::shared_ptr<const TransferSnapshot> SendFile(const wxString& path);
    // Accepts the waiting incoming offer `id` into `path` (used as given;
    // an existing file there is replaced, but only by the whole received
    // file), or, when it is empty, into the received-files folder under the
    // first free name. False when no such offer waits, or when the file
    // cannot be created (the offer is then declined and the transfer
    // fails).
    bool AcceptTransfer(const wxString& id, const wxString& path = wxString());
    // Declines the waiting incoming offer `id`; a failed event follows
    // (ending DeclinedHere). False when the id names no unfinished
    // transfer here.
    bool DeclineTransfer(const wxString& id);
    // Ends the unfinished transfer `id` from this side (the peer is told; a
    // partial received file is removed); a failed event follows (ending
    // CancelledHere, or DeclinedHere for an offer not yet answered). False
    // when the id names no unfinished transfer here.
    bool CancelTransfer(const wxString& id);
    // The unfinished transfer `id` as it stands now; null when none.
    std::shared_ptr<const TransferSnapshot> FindTransfer(const wxString& id) const;

    // Test aids for the whole program: the ports a direct transfer
    // listens on (2899-2909 unless changed), and whether peers may announce
    // loopback addresses (both ends on one machine).
    static void SetDirectListenPorts(int first, int last);
    static void SetLoopbackPeersAllowed(bool allowed);

    // --- Display pictures (the engine's). Asks the one participant for
    // the picture `object` names; its end goes to the host
    // (SessionHost::OnPictureFetched). False (nothing sent) when the
    // participant is not the object's creator or the session is detached.
    bool FetchPicture(const MsnObject& object);
    size_t CountPictureFetches() const;
    // A quiet conversation was opened by the engine only to fetch a
    // picture: it tells the views nothing about its participants and
    // switchboard. It stops being quiet when anything else happens in it
    // (a message, a nudge, a file) or a view asks for it
    // (MsnSessionList::GetOrCreate).
    void SetQuiet(bool quiet) { m_quiet = quiet; }
    bool IsQuiet() const { return m_quiet; }

    // Null once detached.
    SessionHost* GetHost() const { return m_host; }
    // Incoming file offers here still waiting for an answer (0 once
    // detached); the account caps their sum.
    size_t CountPendingOffers() const;

    void SetClock(SessionClock clock) { m_clock = std::move(clock); }

    // The generation of the current connection; queued calls carrying
    // another one are stale.
    unsigned GetConnectionGeneration() const { return m_generation; }

private:
    // --- SwitchboardHandler: the switchboard connection's reports, on the
    // owner thread.
    wxEvtHandler& GetOwnerThread() override { return *this; }
    // The connection is the current one and the session is not detached.
    bool IsCurrentConnection(unsigned generation) const override;
    void OnSwitchboardLoggedIn() override; // USR reply (calling mode): call everyone
    void OnParticipantJoined(const wxString& address) override;
    void OnRosterEntry(const wxString& address) override;
    void OnParticipantLeft(const wxString& address) override;
    void OnInstantMessage(const InstantMessage& message) override;
    void OnControlMessage(const ControlMessage& message) override;
    void OnNudge(const wxString& sender) override;
    void OnP2PMessage(const MsnMessage& message) override;
    void OnAck(int transactionId) override;
    void OnNak(int transactionId) override;
    // The switchboard closed or broke.
    void OnConnectionLost() override;
    // A calling connection could not connect.
    void OnConnectFailed() override;

    // --- TransferHost: what the transfers need from their conversation.
    // Packets go out through the message queue, each report becomes its
    // event, and the account's settings come through the host (defaults
    // once detached).
    wxString GetAccount() const override;
    wxString GetFirstParticipant() const override { return FirstParticipant(); }
    size_t GetParticipantCount() const override { return m_participants.size(); }
    size_t CountAccountPendingOffers() const override;
    void SendP2P(std::unique_ptr<P2PMessage> packet) override;
    // Posts the report's event (EVT_MSN_FILE_INVITE_SENT ...
    // EVT_MSN_TRANSFER_FAILED) with a snapshot of the transfer, its id as
    // the string, the progress figures and the session; nothing once
    // detached.
    void PostTransferEvent(const TransferEvent& event) override;
    wxString GetReceivedFilesFolder() const override;
    wxString GetClientIP() const override;
    wxString GetLocalIP() const override;
    bool DirectTransfersEnabled() const override;
    bool GetOwnPicture(MsnObject& object, wxString& path) const override;
    void OnPictureFetched(const wxString& peer, const MsnObject& object, PictureFetchEnd end,
                          const std::vector<uint8_t>& data) override;

    void StartRequestCycle();
    void RequestSwitchboard();
    void BecomeReady();
    void FlushPending();
    void SendNow(PendingMessage& record);
    bool HasUnsentMessages() const;
    size_t CountUnsent() const;
    void StopConnection();
    void ReportFailed(PendingMessage& record);
    void LogMessage(const MsnMessage& message);
    PendingMessage* FindPending(int transactionId);
    void PostSessionEvent(const wxEventType& type, const wxString& text);
    int64_t Now() const { return m_clock(); }

    SessionHost* m_host;
    SessionClock m_clock;
    std::vector<wxString> m_participants;
    std::unique_ptr<SessionConnection> m_connection;
    unsigned m_generation = 0;
    SessionState m_state = SessionState::Idle;
    int m_requestTransactionId = 0;
    // When the last switchboard request went out, and whether this
    // request cycle (Idle -> Requested -> Ready) spent its one timed retry
    // and its one re-request after a failed connect.
    int64_t m_requestedAt = 0;
    // When the invitation being answered came.
    int64_t m_answeredAt = 0;
    bool m_retriedRequest = false;
    bool m_connectFailureRetried = false;
    bool m_typingSentOnce = false;
    int64_t m_lastTypingSent = 0;
    bool m_nudgeReported = false;
    int64_t m_lastNudgeReported = 0;
    std::list<PendingMessage> m_pending;
    std::unique_ptr<HistoryLog> m_history;
    // Reset first of all in the destructor, so their workers are joined
    // before anything they report to goes.
    std::unique_ptr<SessionTransfers> m_transfers;
    bool m_historyOpened = false;
    bool m_quiet = false;
};
