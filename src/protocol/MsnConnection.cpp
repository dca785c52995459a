#include "protocol/MsnConnection.h"

#include "net/CURLTransport.h"
#include "net/MsnTransport.h"
#include "net/TCPTransport.h"
#include "util/ByteBuffer.h"
#include "commands/MsnCommand.h"
#include "settings/GlobalSettings.h"

#include <ctime>

namespace {

constexpr int kDirectDefaultPort = 1863;
constexpr int kGatewayDefaultPort = 80;

int64_t Now()
{
    return static_cast<int64_t>(std::time(nullptr));
}

} // namespace

MsnConnection::MsnConnection()
    : lastSendTime(Now())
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
    proxyHost = proxyHostValue;
    proxyPort = proxyPortValue;
    proxyUser = proxyUserValue;
    proxyPassword = proxyPasswordValue;
}

void MsnConnection::SetPassportServer(const wxString& url, const wxString& caFile)
{
    passportUrl = url;
    passportCaFile = caFile;
    passportServerSet = true;
}

bool MsnConnection::StartTransport()
{
    if (transport)
        return false;

    // The login server is read here, on the owner thread, so the transport
    // thread never reads the settings store.
    if (!passportServerSet && serverType == "NS") {
        if (GlobalSettings* settings = GlobalSettings::Get()) {
            passportUrl = settings->GetPassportUrl();
            passportCaFile = settings->GetPassportCaFile();
        }
    }

    std::unique_ptr<MsnTransport> created;
    int transportPort = port;
    if (connectionType != 0) {
        auto gateway = std::make_unique<CURLTransport>(this, MakeProxy());
        if (transportPort <= 0)
            transportPort = kGatewayDefaultPort;
        wxString viaHost = gatewayHost;
        int viaPort = gatewayPort;
        if (viaHost.empty()) {
            if (GlobalSettings* settings = GlobalSettings::Get()) {
                const HostPort configured = settings->GetGatewayHost();
                viaHost = configured.host;
                viaPort = configured.port;
            } else {
                viaHost = host;
                viaPort = transportPort;
            }
        }
        gateway->SetGateway(viaHost, viaPort > 0 ? viaPort : kGatewayDefaultPort);
        created = std::move(gateway);
    } else {
        created = std::make_unique<TCPTransport>(this);
        if (transportPort <= 0)
            transportPort = kDirectDefaultPort;
    }
    created->SetServerType(serverType);
    created->SetHostPort(host, transportPort);
    // Stored before the thread runs: its first listener call may already
    // send through it.
    transport = std::move(created);
    if (!transport->Start()) {
        transport.reset();
        return false;
    }
    return true;
}

void MsnConnection::StopTransport()
{
    if (!transport)
        return;
    transport->Stop();
    transport->Join();
    transport.reset();
}

bool MsnConnection::IsConnected() const
{
    return transport && transport->IsConnected();
}

void MsnConnection::TouchLastSendTime()
{
    lastSendTime = Now();
}

void MsnConnection::SendBytes(const uint8_t* data, size_t length)
{
    if (!transport)
        return;
    transport->Send(data, length);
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
    if (connectionType == 2) {
        proxy.enabled = true;
        proxy.host = proxyHost;
        proxy.port = proxyPort;
        proxy.user = proxyUser;
        proxy.password = proxyPassword;
    }
    return proxy;
}

PassportOptions MsnConnection::MakePassportOptions() const
{
    PassportOptions options;
    options.url = passportUrl;
    options.caFile = passportCaFile;
    options.proxy = MakeProxy();
    return options;
}

wxString MsnConnection::RunPassportLogin(const wxString& challenge) const
{
    PassportOptions options = MakePassportOptions();
    if (transport)
        options.stop = transport->GetStopFlag();
    return PassportLogin(challenge, account, password, options);
}
