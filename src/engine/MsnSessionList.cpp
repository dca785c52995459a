#include "engine/MsnSessionList.h"

#include <algorithm>

#include "engine/SessionHost.h"
#include "protocol/SessionConnection.h"

MsnSessionList::MsnSessionList(SessionHost& host)
    // Shares no ownership: the pointer only.
    : MsnSessionList(std::shared_ptr<SessionHost>(std::shared_ptr<SessionHost>(), &host))
{
}

MsnSessionList::MsnSessionList(std::shared_ptr<SessionHost> host)
    : m_host(std::move(host))
    , m_clock(DefaultSessionClock())
{
}

MsnSessionList::~MsnSessionList()
{
    CloseAll();
}

std::shared_ptr<MsnSession> MsnSessionList::GetOrCreate(const wxString& address)
{
    auto session = GetOrCreateQuiet(address);
    session->SetQuiet(false);
    return session;
}

std::shared_ptr<MsnSession> MsnSessionList::GetOrCreateQuiet(const wxString& address)
{
    if (auto existing = FindSingleWith(address))
        return existing;
    auto session = std::make_shared<MsnSession>(m_host.get(), m_clock);
    session->AddParticipant(address);
    session->SetQuiet(true);
    m_sessions.push_back(session);
    return session;
}

std::shared_ptr<MsnSession> MsnSessionList::FindSingleWith(const wxString& address) const
{
    for (const auto& session : m_sessions)
        if (session->IsSingleWith(address))
            return session;
    return nullptr;
}

std::shared_ptr<MsnSession> MsnSessionList::FindByTrid(int trid) const
{
    if (trid <= 0)
        return nullptr;
    for (const auto& session : m_sessions)
        if (session->GetState() == SessionState::Requested && session->GetRequestTransactionId() == trid)
            return session;
    return nullptr;
}

void MsnSessionList::Remove(const std::shared_ptr<MsnSession>& session)
{
    Remove(session.get());
}

void MsnSessionList::Remove(MsnSession* session)
{
    auto it = std::find_if(m_sessions.begin(), m_sessions.end(),
                           [session](const std::shared_ptr<MsnSession>& s) { return s.get() == session; });
    if (it == m_sessions.end())
        return;
    // Keep it alive through Detach: it may be the last reference.
    std::shared_ptr<MsnSession> removed = *it;
    m_sessions.erase(it);
    // The others see the user leave at once; nobody waits for the
    // switchboard to confirm it.
    m_closing->SignOff(removed->Detach());
}

void MsnSessionList::CloseAll()
{
    Sessions sessions;
    sessions.swap(m_sessions);
    // Their waits for the switchboards run side by side, on their threads.
    for (const auto& session : sessions)
        m_closing->SignOff(session->Detach());
}

void MsnSessionList::SweepAll()
{
    m_closing->JoinEnded();
    // A copy: nothing in a sweep removes sessions, but stay safe if a
    // handler ever does.
    const Sessions sessions = m_sessions;
    for (const auto& session : sessions)
        session->SweepPending();
}

void MsnSessionList::ResumeAfterSignIn()
{
    const Sessions sessions = m_sessions;
    for (const auto& session : sessions)
        session->ResumeAfterSignIn();
}

void MsnSessionList::LeaveSwitchboardsSignedOut()
{
    const Sessions sessions = m_sessions;
    for (const auto& session : sessions) {
        // What the switchboard had not acknowledged counts as unsent from
        // here on.
        m_closing->SignOff(session->LeaveSwitchboard());
        session->AbandonUnsent();
    }
}

void MsnSessionList::ForgetSwitchboardRequests()
{
    for (const auto& session : m_sessions)
        session->ForgetSwitchboardRequest();
}

size_t MsnSessionList::CountSwitchboards() const
{
    size_t count = 0;
    for (const auto& session : m_sessions)
        if (session->HoldsSwitchboard())
            ++count;
    return count;
}

size_t MsnSessionList::CountUnansweredInvitations() const
{
    size_t count = 0;
    for (const auto& session : m_sessions)
        if (session->IsAnsweringInvitation())
            ++count;
    return count;
}

bool MsnSessionList::CanAnswerInvitation(const wxString& caller) const
{
    if (FindSingleWith(caller))
        return true;
    return CountSwitchboards() < kMaxSwitchboards && CountUnansweredInvitations() < kMaxUnansweredInvitations;
}

bool MsnSessionList::StartGrantedSwitchboard(int trid, const wxString& host, int port, const wxString& cookie)
{
    const auto session = FindByTrid(trid);
    return session && session->StartSwitchboard(false, host, port, cookie, wxString());
}

bool MsnSessionList::AnswerInvitation(const wxString& sessionId, const wxString& host, int port,
                                      const wxString& cookie, const wxString& caller)
{
    if (caller.empty() || !CanAnswerInvitation(caller))
        return false;
    const auto session = GetOrCreateQuiet(caller);
    // The caller opened a new switchboard, so the one we hold is behind
    // them (their client closed it, or is about to): the conversation
    // moves to the new one, and what the old one has not delivered goes
    // out again there. The old one leaves quietly; when many are still
    // leaving, it is stopped at once instead, so invitations cannot pile
    // up threads.
    if (auto previous = session->LeaveSwitchboard()) {
        if (m_closing->GetCount() < kMaxSwitchboards)
            m_closing->SignOff(std::move(previous));
    }
    const bool answered = session->StartSwitchboard(true, host, port, cookie, sessionId);
    // A conversation opened only to fetch a picture is the caller's
    // conversation once it answers them.
    if (answered)
        session->SetQuiet(false);
    return answered;
}

size_t MsnSessionList::CountPendingOffers() const
{
    size_t pending = 0;
    for (const auto& session : m_sessions)
        pending += session->CountPendingOffers();
    return pending;
}
