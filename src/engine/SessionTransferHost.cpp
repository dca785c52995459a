/*
 * Serves the transfer code of one conversation: participant queries read the MsnSession, outgoing
 * P2P packets join the session's message queue, and account questions and transfer events go to
 * the session's SessionHost. Each account query answers empty, zero or false when the session has
 * no host, so transfers keep running without one.
 */
#include "engine/SessionTransferHost.h"

#include "engine/MsnEvent.h"
#include "engine/MsnSession.h"
#include "engine/SessionHost.h"
#include "messages/P2PMessage.h"
#include "transfer/TransferRecord.h"

namespace {

wxEventType EventTypeOf(TransferEventKind kind)
{
    switch (kind) {
    case TransferEventKind::InviteSent:
        return EVT_MSN_FILE_INVITE_SENT;
    case TransferEventKind::InviteReceived:
        return EVT_MSN_FILE_INVITE_RECEIVED;
    case TransferEventKind::Started:
        return EVT_MSN_TRANSFER_STARTED;
    case TransferEventKind::Progress:
        return EVT_MSN_TRANSFER_PROGRESS;
    case TransferEventKind::Completed:
        return EVT_MSN_TRANSFER_COMPLETED;
    case TransferEventKind::Failed:
        return EVT_MSN_TRANSFER_FAILED;
    }
    // Reached only for a kind outside the listed values; it is reported as a failure.
    return EVT_MSN_TRANSFER_FAILED;
}

} // namespace

wxString SessionTransferHost::GetAccount() const
{
    const SessionHost* host = m_session.GetHost();
    return host ? host->GetAccount() : wxString();
}

wxString SessionTransferHost::GetFirstParticipant() const
{
    return m_session.FirstParticipant();
}

size_t SessionTransferHost::GetParticipantCount() const
{
    return m_session.GetParticipants().size();
}

size_t SessionTransferHost::CountAccountPendingOffers() const
{
    const SessionHost* host = m_session.GetHost();
    return host ? host->CountPendingOffers() : 0;
}

void SessionTransferHost::SendP2P(std::unique_ptr<P2PMessage> packet)
{
    m_session.SendMessage(std::move(packet));
}

void SessionTransferHost::PostTransferEvent(const TransferEvent& report)
{
    SessionHost* host = m_session.GetHost();
    if (!host)
        return;
    // The record's key doubles as the event string, beside the record itself and its byte count
    // and rate.
    MsnEvent event(EventTypeOf(report.kind));
    event.SetString(report.record->GetKey());
    event.SetTransfer(report.record);
    event.SetBytes(report.bytes);
    event.SetRate(report.rate);
    // Empty when no shared_ptr holds the session any more; the event then carries no session.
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
    // Without a host this is false, unlike the SessionHost default of true, so direct connections
    // need an account.
    return host && host->DirectTransfersEnabled();
}
