/*
 * Builds each outgoing MSNSLP message either from a TransferRecord or from the received message it
 * answers, and hands it to Send. Send wraps the message in a P2P carrier and queues it through the
 * TransferHost. Reply and ListenOffer only build a message, so the caller can add fields before
 * calling Send. Acknowledge goes straight to the host as a P2P acknowledgement.
 */
#include "transfer/SLPOutbox.h"

#include "messages/P2PBuilders.h"
#include "messages/P2PMessage.h"
#include "messages/SLPBuilders.h"
#include "transfer/P2PApplications.h"
#include "transfer/TransferHost.h"
#include "transfer/TransferRecord.h"

SLPOutbox::SLPOutbox(TransferHost& host) : m_host(host)
{
}

void SLPOutbox::SendOffer(const TransferRecord& record, const P2PApplicationRow& application)
{
    // A new message goes out in a carrier with session id 0. The SLP body names the record's
    // session and its wire Call-ID, and the Via is fresh.
    auto slp = BuildSLP(kSlpInvite, kSlpSessionRequestBody, record.peer, m_host.GetAccount(), NewSLPVia(), 0,
                        record.GetWireCallId());
    slp->AddField(wxT("EUF-GUID"), application.eufGuid);
    slp->AddField(wxT("AppID"), wxString::Format("%u", application.appId));
    AddSessionFields(*slp, record.sessionId);
    slp->AddField(wxT("Context"), application.application->MakeContext(record));
    Send(record.peer, 0, std::move(slp));
}

void SLPOutbox::Answer(const P2PMessage& request, const wxString& peer, const wxString& method)
{
    // Nothing is sent when the request holds no parsed SLP message. The carrier takes the session
    // id of the packet being answered.
    if (request.GetSLP())
        Send(peer, request.GetSessionId(), Reply(*request.GetSLP(), peer, method, kSlpSessionRequestBody));
}

void SLPOutbox::AnswerStored(const TransferRecord& record, const wxString& method)
{
    if (record.storedMessage)
        Answer(*record.storedMessage, record.peer, method);
}

void SLPOutbox::SendBye(const TransferRecord& record)
{
    std::unique_ptr<SLPMessage> bye;
    // Replying to the stored offer or acceptance keeps that dialogue's Via and Call-ID. Without a
    // stored message, a new BYE naming the record's session is built instead.
    if (record.storedMessage && record.storedMessage->GetSLP()) {
        bye = Reply(*record.storedMessage->GetSLP(), record.peer, kSlpBye, kSlpSessionRequestBody);
    } else {
        bye = BuildSLP(kSlpBye, kSlpSessionRequestBody, record.peer, m_host.GetAccount(), NewSLPVia(), 0,
                       record.GetWireCallId());
        AddSessionFields(*bye, record.sessionId);
    }
    Send(record.peer, 0, std::move(bye));
}

std::unique_ptr<SLPMessage> SLPOutbox::Reply(const SLPMessage& received, const wxString& peer,
                                             const wxString& method, const wxString& contentType) const
{
    return BuildSLPReply(peer, m_host.GetAccount(), received, method, contentType);
}

std::unique_ptr<SLPMessage> SLPOutbox::ListenOffer(const TransferRecord& record) const
{
    auto offer = BuildSLP(kSlpInvite, kSlpTransportResponseBody, record.peer, m_host.GetAccount(), NewSLPVia(), 0,
                          record.GetWireCallId());
    AddSessionFields(*offer, record.sessionId);
    return offer;
}

void SLPOutbox::Send(const wxString& peer, uint32_t sessionId, std::unique_ptr<SLPMessage> slp)
{
    if (slp)
        m_host.SendP2P(MakeSLPCarrier(peer, sessionId, std::move(slp)));
}

void SLPOutbox::Acknowledge(const P2PMessage& received, const wxString& peer)
{
    m_host.SendP2P(MakeAck(peer, received));
}
