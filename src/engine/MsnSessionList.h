#pragma once
// The open conversations of one account. Owner thread only (no lock: no
// other thread touches it). Sessions are shared so a queued event naming
// one keeps it valid; a session removed from the list is detached at once
// and its switchboard connection signs off without anyone waiting for it
// (ClosingConnections), which joins it once it has ended.

#include <memory>
#include <vector>

#include <wx/string.h>

#include "engine/ClosingConnections.h"
#include "engine/MsnSession.h"

class SessionHost;

class MsnSessionList
{
public:
    using Sessions = std::vector<std::shared_ptr<MsnSession>>;

    // Conversations of this account's engine, which serves as their host
    // (not owned; it outlives the list).
    explicit MsnSessionList(SessionHost& host);
    // Conversations served by any host (tests).
    explicit MsnSessionList(std::shared_ptr<SessionHost> host);
    ~MsnSessionList();

    MsnSessionList(const MsnSessionList&) = delete;
    MsnSessionList& operator=(const MsnSessionList&) = delete;

    // The one-to-one conversation with the address, created (with the
    // address as its participant) when there is none. A quiet one (opened
    // to fetch a picture) stops being quiet.
    std::shared_ptr<MsnSession> GetOrCreate(const wxString& address);
    // The same for the engine's picture fetches: a conversation made here
    // is quiet.
    std::shared_ptr<MsnSession> GetOrCreateQuiet(const wxString& address);
    std::shared_ptr<MsnSession> FindSingleWith(const wxString& address) const;
    // The conversation whose outstanding switchboard request ("XFR SB")
    // carries this transaction id; null when none (late or foreign grant).
    std::shared_ptr<MsnSession> FindByTrid(int trid) const;
    // Detaches the conversation (its connection signs off) and drops it.
    void Remove(const std::shared_ptr<MsnSession>& session);
    void Remove(MsnSession* session);
    void CloseAll();

    // Every conversation: the account signed in again (what waited for it
    // goes out; see MsnSession).
    void ResumeAfterSignIn();
    // The account is signed out for good: every conversation leaves its
    // switchboard (they sign off quietly; the user is offline now), and
    // its lines not yet acknowledged are reported failed. The
    // conversations stay.
    void LeaveSwitchboardsSignedOut();
    void ForgetSwitchboardRequests();

    // Runs every conversation's sweep (the owner's periodic timer), and
    // joins the connections of closed conversations that have ended.
    void SweepAll();
    // Joins the connections of closed conversations that have ended.
    void JoinEndedConnections() { m_closing->JoinEnded(); }
    // Connections of closed conversations still signing off (or not yet
    // joined).
    size_t CountClosingConnections() const { return m_closing->GetCount(); }
    // Where the connections of closed conversations go (by default a store
    // of the list's own, joined when the list goes). Call before any
    // conversation is closed.
    void ShareClosingConnections(std::shared_ptr<ClosingConnections> store) { m_closing = std::move(store); }

    // Switchboard connections whose threads run, and among them the
    // invitations not yet answered. An invitation (RNG) that would open a
    // new conversation is refused while either is at its cap: a burst of
    // invitations must not open a socket and a thread each.
    static constexpr size_t kMaxSwitchboards = 40;
    static constexpr size_t kMaxUnansweredInvitations = 20;
    size_t CountSwitchboards() const;
    size_t CountUnansweredInvitations() const;
    // Whether an invitation from `caller` may open a connection now: the
    // caller has a conversation here (the invitation moves it, adding
    // none), or the caps have room.
    bool CanAnswerInvitation(const wxString& caller) const;

    // XFR SB: the switchboard asked for with `trid` was granted, and the
    // conversation that asked calls on it. False when none asked (a late
    // or foreign grant).
    bool StartGrantedSwitchboard(int trid, const wxString& host, int port, const wxString& cookie);
    // RNG: `caller` invites the user to switchboard session `sessionId`;
    // the conversation with the caller (made when there is none, within the
    // caps) answers. An invitation to a conversation we have is always
    // answered, even while its switchboard still looks alive: the caller
    // has moved on to a new one, and so does the conversation (the old
    // switchboard signs off; lines it has not acknowledged go out again on
    // the new one, in order). Past the caps an invitation to a new
    // conversation is ignored, as a missed one would be: the caller's
    // client gives up on it by itself. Returns whether it is answered.
    bool AnswerInvitation(const wxString& sessionId, const wxString& host, int port, const wxString& cookie,
                          const wxString& caller);

    // Incoming file offers not yet answered, in all the conversations.
    size_t CountPendingOffers() const;

    // Clock for sessions created from now on (tests).
    void SetClock(SessionClock clock) { m_clock = std::move(clock); }

    size_t GetCount() const { return m_sessions.size(); }
    bool IsEmpty() const { return m_sessions.empty(); }
    const Sessions& GetSessions() const { return m_sessions; }
    Sessions::const_iterator begin() const { return m_sessions.begin(); }
    Sessions::const_iterator end() const { return m_sessions.end(); }

private:
    std::shared_ptr<SessionHost> m_host;
    SessionClock m_clock;
    // Declared before the sessions: released (joined, when the list is
    // its last owner) after them.
    std::shared_ptr<ClosingConnections> m_closing = std::make_shared<ClosingConnections>();
    Sessions m_sessions;
};
