#include "transfer/SLPNegotiation.h"

#include "transfer/DirectHandshake.h"
#include "transfer/P2PApplications.h"

namespace {

void Offer(const SLPEnvelope& message, const SLPTransferFacts& transfer, const SLPConditions& conditions,
           SLPDecision& decision)
{
    const P2PApplicationRow* application = FindP2PApplication(message);
    // An existing transfer is never replaced by a second offer.
    if (!application || message.sessionId == 0 || transfer.exists || !application->application->CanTake(message))
        return;
    if (application->application->AnswersAtOnce()) {
        if (!conditions.ownPictureAsked) {
            decision.actions.push_back(SLPAction::DeclineOffer);
            return;
        }
        decision.actions.push_back(SLPAction::ServePicture);
        decision.application = application;
        return;
    }
    if (!conditions.offerRoomLeft) {
        decision.actions.push_back(SLPAction::DeclineOffer);
        return;
    }
    decision.actions.push_back(SLPAction::TakeOffer);
    decision.application = application;
}

void OfferAccepted(const SLPTransferFacts& transfer, SLPDecision& decision)
{
    if (transfer.picture) {
        if (transfer.Known() && !transfer.sending && transfer.state == TransferState::Offered)
            decision.actions.push_back(SLPAction::AwaitPictureData);
        return;
    }
    // The direct connection is proposed even when this side will not use
    // one; the answer then only decides that the switchboard carries it.
    if (transfer.Known() && transfer.sending && transfer.state == TransferState::Offered)
        decision.actions.push_back(SLPAction::ProposeDirectPath);
}

void TransportRequest(const SLPEnvelope& message, const SLPTransferFacts& transfer,
                      const SLPConditions& conditions, SLPDecision& decision)
{
    // Always answered, if only to say that this side does not listen.
    // Pictures are small: they always come through the switchboard.
    const bool listen = transfer.Known() && !transfer.picture && transfer.state == TransferState::Accepted && !transfer.directPathBusy
        && conditions.directAllowed && conditions.localAddressKnown
        && message.GetField(wxT("Bridges")).Contains(wxT("TCPv1"));
    decision.actions.push_back(listen ? SLPAction::AnswerListening : SLPAction::AnswerNotListening);
}

void TransportResponse(const SLPEnvelope& message, const SLPTransferFacts& transfer,
                       const SLPConditions& conditions, SLPDecision& decision)
{
    // Once a data path is chosen, later answers change nothing.
    if (!transfer.Known() || transfer.picture || transfer.state != TransferState::Accepted || transfer.directPathBusy)
        return;
    if (conditions.directAllowed && conditions.peerAddressUsable && AnnouncesListeningPeer(message)) {
        decision.actions.push_back(SLPAction::ConnectToPeer);
        return;
    }
    if (!transfer.sending)
        return; // the data comes through the switchboard, or the sender listens
    // The receiver cannot be reached: offer to be reached instead, once.
    if (conditions.directAllowed && conditions.localAddressKnown && !transfer.reverseTried)
        decision.actions.push_back(SLPAction::OfferToListen);
    else
        decision.actions.push_back(SLPAction::StartSwitchboardData);
}

} // namespace

bool AnnouncesListeningPeer(const SLPEnvelope& message)
{
    TransferNonce nonce{};
    long port = 0;
    return message.GetField(wxT("Listening")).CmpNoCase(wxT("true")) == 0
        && ParseTransferNonce(message.GetField(wxT("Nonce")), nonce) && !IsZeroNonce(nonce)
        && message.GetField(wxT("IPv4Internal-Port")).ToLong(&port) && port > 0 && port <= 65535;
}

SLPDecision NegotiateSLP(const SLPEnvelope& message, const SLPTransferFacts& transfer,
                         const SLPConditions& conditions)
{
    SLPDecision decision;
    // Whatever it says, the packet that carried it was received.
    decision.actions.push_back(SLPAction::Acknowledge);
    switch (message.method) {
    case SLPMethod::Invite:
        if (message.body == SLPBody::SessionRequest)
            Offer(message, transfer, conditions, decision);
        else if (message.body == SLPBody::TransportRequest)
            TransportRequest(message, transfer, conditions, decision);
        else if (message.body == SLPBody::TransportResponse) // the sender offers to listen
            TransportResponse(message, transfer, conditions, decision);
        break;
    case SLPMethod::Status:
        if (message.status == 200 && message.body == SLPBody::SessionRequest)
            OfferAccepted(transfer, decision);
        else if (message.status == 200 && message.body == SLPBody::TransportResponse)
            TransportResponse(message, transfer, conditions, decision);
        else if (message.status == 603 && transfer.Known())
            decision.actions.push_back(SLPAction::EndSession);
        break;
    case SLPMethod::Bye:
        if (transfer.Known())
            decision.actions.push_back(SLPAction::EndSession);
        break;
    case SLPMethod::OtherRequest:
    case SLPMethod::Malformed:
        break;
    }
    return decision;
}
