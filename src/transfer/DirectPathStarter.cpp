/*
 * Builds this side's transport fields for the MSNSLP exchange and creates the transfer worker for
 * a direct connection. Listen picks a nonce, creates a worker and has it bind a port, and writes
 * the listening fields only after that. A failed bind therefore leaves the announcement untouched.
 * Connect reads the peer's nonce, port and addresses from its answer and hands them to a new
 * worker. The default port range and the loopback permission live in file-scope variables shared
 * by every instance, and each instance may override the port range for itself.
 */
#include "transfer/DirectPathStarter.h"

#include "messages/Guid.h"
#include "messages/P2PBuilders.h"
#include "messages/SLPBuilders.h"
#include "messages/SLPEnvelope.h"
#include "transfer/P2PFileReceiver.h"
#include "transfer/P2PFileSender.h"
#include "transfer/PeerAddresses.h"
#include "transfer/ReceivedFile.h"
#include "transfer/TransferHost.h"
#include "transfer/TransferRecord.h"
#include "util/SystemHelpers.h"

namespace {

// Shared by every DirectPathStarter and changed only through the static setters.
int g_defaultFirstPort = P2PConnection::kFirstPort;
int g_defaultLastPort = P2PConnection::kLastPort;
bool g_loopbackPeersAllowed = false;

const wxString kTcpBridge = wxT("TCPv1");
const wxString kNetId = wxT("-833614382");

} // namespace

DirectPathStarter::DirectPathStarter(TransferHost& host, TransferWorkerSink& sink) : m_host(host), m_sink(sink)
{
}

void DirectPathStarter::SetDefaultListenPorts(int first, int last)
{
    g_defaultFirstPort = first;
    g_defaultLastPort = last;
}

void DirectPathStarter::SetListenPorts(int first, int last)
{
    // Once m_firstPort is zero or more, this range replaces the program-wide one for this
    // instance. Only m_firstPort is tested for the -1 default.
    m_firstPort = first;
    m_lastPort = last;
}

void DirectPathStarter::SetLoopbackPeersAllowed(bool allowed)
{
    g_loopbackPeersAllowed = allowed;
}

bool DirectPathStarter::Allowed() const
{
    // Exactly one other participant is required; a larger conversation gets no direct connection.
    return m_host.DirectTransfersEnabled() && m_host.GetParticipantCount() == 1;
}

bool DirectPathStarter::LocalAddressKnown() const
{
    // True when either the host's configured address or the system lookup in LocalAddress yields
    // an address.
    return !LocalAddress().empty();
}

bool DirectPathStarter::CanReach(const SLPEnvelope& message) const
{
    // True when at least one of the answer's internal addresses passes SelectPeerAddresses.
    return !ConnectAddresses(message).empty();
}

void DirectPathStarter::AddRequestFields(SLPMessage& request) const
{
    // Computed once so that both connection-kind fields carry the same value.
    const wxString kind = ConnectionKind();
    request.AddField(wxT("Bridges"), kTcpBridge);
    request.AddField(wxT("NetID"), kNetId);
    request.AddField(wxT("Conn-Type"), kind);
    request.AddField(wxT("TCP-Conn-Type"), kind);
    request.AddField(wxT("UPnPNat"), wxT("false"));
    request.AddField(wxT("ICF"), wxT("false"));
}

void DirectPathStarter::AddNotListeningFields(SLPMessage& answer)
{
    answer.AddField(wxT("Bridge"), kTcpBridge);
    answer.AddField(wxT("Listening"), wxT("false"));
    answer.AddField(wxT("Nonce"), kEmptyNonceGuid);
}

std::unique_ptr<P2PConnection> DirectPathStarter::Listen(const TransferRecord& record, const SLPMessage& peerMessage,
                                                         SLPMessage& announcement, uint64_t workerTag) const
{
    // A fresh nonce per offer: only the peer that read it from this
    // announcement can complete the handshake.
    const TransferNonce nonce = NewTransferNonce();
    // The worker receives the nonce when it is created, so the nonce it checks is the one
    // announced below.
    std::unique_ptr<P2PConnection> worker = CreateWorker(record, nonce, workerTag);
    const std::string local(LocalAddress().utf8_str());
    // These are the peer's announced internal and external addresses that pass the filter. An
    // empty list places no source restriction on the listener.
    std::vector<uint32_t> sources = PeerAddressValues(AnnouncedSources(peerMessage));
    // Listen returns the bound port. The program-wide range applies while this instance's first
    // port is still -1.
    const int port = m_firstPort < 0 ? worker->Listen(g_defaultFirstPort, g_defaultLastPort, local, std::move(sources))
                                     : worker->Listen(m_firstPort, m_lastPort, local, std::move(sources));
    // No port was bound: the worker is destroyed on return and no field has been added yet.
    if (port <= 0)
        return nullptr;
    const wxString kind = ConnectionKind();
    announcement.AddField(wxT("Bridge"), kTcpBridge);
    announcement.AddField(wxT("Listening"), wxT("true"));
    announcement.AddField(wxT("Conn-Type"), kind);
    announcement.AddField(wxT("TCP-Conn-Type"), kind);
    // The same address the worker was asked to bind.
    announcement.AddField(wxT("IPv4Internal-Addrs"), LocalAddress());
    announcement.AddField(wxT("IPv4Internal-Port"), wxString::Format("%d", port));
    announcement.AddField(wxT("Nonce"), FormatTransferNonce(nonce));
    return worker;
}

