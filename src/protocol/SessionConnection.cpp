#include "protocol/SessionConnection.h"

#include <memory>

#include "engine/MsnSession.h"
#include "messages/ControlMessage.h"
#include "messages/InstantMessage.h"
#include "messages/MsnMessage.h"
#include "util/ByteBuffer.h"
#include "commands/MsnPacket.h"
#include "commands/OutCommands.h"

SessionConnection::SessionConnection(MsnSession* session, unsigned generation, bool answering)
    : m_session(session)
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
    MsnSession* session = m_session;
    const unsigned generation = m_generation;
    // The session joins this connection's thread before it is destroyed,
    // and destroying a handler discards its queued calls, so the pointer
    // is valid whenever the call runs.
    session->CallAfter([session, generation, call]() {
        if (session->GetConnectionGeneration() == generation && !session->IsDetached())
            call(*session);
    });
}

// ---------------------------------------------------------------------------
// Owner thread

int SessionConnection::SendMessage(const MsnMessage& message)
{
    ByteBuffer payload;
    message.Serialize(payload);
    OutCommandMSG command;
    command.AddParam(message.GetAckMode());
    command.AddParam(static_cast<int>(payload.GetLength()));
    // The id is known before any byte leaves, so an ACK can never race it.
    const int transactionId = command.GetTransactionId();
    SendCommandWithPayload(command, payload.GetData(), payload.GetLength());
    return transactionId;
}

void SessionConnection::Invite(const wxString& address)
{
    OutCommandCAL command;
    command.AddParam(address);
    SendCommand(command);
}

// ---------------------------------------------------------------------------
// Transport thread

void SessionConnection::OnTransportConnected()
{
    if (m_answering) {
        OutCommandANS command;
        command.AddParam(GetAccount());
        command.AddParam(m_cookie);
        command.AddParam(m_sessionId);
        SendCommand(command);
    } else {
        OutCommandSwitchUSR command;
        command.AddParam(GetAccount());
        command.AddParam(m_cookie);
        SendCommand(command);
    }
}

void SessionConnection::OnTransportConnectFailed()
{
    // An invitation we could not answer is simply missed; our own request
    // is asked for again by the session.
    if (!m_answering)
        Deliver([](MsnSession& session) { session.OnConnectFailed(); });
}

void SessionConnection::OnTransportClosed()
{
    Deliver([](MsnSession& session) { session.OnConnectionLost(); });
}

void SessionConnection::OnTransportError()
{
    Deliver([](MsnSession& session) { session.OnConnectionLost(); });
}

void SessionConnection::OnPacket(MsnPacket& packet)
{
    const MsnCommand* command = packet.GetCommand();
    if (!command)
        return;
    const wxString& name = packet.GetName();

    if (name == "USR") {
        Deliver([](MsnSession& session) { session.OnSwitchboardLoggedIn(); });
    } else if (name == "JOI") {
        const wxString address = command->GetParam(0);
        Deliver([address](MsnSession& session) { session.OnParticipantJoined(address); });
    } else if (name == "IRO") {
        const wxString address = command->GetParam(2);
        if (address.empty())
            return; // an empty roster entry would read as "roster complete"
        Deliver([address](MsnSession& session) { session.OnRosterEntry(address); });
    } else if (name == "ANS") {
        Deliver([](MsnSession& session) { session.OnRosterEntry(wxString()); });
    } else if (name == "MSG") {
        HandleMessage(packet);
    } else if (name == "ACK") {
        const int transactionId = command->GetTransactionId();
        Deliver([transactionId](MsnSession& session) { session.OnAck(transactionId); });
    } else if (name == "NAK") {
        const int transactionId = command->GetTransactionId();
        Deliver([transactionId](MsnSession& session) { session.OnNak(transactionId); });
    } else if (name == "BYE") {
        const wxString address = command->GetParam(0);
        Deliver([address](MsnSession& session) { session.OnParticipantLeft(address); });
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
    parsed->SetSender(packet.GetCommand()->GetParam(0));
    parsed->SetConnectionTag(m_generation);
    // Shared so the queued call can be copied; the session reads it only.
    std::shared_ptr<const MsnMessage> message(std::move(parsed));

    switch (message->GetKind()) {
    case MessageKind::Control:
        Deliver([message](MsnSession& session) {
            session.OnControlMessage(static_cast<const ControlMessage&>(*message));
        });
        break;
    case MessageKind::Instant:
        Deliver([message](MsnSession& session) {
            session.OnInstantMessage(static_cast<const InstantMessage&>(*message));
        });
        break;
    case MessageKind::P2P:
        Deliver([message](MsnSession& session) { session.OnP2PMessage(*message); });
        break;
    default:
        break; // invitations and the rest are not used on a switchboard
    }
}
