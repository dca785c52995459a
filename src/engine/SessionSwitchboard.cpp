/*
 * Adapts the switchboard connection's handler interface to one MsnSession: every report is passed
 * unchanged to the session method of the same name, and the session itself serves as the event
 * handler that owns the connection's thread work.
 */
#include "engine/SessionSwitchboard.h"

#include "engine/MsnSession.h"

wxEvtHandler& SessionSwitchboard::GetOwnerThread()
{
    return m_session;
}

// False for a connection of an earlier generation, or for any connection once the session is
// detached, so its later reports are not taken as the current one's.
bool SessionSwitchboard::IsCurrentConnection(unsigned generation) const
{
    return m_session.GetConnectionGeneration() == generation && !m_session.IsDetached();
}

void SessionSwitchboard::OnSwitchboardLoggedIn()
{
    m_session.OnSwitchboardLoggedIn();
}

void SessionSwitchboard::OnParticipantJoined(const wxString& address)
{
    m_session.OnParticipantJoined(address);
}

void SessionSwitchboard::OnRosterEntry(const wxString& address)
{
    m_session.OnRosterEntry(address);
}

void SessionSwitchboard::OnParticipantLeft(const wxString& address)
{
    m_session.OnParticipantLeft(address);
}

void SessionSwitchboard::OnInstantMessage(const InstantMessage& message)
{
    m_session.OnInstantMessage(message);
}

void SessionSwitchboard::OnControlMessage(const ControlMessage& message)
{
    m_session.OnControlMessage(message);
}

void SessionSwitchboard::OnP2PMessage(const MsnMessage& message)
{
    m_session.OnP2PMessage(message);
}

void SessionSwitchboard::OnAck(int transactionId)
{
    m_session.OnAck(transactionId);
}

void SessionSwitchboard::OnNak(int transactionId)
{
    m_session.OnNak(transactionId);
}

void SessionSwitchboard::OnConnectionLost()
{
    m_session.OnConnectionLost();
}

void SessionSwitchboard::OnConnectFailed()
{
    m_session.OnConnectFailed();
}
