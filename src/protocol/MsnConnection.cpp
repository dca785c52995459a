/*
 * Builds and runs the transport for one server connection. Set-up values stored on the owner
 * thread become, in StartTransport, either a direct TCP transport or an HTTP gateway transport
 * (with a proxy only for type 2). The transport's thread then makes the listener calls. Each send
 * serialises into one buffer, goes to the transport as one Send and stamps the keep-alive's
 * last-send time. StopTransport raises m_stopLogin, then stops, joins and drops the transport.
 * BeginSignOff instead lets the thread end by itself, and WaitUntilEnded collects it.
 */
#include "protocol/MsnConnection.h"

#include "net/CURLTransport.h"
#include "net/MsnTransport.h"
#include "net/TCPTransport.h"
#include "util/ByteBuffer.h"
#include "commands/MsnCommand.h"
#include "commands/OutCommands.h"
#include "settings/GlobalSettings.h"

#include <ctime>

namespace {

constexpr int kDirectDefaultPort = 1863;
constexpr int kGatewayDefaultPort = 80;

int64_t Now()
{
    // Whole seconds; kept in an atomic so the keep-alive can read it from any thread.
    return static_cast<int64_t>(std::time(nullptr));
}

} // namespace

MsnConnection::MsnConnection()
    : m_lastSendTime(Now())
{
}

MsnConnection::~MsnConnection()
{
    // Derived destructors have stopped the transport already; this only
    // covers a connection whose transport never ran.
    StopTransport();
}

void MsnConnection::SetProxy(const wxString& proxyHostValue, int proxyPortValue,
                             const wxString& proxyUserValue, const wxString& proxyPasswordValue)
{
    m_proxyHost = proxyHostValue;
    m_proxyPort = proxyPortValue;
    m_proxyUser = proxyUserValue;
    m_proxyPassword = proxyPasswordValue;
}

void MsnConnection::SetPassportServer(const wxString& url, const wxString& caFile)
{
    m_passportUrl = url;
    m_passportCaFile = caFile;
    m_passportServerSet = true;
}

bool MsnConnection::StartTransport()
{
    // An existing transport is left untouched; StopTransport or WaitUntilEnded must drop it before
    // a new start.
    if (m_transport)
        return false;

    // The login server is read here, on the owner thread, so the transport
    // thread never reads the settings store.
    if (!m_passportServerSet && m_serverType == "NS") {
        // Only an "NS" connection without SetPassportServer reads the settings; switchboard
        // connections never do.
        if (GlobalSettings* settings = GlobalSettings::Get()) {
            m_passportUrl = settings->GetPassportUrl();
            m_passportCaFile = settings->GetPassportCaFile();
        }
    }

    std::unique_ptr<MsnTransport> created;
    int transportPort = m_port;
    if (m_connectionType != 0) {
        auto gateway = std::make_unique<CURLTransport>(this, MakeProxy());
        if (transportPort <= 0)
            transportPort = kGatewayDefaultPort;
        wxString viaHost = m_gatewayHost;
        int viaPort = m_gatewayPort;
        // Gateway fallback: with settings, their gateway host and port are used; without settings,
        // the server itself is used, so m_port 0 gives 80. A gateway port of 0 or less then
        // becomes 80 below.
        if (viaHost.empty()) {
            if (GlobalSettings* settings = GlobalSettings::Get()) {
                const HostPort configured = settings->GetGatewayHost();
                viaHost = configured.host;
                viaPort = configured.port;
            } else {
                viaHost = m_host;
                viaPort = transportPort;
            }
        }
        gateway->SetGateway(viaHost, viaPort > 0 ? viaPort : kGatewayDefaultPort);
        created = std::move(gateway);
    } else {
        created = std::make_unique<TCPTransport>(this);
        // A direct connection with port 0 or less uses 1863.
        if (transportPort <= 0)
            transportPort = kDirectDefaultPort;
    }
    created->SetServerType(m_serverType);
    created->SetHostPort(m_host, transportPort);
    // Stored before the thread runs: its first listener call may already
    // send through it.
    m_stopLogin = false;
    m_transport = std::move(created);
    if (!m_transport->Start()) {
        // A failed start leaves no transport behind, so a later StartTransport may try again; no
        // listener event is made.
        m_transport.reset();
        return false;
    }
    return true;
}

