#pragma once
// One conversation: its participants, the switchboard connection that
// carries it, the outgoing messages waiting for that connection or for
// their acknowledgement, and its history log.
//
// Threads: every member runs on the owner thread (the thread that owns the
// account's MsnMessenger). The switchboard connection reads on its own
// transport thread and hands each result here with CallAfter; a call that
// comes from a connection this session has since replaced is ignored
// (connections carry a generation number).
//
// Lifetime: sessions are held by std::shared_ptr (the session list and any
// queued event that names one). Detach() -- called by MsnSessionList when
// the conversation is closed or the account goes -- stops the connection
// and forgets the host, so a session kept alive only by a queued event is
// inert.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include <wx/event.h>
#include <wx/string.h>

#include "engine/PendingMessage.h"
#include "transfer/P2PHandler.h"

class ControlMessage;
class HistoryLog;
class InstantMessage;
class MsnMessage;
class SessionConnection;
class SessionHost;
class SessionTransfers;
class SwitchboardHandler;
class TransferHost;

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

class MsnSession : public wxEvtHandler, public std::enable_shared_from_this<MsnSession>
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
    // text is then reported failed at once.
    void SendMessage(std::unique_ptr<MsnMessage> message);
    void SendText(const wxString& text);
    // The most UTF-8 bytes of chat text one message can carry with the
    // current chat style (the headers share kMaxPayloadBytes with it).
    size_t MaxTextBytes() const;
    // Typing notification; at most one per kTypingIntervalSeconds and only
    // while Ready. Returns whether one was sent.
    bool SendTyping();
    void Invite(const wxString& address);
    // State Idle and the connection's transport stopped.
    void CloseConnection();
    // Reports and drops expired messages, forgets settled ones, and asks
    // once more for a switchboard that never came (see kRequestRetrySeconds).
    void SweepPending();

    // How long closing waits for the switchboard to see the user leave.
    static constexpr int kSignOffMilliseconds = 2000;

    // Stops everything and forgets the host; for MsnSessionList only. The
    // others see the user leave; the switchboard gets at most
    // `signOffMilliseconds` to confirm it.
    void Detach(int signOffMilliseconds = kSignOffMilliseconds);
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

    // Null once detached.
    SessionHost* GetHost() const { return m_host; }
    // The file transfers of this conversation (they are its P2P handler);
    // null once detached.
    SessionTransfers* GetTransfers() const { return m_transfers.get(); }

    void SetClock(SessionClock clock) { m_clock = std::move(clock); }
    // Not owned; must outlive the session or be reset first.
    void SetP2PHandler(SessionP2PHandler* handler) { m_p2pHandler = handler; }

    // --- Switchboard callbacks: the switchboard connection's reports
    // (through SessionSwitchboard, on the owner thread); public so tests
    // can drive a session directly.
    void OnSwitchboardLoggedIn(); // USR reply (calling mode): call everyone
    void OnParticipantJoined(const wxString& address);
    void OnRosterEntry(const wxString& address);
    void OnParticipantLeft(const wxString& address);
    void OnInstantMessage(const InstantMessage& message);
    void OnControlMessage(const ControlMessage& message);
    void OnP2PMessage(const MsnMessage& message);
    void OnAck(int transactionId);
    void OnNak(int transactionId);
    // The switchboard closed or broke.
    void OnConnectionLost();
    // A calling connection could not connect.
    void OnConnectFailed();

    // The generation of the current connection; queued calls carrying
    // another one are stale.
    unsigned GetConnectionGeneration() const { return m_generation; }

private:
    void StartRequestCycle();
    void RequestSwitchboard();
    void BecomeReady();
    void FlushPending();
    void SendNow(PendingMessage& record);
    bool HasUnsentMessages() const;
    void StopConnection();
    void ReportFailed(PendingMessage& record);
    void LogMessage(const MsnMessage& message);
    PendingMessage* FindPending(int transactionId);
    void PostSessionEvent(const wxEventType& type, const wxString& text);
    int64_t Now() const { return m_clock(); }

    SessionHost* m_host;
    SessionClock m_clock;
    std::vector<wxString> m_participants;
    // Declared before the connection, which reports to it.
    std::unique_ptr<SwitchboardHandler> m_switchboardHandler;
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
    std::list<PendingMessage> m_pending;
    std::unique_ptr<HistoryLog> m_history;
    SessionP2PHandler* m_p2pHandler = nullptr;
    // Declared in this order so the transfers (and their workers) go first.
    std::unique_ptr<TransferHost> m_transferHost;
    std::unique_ptr<SessionTransfers> m_transfers;
    bool m_historyOpened = false;
};
