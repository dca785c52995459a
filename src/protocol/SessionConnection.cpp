#include "protocol/SessionConnection.h"

#include <memory>

#include "messages/ControlMessage.h"
#include "messages/DatacastMessage.h"
#include "messages/InstantMessage.h"
#include "messages/MsnMessage.h"
#include "util/ByteBuffer.h"
#include "commands/MsnPacket.h"
#include "commands/InCommands.h"
#include "commands/OutCommands.h"
#include "protocol/SwitchboardHandler.h"
#include "util/OwnerThread.h"

SessionConnection::SessionConnection(SwitchboardHandler* handler, unsigned generation, bool answering)
    : m_handler(handler)
    , m_generation(generation)
    , m_answering(answering)
{
    SetServerType("SB");
}

SessionConnection::~SessionConnection()
{
    StopTransport();
}

template <typename Call> void SessionConnection::Deliver(Call call)
{
    SwitchboardHandler* handler = m_handler;
    const unsigned generation = m_generation;
    // The packet's flow ticket travels with the call: the transport reads
    // on only while the owner keeps up.
    QueueReport([&] {
        CallOnOwnerThread(
            handler->GetOwnerThread(), [handler, generation] { return handler->IsCurrentConnection(generation); },
            [handler, call = std::move(call), work = HoldPacketWork()] { call(*handler); });
    });
}

// ---------------------------------------------------------------------------
// Owner thread

int SessionConnection::SendMessage(const MsnMessage& message)
{
    ByteBuffer payload;
    message.Serialize(payload);
    const OutCommandMSG command(message.GetAckMode(), static_cast<int>(payload.GetLength()));
    // The id is known before any byte leaves, so an ACK can never race it.
    const int transactionId = command.GetTransactionId();
    SendCommandWithPayload(command, payload.GetData(), payload.GetLength());
    return transactionId;
}

void SessionConnection::Invite(const wxString& address)
{
    SendCommand(OutCommandCAL(address));
}

// ---------------------------------------------------------------------------
// Transport thread

void SessionConnection::OnTransportConnected()
{
    if (m_answering)
        SendCommand(OutCommandANS(GetAccount(), m_cookie, m_sessionId));
    else
        SendCommand(OutCommandSwitchUSR(GetAccount(), m_cookie));
}

void SessionConnection::OnTransportConnectFailed()
{
    // An invitation we could not answer is simply missed; our own request
    // is asked for again by the session.
    if (!m_answering)
        Deliver([](SwitchboardHandler& session) { session.OnConnectFailed(); });
}

// Neither end is reported while signing off (Deliver): it is the
// switchboard's answer to "OUT", or the end of waiting for it.
void SessionConnection::OnTransportClosed()
{
    Deliver([](SwitchboardHandler& session) { session.OnConnectionLost(); });
}

void SessionConnection::OnTransportError()
{
    Deliver([](SwitchboardHandler& session) { session.OnConnectionLost(); });
}

void SessionConnection::OnPacket(MsnPacket& packet)
{
    const MsnCommand* command = packet.GetCommand();
    // After "OUT" nothing the switchboard says matters.
    if (!command || IsSigningOff())
        return;

    if (dynamic_cast<const InCommandUSR*>(command)) {
        Deliver([](SwitchboardHandler& session) { session.OnSwitchboardLoggedIn(); });
    } else if (const auto* joi = dynamic_cast<const InCommandJOI*>(command)) {
        const wxString address = joi->GetAddress();
        Deliver([address](SwitchboardHandler& session) { session.OnParticipantJoined(address); });
    } else if (const auto* iro = dynamic_cast<const InCommandIRO*>(command)) {
        const wxString address = iro->GetAddress();
        if (address.empty())
            return; // an empty roster entry would read as "roster complete"
        Deliver([address](SwitchboardHandler& session) { session.OnRosterEntry(address); });
    } else if (dynamic_cast<const InCommandANS*>(command)) {
        Deliver([](SwitchboardHandler& session) { session.OnRosterEntry(wxString()); });
    } else if (dynamic_cast<const InCommandMSG*>(command)) {
        HandleMessage(packet);
    } else if (dynamic_cast<const InCommandACK*>(command)) {
        const int transactionId = command->GetTransactionId();
        Deliver([transactionId](SwitchboardHandler& session) { session.OnAck(transactionId); });
    } else if (dynamic_cast<const InCommandNAK*>(command)) {
        const int transactionId = command->GetTransactionId();
        Deliver([transactionId](SwitchboardHandler& session) { session.OnNak(transactionId); });
    } else if (const auto* bye = dynamic_cast<const InCommandBYE*>(command)) {
        const wxString address = bye->GetAddress();
        Deliver([address](SwitchboardHandler& session) { session.OnParticipantLeft(address); });
    }
    // CAL replies, error codes and anything else: nothing. A refused CAL
    // shows only as a participant who never joins.
}

void SessionConnection::HandleMessage(const MsnPacket& packet)
{
    const ByteBuffer& payload = packet.GetPayload();
    std::unique_ptr<MsnMessage> parsed = MsnMessage::FromPayload(payload.GetData(), payload.GetLength());
    if (!parsed)
        return;
    const auto* msg = dynamic_cast<const InCommandMSG*>(packet.GetCommand());
    parsed->SetSender(msg ? msg->GetSender() : wxString());
    // Shared so the queued call can be copied; the session reads it only.
    std::shared_ptr<const MsnMessage> message(std::move(parsed));

    switch (message->GetKind()) {
    case MessageKind::Control:
        Deliver([message](SwitchboardHandler& session) {
            session.OnControlMessage(static_cast<const ControlMessage&>(*message));
        });
        break;
    case MessageKind::Instant:
        Deliver([message](SwitchboardHandler& session) {
            session.OnInstantMessage(static_cast<const InstantMessage&>(*message));
        });
        break;
    case MessageKind::P2P:
        Deliver([message](SwitchboardHandler& session) { session.OnP2PMessage(*message); });
        break;
    case MessageKind::Datacast:
        if (static_cast<const DatacastMessage&>(*message).IsNudge()) {
            const wxString sender = message->GetSender();
            Deliver([sender](SwitchboardHandler& session) { session.OnNudge(sender); });
        }
        break; // other signals (wink, voice clip) are not shown
    default:
        break; // invitations and the rest are not used on a switchboard
    }
}
