/*
 * Runs one account's notification-server session: transport callbacks start the VER, CVR, USR
 * handshake, and OnPacket dispatches each incoming packet by command name through a static table
 * to a Handle method. The handshake steps, challenge answers and NS redirects reply directly from
 * the transport thread. Every other notification copies its fields out of the packet and passes
 * them to Deliver. Deliver queues a call onto the handler's owner thread, which runs only while
 * this connection's generation is still current. Once signing off, OnPacket drops every packet.
 */
#include "protocol/ServerConnection.h"

#include <climits>
#include <map>

#include "messages/MsnMessage.h"
#include "messages/MsnObject.h"
#include "net/MsnTransport.h"
#include "commands/InCommands.h"
#include "commands/MsnList.h"
#include "commands/MsnPacket.h"
#include "commands/OutCommands.h"
#include "commands/ServerAddress.h"
#include "util/Digest.h"
#include "util/OwnerThread.h"
#include "util/SystemHelpers.h"

namespace {

// Counts come from the server; they only drive a counter, but keep them
// in a sane range.
int ClampCount(long long value)
{
    // Negative counts become 0 and values above INT_MAX saturate, so 5000000000 yields INT_MAX;
    // the cast therefore only ever sees values that fit in an int.
    if (value < 0)
        return 0;
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

template <typename Command> const Command* As(MsnPacket& packet)
{
    // Yields null when the packet has no command or a command of another type, which is why every
    // handler checks the result before reading any field.
    return dynamic_cast<const Command*>(packet.GetCommand());
}

} // namespace

// The generation is later handed to the handler's IsCurrentConnection, so reports from a
// connection the handler has since replaced are dropped on the owner thread.
ServerConnection::ServerConnection(NotificationHandler* handler, unsigned generation)
    : m_handler(handler), m_generation(generation)
{
    SetServerType(wxT("NS"));
}

ServerConnection::~ServerConnection()
{
    // The transport thread must be gone before the handlers are.
    StopTransport();
}

void ServerConnection::SetProduct(const wxString& productId, const wxString& productKey)
{
    // Both values are read later by HandleCHL on the transport thread with no lock.
    m_productId = productId;
    m_productKey = productKey;
}

wxString ServerConnection::ComputeChallengeAnswer(const wxString& challenge, const wxString& productKey)
{
    uint8_t digest[kMd5Length];
    // The product key is appended right after the challenge text, with no separator, before
    // hashing; being static, this needs no connection.
    ComputeMd5(challenge + productKey, digest);
    return DigestToHex(digest);
}

void ServerConnection::Deliver(std::function<void(NotificationHandler&)> call)
{
    // Copied into locals so the queued lambdas capture plain values rather than this.
    NotificationHandler* handler = m_handler;
    const unsigned generation = m_generation;
    // The [&] capture refers to Deliver's locals and to `call`, so this relies on QueueReport
    // running the lambda before Deliver returns.
    QueueReport([&] {
        CallOnOwnerThread(
            handler->GetOwnerThread(), [handler, generation] { return handler->IsCurrentConnection(generation); },
            [handler, call = std::move(call), work = HoldPacketWork()] { call(*handler); });
    });
}

// ---- Listener ----

void ServerConnection::OnTransportConnected()
{
    // Starts the handshake chain: the VER reply triggers CVR, and the CVR reply triggers USR. A
    // reconnect after an NS redirect comes back here and starts the chain again.
    SendCommand(OutCommandVER());
}

void ServerConnection::OnTransportConnectFailed()
{
    const MsnTransport* transport = GetTransport();
    // Without a transport, the host and port fall back to the connection's own settings and the
    // reason stays empty.
    const wxString host = transport ? transport->GetHost() : GetHost();
    const int port = transport ? transport->GetPort() : GetPort();
    const wxString reason = transport ? transport->GetFailureReason() : wxString();
    Deliver([host, port, reason](NotificationHandler& m) { m.OnConnectFailed(host, port, reason); });
}

void ServerConnection::OnTransportClosed()
{
    // The owner's own doing (a stop, or the end of signing off).
}

void ServerConnection::OnTransportError()
{
    // Reported unless signing off: then it is the server's answer to "OUT".
    Deliver([](NotificationHandler& m) { m.OnConnectionBroken(); });
}

const ServerConnection::Handler* ServerConnection::FindHandler(const wxString& code)
{
    // Built once, thread-safely, by the first notification connection that
    // receives a packet; read-only afterwards.
    static const std::map<wxString, Handler> table = {
        {wxT("VER"), &ServerConnection::HandleVER},      {wxT("CVR"), &ServerConnection::HandleCVR},
        {wxT("USR"), &ServerConnection::HandleUSR},      {wxT("MSG"), &ServerConnection::HandleMSG},
        {wxT("PRP"), &ServerConnection::HandlePRP},      {wxT("CHL"), &ServerConnection::HandleCHL},
        {wxT("SYN"), &ServerConnection::HandleSYN},      {wxT("LSG"), &ServerConnection::HandleLSG},
        {wxT("LST"), &ServerConnection::HandleLST},      {wxT("ILN"), &ServerConnection::HandlePresence<InCommandILN>},
        {wxT("NLN"), &ServerConnection::HandlePresence<InCommandNLN>}, {wxT("FLN"), &ServerConnection::HandleFLN},
        {wxT("CHG"), &ServerConnection::HandleCHG},      {wxT("ADC"), &ServerConnection::HandleADC},
        {wxT("ADG"), &ServerConnection::HandleADG},      {wxT("REM"), &ServerConnection::HandleREM},
        {wxT("RMG"), &ServerConnection::HandleRMG},      {wxT("REG"), &ServerConnection::HandleREG},
        {wxT("XFR"), &ServerConnection::HandleXFR},      {wxT("RNG"), &ServerConnection::HandleRNG},
        {wxT("OUT"), &ServerConnection::HandleOUT},
    };
    // Unknown codes give null, so OnPacket ignores them. ILN and NLN share one template
    // instantiated with their own command type.
    auto it = table.find(code);
    return it == table.end() ? nullptr : &it->second;
}

void ServerConnection::OnPacket(MsnPacket& packet)
{
    // After "OUT" nothing the server says matters (a redirect or a
    // challenge least of all).
    if (!packet.GetCommand() || IsSigningOff())
        return;
    // Invokes the member-function pointer on this connection with the same packet.
    if (const Handler* handler = FindHandler(packet.GetName()))
        (this->*(*handler))(packet);
}

// ---- Sign-in handshake (transport thread) ----

void ServerConnection::HandleVER(MsnPacket&)
{
    // The VER reply's contents are not examined; its arrival alone moves the handshake on.
    SendCommand(OutCommandCVR(GetAccount()));
}

void ServerConnection::HandleCVR(MsnPacket&)
{
    SendCommand(OutCommandNotifyUSR(GetAccount()));
}

void ServerConnection::HandleUSR(MsnPacket& packet)
{
    const auto* usr = As<InCommandUSR>(packet);
    if (!usr)
        return;
    // USR comes back either as the final OK reply or as a Passport challenge that must be
    // answered.
    if (usr->IsOk()) {
        const wxString address = usr->GetAccount();
        const wxString name = usr->GetFriendlyName();
        // This is the host and port after any redirects, since HandleXFR updates them with
        // SetHostPort.
        const wxString host = GetHost();
        const int port = GetPort();
        Deliver([address, name, host, port](NotificationHandler& m) { m.OnSignedIn(address, name, host, port); });
        return;
    }
    // The challenge goes to the login server exactly as the server wrote it.
    const PassportResult login = RunPassportLogin(usr->GetChallenge());
    if (login.HasTicket()) {
        SendCommand(OutCommandAuthUSR(login.ticket));
        return;
    }
    // A stop or a sign-off while the login ran is the owner's doing, not a
    // failure (and a sign-off's wait for the server goes on).
    if (login.failure == PassportFailure::Stopped || IsSigningOff())
        return;
    // If a stop was already requested, nothing is reported. Otherwise the transport is stopped
    // first, so the failure is reported only once and the session ends.
    if (MsnTransport* transport = GetTransport()) {
        if (transport->IsStopRequested())
            return;
        transport->Stop();
    }
    // Only a refusal is reported as a login failure; any other failure passes its reason to
    // OnPassportFailed.
    if (login.failure == PassportFailure::Refused) {
        Deliver([](NotificationHandler& m) { m.OnLoginFailed(); });
        return;
    }
    const wxString reason = login.reason;
    Deliver([reason](NotificationHandler& m) { m.OnPassportFailed(reason); });
}

void ServerConnection::HandleOUT(MsnPacket& packet)
{
    const auto* out = As<InCommandOUT>(packet);
    if (!out)
        return;
    const wxString code = out->GetReason();
    // OTH maps to Elsewhere and SSD to GoingDown; any other code, including an empty one, maps to
    // Other.
    const ServerSignOut reason = code == wxT("OTH") ? ServerSignOut::Elsewhere
        : code == wxT("SSD")                       ? ServerSignOut::GoingDown
                                                   : ServerSignOut::Other;
    Deliver([reason](NotificationHandler& m) { m.OnSignedOutByServer(reason); });
}

void ServerConnection::HandleXFR(MsnPacket& packet)
{
    const auto* xfr = As<InCommandXFR>(packet);
    if (!xfr)
        return;
    // Parsed before the branch because both the redirect and the switchboard grant use it.
    const ServerAddress address = ParseServerAddress(xfr->GetHostAndPort());
    if (xfr->GetServerType() == wxT("NS")) {
        MsnTransport* transport = GetTransport();
        // Short-circuit order means a redirect without a transport or host is not counted. With
        // kMaxRedirects at 8, redirects one to eight are followed and the ninth and later are
        // ignored.
        if (!transport || address.host.empty() || ++m_redirects > kMaxRedirects)
            return;
        // Both the connection's own address (used by OnSignedIn and the connect-failure fallback)
        // and the transport's are updated before reconnecting.
        SetHostPort(address.host, address.port);
        transport->SetHostPort(address.host, address.port);
        // Reconnecting leads to OnTransportConnected, which resends VER on the new server.
        transport->Connect();
        return;
    }
    // Any non-NS server type is reported as a switchboard grant, together with its transaction id.
    const int trid = xfr->GetTransactionId();
    const wxString cookie = xfr->GetCookie();
    Deliver([trid, address, cookie](NotificationHandler& m) {
        m.OnSwitchboardGranted(trid, address.host, address.port, cookie);
    });
}

void ServerConnection::HandleCHL(MsnPacket& packet)
{
    const auto* chl = As<InCommandCHL>(packet);
    if (!chl)
        return;
    const wxString answer = ComputeChallengeAnswer(chl->GetChallenge(), m_productKey);
    // The answer is sent as the payload, and its length goes into the QRY command line.
    SendCommandWithPayload(OutCommandQRY(m_productId, static_cast<int>(answer.length())), answer);
}

// ---- Notifications queued onto the owner thread ----

void ServerConnection::HandleMSG(MsnPacket& packet)
{
    const ByteBuffer& payload = packet.GetPayload();
    std::unique_ptr<MsnMessage> message = MsnMessage::FromPayload(payload.GetData(), payload.GetLength());
    // Only profile messages are used; any other message kind, or a payload that fails to parse, is
    // ignored.
    if (!message || message->GetKind() != MessageKind::Profile)
        return;
    const wxString clientIP = message->GetField(wxT("ClientIP"));
    // Resolving the host name may block: do it here, not on the owner thread.
    const wxString localIP = GetLocalIPAddress();
    Deliver([clientIP, localIP](NotificationHandler& m) { m.OnProfile(clientIP, localIP); });
}

void ServerConnection::HandlePRP(MsnPacket& packet)
{
    const auto* prp = As<InCommandPRP>(packet);
    // Only the MFN property is reported; every other property is dropped.
    if (!prp || prp->GetPropertyName() != wxT("MFN"))
        return;
    const wxString name = prp->GetPropertyValue();
    Deliver([name](NotificationHandler& m) { m.OnOwnNameChanged(name); });
}

void ServerConnection::HandleSYN(MsnPacket& packet)
{
    const auto* syn = As<InCommandSYN>(packet);
    if (!syn)
        return;
    const wxString version = syn->GetListVersion();
    // Server-supplied counts are clamped before they reach the handler.
    const int contacts = ClampCount(syn->GetContactCount());
    const int groups = ClampCount(syn->GetGroupCount());
    Deliver([version, contacts, groups](NotificationHandler& m) { m.OnSyncReply(version, contacts, groups); });
}

void ServerConnection::HandleLSG(MsnPacket& packet)
{
    const auto* lsg = As<InCommandLSG>(packet);
    if (!lsg)
        return;
    const wxString id = lsg->GetGroupId();
    const wxString name = lsg->GetGroupName();
    Deliver([id, name](NotificationHandler& m) { m.OnGroupListed(id, name); });
}

void ServerConnection::HandleLST(MsnPacket& packet)
{
    const auto* lst = As<InCommandLST>(packet);
    if (!lst)
        return;
    // Every field is copied into a value struct, so the queued call does not depend on the packet
    // after this returns.
    ListedContact contact;
    contact.address = lst->GetAddress();
    contact.name = lst->GetFriendlyName();
    contact.id = lst->GetContactId();
    contact.lists = lst->GetListBits();
    contact.groups = lst->GetGroupIds();
    Deliver([contact](NotificationHandler& m) { m.OnContactListed(contact); });
}

template <typename Command> void ServerConnection::HandlePresence(MsnPacket& packet)
{
    const auto* presence = As<Command>(packet);
    if (!presence)
        return;
    const wxString code = presence->GetStatus();
    const wxString address = presence->GetAddress();
    const wxString name = presence->GetFriendlyName();
    // An empty optional is delivered as well when the parameter yields no object.
    const std::optional<MsnObject> picture = ParseMsnObjectParameter(presence->GetMsnObject());
    // All three reports run inside one queued call, always in the order name, status, picture.
    Deliver([code, address, name, picture](NotificationHandler& m) {
        m.OnContactNameChanged(address, name);
        m.OnContactStatusChanged(address, code);
        m.OnContactPictureChanged(address, picture);
    });
}

void ServerConnection::HandleFLN(MsnPacket& packet)
{
    const auto* fln = As<InCommandFLN>(packet);
    if (!fln)
        return;
    const wxString address = fln->GetAddress();
    // Going offline is reported as a status change with an empty status code.
    Deliver([address](NotificationHandler& m) { m.OnContactStatusChanged(address, wxString()); });
}

void ServerConnection::HandleCHG(MsnPacket& packet)
{
    const auto* chg = As<InCommandCHG>(packet);
    if (!chg)
        return;
    const wxString code = chg->GetStatus();
    Deliver([code](NotificationHandler& m) { m.OnOwnStatusChanged(code); });
}

void ServerConnection::HandleADC(MsnPacket& packet)
{
    const auto* adc = As<InCommandADC>(packet);
    if (!adc)
        return;
    // An ADC naming a list code that fails to parse is dropped without a report.
    const std::optional<MsnList> list = ParseListCode(adc->GetList());
    if (!list)
        return;
    ListChange change;
    change.kind = ListChange::Kind::Added;
    change.list = *list;
    change.address = adc->GetAddress();
    change.id = adc->GetContactId();
    change.name = adc->GetFriendlyName();
    // Only the short form "FL C=id group" names a group.
    if (change.address.empty())
        change.groupId = adc->GetGroupId();
    Deliver([change](NotificationHandler& m) { m.OnListChanged(change); });
}

void ServerConnection::HandleREM(MsnPacket& packet)
{
    const auto* rem = As<InCommandREM>(packet);
    if (!rem)
        return;
    const std::optional<MsnList> list = ParseListCode(rem->GetList());
    if (!list)
        return;
    ListChange change;
    change.kind = ListChange::Kind::Removed;
    change.list = *list;
    // The forward list names the contact by its id, the others by address.
    (*list == MsnList::Forward ? change.id : change.address) = rem->GetContactIdOrAddress();
    // The group id is copied whatever the list.
    change.groupId = rem->GetGroupId();
    Deliver([change](NotificationHandler& m) { m.OnListChanged(change); });
}

void ServerConnection::HandleADG(MsnPacket& packet)
{
    const auto* adg = As<InCommandADG>(packet);
    if (!adg)
        return;
    const wxString id = adg->GetGroupId();
    const wxString name = adg->GetGroupName();
    Deliver([id, name](NotificationHandler& m) { m.OnGroupAdded(id, name); });
}

void ServerConnection::HandleRMG(MsnPacket& packet)
{
    const auto* rmg = As<InCommandRMG>(packet);
    if (!rmg)
        return;
    const wxString id = rmg->GetGroupId();
    Deliver([id](NotificationHandler& m) { m.OnGroupRemoved(id); });
}

void ServerConnection::HandleREG(MsnPacket& packet)
{
    const auto* reg = As<InCommandREG>(packet);
    if (!reg)
        return;
    const wxString id = reg->GetGroupId();
    const wxString name = reg->GetGroupName();
    Deliver([id, name](NotificationHandler& m) { m.OnGroupRenamed(id, name); });
}

void ServerConnection::HandleRNG(MsnPacket& packet)
{
    const auto* rng = As<InCommandRNG>(packet);
    if (!rng)
        return;
    const wxString sessionId = rng->GetSessionId();
    // The host and port text is split here, so the handler receives them as separate values
    // together with the session id and cookie.
    const ServerAddress address = ParseServerAddress(rng->GetHostAndPort());
    const wxString cookie = rng->GetCookie();
    const wxString caller = rng->GetInviter();
    const wxString callerName = rng->GetInviterName();
    Deliver([sessionId, address, cookie, caller, callerName](NotificationHandler& m) {
        m.OnSwitchboardInvitation(sessionId, address.host, address.port, cookie, caller, callerName);
    });
}