std::unique_ptr<P2PConnection> DirectPathStarter::Connect(const TransferRecord& record, const SLPEnvelope& answer,
                                                          uint64_t workerTag) const
{
    // Zero-initialised, so a missing or malformed Nonce field leaves every byte zero.
    TransferNonce nonce{};
    ParseTransferNonce(answer.GetField(wxT("Nonce")), nonce);
    long port = 0;
    // `port` stays 0 when the field is absent or not a number.
    answer.GetField(wxT("IPv4Internal-Port")).ToLong(&port);
    std::string list;
    // Joins the usable addresses with single spaces into one list for the worker.
    for (const std::string& address : ConnectAddresses(answer))
        list += (list.empty() ? "" : " ") + address;
    std::unique_ptr<P2PConnection> worker = CreateWorker(record, nonce, workerTag);
    worker->SetPeer(list, int(port));
    return worker;
}

std::unique_ptr<P2PConnection> DirectPathStarter::CreateWorker(const TransferRecord& record,
                                                               const TransferNonce& nonce, uint64_t workerTag) const
{
    // Filled from `record` and this starter's settings, then moved into the worker.
    DirectTransferPlan plan;
    plan.sessionId = record.sessionId;
    plan.workerTag = workerTag;
    // A sender gets the file's path and a receiver gets a duplicate of the received file's
    // descriptor. A receiving record without a received file gets neither.
    if (record.sending)
        plan.path = std::string(record.path.fn_str());
    else if (record.received)
        plan.fd = record.received->Duplicate();
    plan.totalSize = record.totalSize;
    // A fresh random base identifier for each worker.
    plan.baseIdentifier = RandomId();
    plan.byeFrame = BuildDirectBye(record);
    plan.nonce = nonce;
    // The value in force at creation. A later SetAcceptTimeoutMs does not change an existing
    // worker's plan.
    plan.acceptTimeoutMs = m_acceptTimeoutMs;
    if (record.sending)
        return std::make_unique<P2PFileSender>(std::move(plan), &m_sink);
    return std::make_unique<P2PFileReceiver>(std::move(plan), &m_sink);
}

std::vector<uint8_t> DirectPathStarter::BuildDirectBye(const TransferRecord& record) const
{
    // Built ahead of time and stored framed, so the worker holds the BYE as ready-made bytes.
    auto bye = BuildSLP(kSlpBye, kSlpSessionCloseBody, record.peer, m_host.GetAccount(), kDirectByeVia, 0,
                        record.GetWireCallId());
    AddSessionFields(*bye, record.sessionId);
    auto packet = MakeSLPCarrier(record.peer, 0, std::move(bye));
    ByteBuffer framed;
    packet->SerializeFramed(framed);
    return framed.ToVector();
}

std::vector<std::string> DirectPathStarter::AnnouncedSources(const SLPMessage& slp)
{
    // Peers behind a router announce their outside address separately.
    const wxString announced = slp.GetField(wxT("IPv4Internal-Addrs")) + wxT(" ")
        + slp.GetField(wxT("IPv4External-Addrs"));
    // Both fields are joined into one space-separated list before filtering, so the peer's
    // external addresses can be admitted too.
    return SelectPeerAddresses(std::string(announced.utf8_str()), g_loopbackPeersAllowed);
}

std::vector<std::string> DirectPathStarter::ConnectAddresses(const SLPEnvelope& answer)
{
    // Only internal addresses are connect targets. External ones are used only to admit incoming
    // connections.
    return SelectPeerAddresses(std::string(answer.GetField(wxT("IPv4Internal-Addrs")).utf8_str()),
                               g_loopbackPeersAllowed);
}

wxString DirectPathStarter::LocalAddress() const
{
    // The host's address wins when it is set; otherwise the system's own lookup is used.
    wxString local = m_host.GetLocalIP();
    return local.empty() ? GetLocalIPAddress() : local;
}

wxString DirectPathStarter::ConnectionKind() const
{
    // Direct-Connect when the address the host reports for the client equals the local one,
    // otherwise IP-Restrict-NAT.
    return m_host.GetClientIP() == LocalAddress() ? wxT("Direct-Connect") : wxT("IP-Restrict-NAT");
}
