/*
 * Gives the transfer code what it needs from the conversation. Packets and participants come from
 * the MsnSession. The account, folders, addresses and settings come from the session's
 * SessionHost. When the session has no host, each getter returns an empty string or false, and no
 * event is posted.
 */
#include "transfer/SessionTransferHost.h"

#include "engine/MsnEvent.h"
#include "engine/MsnSession.h"
#include "engine/SessionHost.h"
#include "messages/P2PMessage.h"

wxString SessionTransferHost::GetAccount() const
{
    const SessionHost* host = m_session.GetHost();
    return host ? host->GetAccount() : wxString();
}

wxString SessionTransferHost::GetFirstParticipant() const
{
    return m_session.FirstParticipant();
}

void SessionTransferHost::SendP2P(std::unique_ptr<P2PMessage> packet)
{
    m_session.SendMessage(std::move(packet));
}

void SessionTransferHost::PostEvent(MsnEvent& event)
{
    SessionHost* host = m_session.GetHost();
    if (!host)
        return;
    // lock() gives an empty pointer when no shared_ptr owns the session any more, so the event may
    // carry no session.
    event.SetSession(m_session.weak_from_this().lock());
    host->PostEvent(event);
}

wxString SessionTransferHost::GetReceivedFilesFolder() const
{
    const SessionHost* host = m_session.GetHost();
    return host ? host->GetReceivedFilesFolder() : wxString();
}

wxString SessionTransferHost::GetClientIP() const
{
    const SessionHost* host = m_session.GetHost();
    return host ? host->GetClientIP() : wxString();
}

wxString SessionTransferHost::GetLocalIP() const
{
    const SessionHost* host = m_session.GetHost();
    return host ? host->GetLocalIP() : wxString();
}

bool SessionTransferHost::DirectTransfersEnabled() const
{
    const SessionHost* host = m_session.GetHost();
    return host && host->DirectTransfersEnabled();
}