void MsnConnection::StopTransport()
{
    if (!m_transport)
        return;
    // Raised before Stop and Join so a Passport request in progress gives up and the join does not
    // wait for it.
    m_stopLogin = true;
    m_transport->Stop();
    m_transport->Join();
    m_transport.reset();
}

void MsnConnection::BeginSignOff(int timeoutMilliseconds)
{
    {
        std::lock_guard<std::mutex> lock(m_reportMutex);
        // Set under the same mutex QueueReport holds, so a report being queued finishes first and
        // every later one is skipped.
        m_signingOff = true;
    }
    m_stopLogin = true;
    if (!m_transport)
        return;
    // "OUT" is only useful on a live connection; StopWithin lets the server close it, bounded by
    // the timeout.
    if (m_transport->IsConnected()) {
        SendCommand(OutCommandOUT());
        m_transport->StopWithin(timeoutMilliseconds);
    } else {
        m_transport->Stop();
    }
}

void MsnConnection::WaitUntilEnded()
{
    // Joining first lets the thread finish its sign-off in its own time; StopTransport then drops
    // the transport.
    if (m_transport)
        m_transport->Join();
    StopTransport();
}

bool MsnConnection::IsConnected() const
{
    return m_transport && m_transport->IsConnected();
}

bool MsnConnection::IsTransportRunning() const
{
    return m_transport && !m_transport->HasEnded();
}

std::shared_ptr<FlowTicket> MsnConnection::HoldPacketWork() const
{
    return m_transport ? m_transport->GetPacketTicket() : nullptr;
}

void MsnConnection::TouchLastSendTime()
{
    m_lastSendTime = Now();
}

void MsnConnection::SendBytes(const uint8_t* data, size_t length)
{
    if (!m_transport)
        return;
    m_transport->Send(data, length);
    // Stamped after every call while a transport exists, whatever Send then does with the bytes.
    TouchLastSendTime();
}

void MsnConnection::SendCommand(const MsnCommand& command)
{
    ByteBuffer buffer;
    command.Serialize(buffer);
    SendBytes(buffer.GetData(), buffer.GetLength());
}

void MsnConnection::SendCommandWithPayload(const MsnCommand& command, const wxString& payload)
{
    ByteBuffer buffer;
    command.Serialize(buffer);
    // Command and payload share one buffer, so one Send carries both and another thread's write
    // cannot fall between them.
    buffer.AppendLatin1(payload);
    SendBytes(buffer.GetData(), buffer.GetLength());
}

void MsnConnection::SendCommandWithPayload(const MsnCommand& command, const uint8_t* payload,
                                           size_t length)
{
    ByteBuffer buffer;
    command.Serialize(buffer);
    buffer.Append(payload, length);
    SendBytes(buffer.GetData(), buffer.GetLength());
}

HttpProxy MsnConnection::MakeProxy() const
{
    HttpProxy proxy;
    // Types 0 and 1 return the default, disabled proxy.
    if (m_connectionType == 2) {
        proxy.enabled = true;
        proxy.host = m_proxyHost;
        proxy.port = m_proxyPort;
        proxy.user = m_proxyUser;
        proxy.password = m_proxyPassword;
    }
    return proxy;
}

PassportOptions MsnConnection::MakePassportOptions() const
{
    PassportOptions options;
    options.url = m_passportUrl;
    options.caFile = m_passportCaFile;
    options.proxy = MakeProxy();
    return options;
}

PassportResult MsnConnection::RunPassportLogin(const wxString& challenge) const
{
    PassportOptions options = MakePassportOptions();
    // Points at this connection's flag, which StopTransport and BeginSignOff raise to cut the
    // request short.
    options.stop = &m_stopLogin;
    return PassportLogin(challenge, m_account, m_password, options);
}
