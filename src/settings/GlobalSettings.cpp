#include "settings/GlobalSettings.h"

#include "util/Base64.h"

#include <atomic>

namespace {

std::atomic<GlobalSettings*> g_current{nullptr};

} // namespace

GlobalSettings::GlobalSettings(const wxString& fileName)
    : m_file(fileName)
{
}

GlobalSettings::~GlobalSettings()
{
    GlobalSettings* self = this;
    g_current.compare_exchange_strong(self, nullptr);
}

GlobalSettings* GlobalSettings::Get()
{
    return g_current.load();
}

void GlobalSettings::SetCurrent(GlobalSettings* settings)
{
    g_current.store(settings);
}

int GlobalSettings::GetLanguage() const
{
    return m_file.ReadInt(KeyLanguage, -1);
}

void GlobalSettings::SetLanguage(int language)
{
    m_file.WriteInt(KeyLanguage, language);
}

wxString GlobalSettings::GetUser() const
{
    return m_file.ReadString(KeyUser);
}

wxString GlobalSettings::GetServer() const
{
    return m_file.ReadString(KeyServer);
}

int GlobalSettings::GetConnection() const
{
    return m_file.ReadInt(KeyConnection, -1);
}

wxString GlobalSettings::GetHttpProxyAddress() const
{
    return m_file.ReadString(KeyHttpProxyAddress);
}

int GlobalSettings::GetHttpProxyPort() const
{
    return m_file.ReadInt(KeyHttpProxyPort, -1);
}

wxString GlobalSettings::GetHttpProxyUsername() const
{
    return m_file.ReadString(KeyHttpProxyUsername);
}

wxString GlobalSettings::GetHttpProxyPassword() const
{
    const wxString stored = m_file.ReadString(KeyHttpProxyPassword);
    return stored.empty() ? wxString() : Base64Decode(stored);
}

void GlobalSettings::SetHttpProxyPassword(const wxString& password)
{
    m_file.WriteString(KeyHttpProxyPassword, password.empty() ? wxString() : Base64Encode(password));
}

wxString GlobalSettings::GetGatewayServer() const
{
    return m_file.ReadString(KeyGatewayServer, DefaultGatewayServer);
}

wxString GlobalSettings::GetPassportUrl() const
{
    wxString url = m_file.ReadString(KeyPassportUrl, DefaultPassportUrl);
    url.Trim(true).Trim(false);
    return IsHttpsUrl(url) ? url : wxString();
}

wxString GlobalSettings::GetPassportCaFile() const
{
    return m_file.ReadString(KeyPassportCaFile);
}

wxString GlobalSettings::GetProductId() const
{
    return m_file.ReadString(KeyProductId, DefaultProductId);
}

wxString GlobalSettings::GetProductKey() const
{
    const wxString key = m_file.ReadString(KeyProductKey, DefaultProductKey);
    return key == FormerDefaultProductKey ? wxString(DefaultProductKey) : key;
}

int GlobalSettings::GetDirectTransfers() const
{
    return m_file.ReadInt(KeyDirectTransfers, 1);
}

void GlobalSettings::ApplyOverride(const wxString& key, const wxString& value)
{
    if (key == KeyHttpProxyPassword)
        SetHttpProxyPassword(value);
    else
        WriteString(key, value);
}

int GlobalSettings::GetNotifications() const
{
    return m_file.ReadInt(KeyNotifications, 1);
}

HostPort GlobalSettings::GetNotificationServer() const
{
    HostPort server = ParseHostPort(GetServer(), DefaultNotificationPort);
    if (server.host.empty()) {
        server.host = DefaultNotificationHost;
        server.port = DefaultNotificationPort;
    }
    return server;
}

HostPort GlobalSettings::GetGatewayHost() const
{
    HostPort gateway = ParseHostPort(GetGatewayServer(), DefaultGatewayPort);
    if (gateway.host.empty()) {
        gateway.host = DefaultGatewayServer;
        gateway.port = DefaultGatewayPort;
    }
    return gateway;
}

ConnectionChoice GlobalSettings::GetConnectionChoice() const
{
    ConnectionChoice choice;
    const int stored = GetConnection();
    if (stored == static_cast<int>(ConnectionChoice::Type::HttpGateway)
        || stored == static_cast<int>(ConnectionChoice::Type::HttpGatewayViaProxy))
        choice.type = static_cast<ConnectionChoice::Type>(stored);
    else
        choice.type = ConnectionChoice::Type::Direct;

    if (choice.type == ConnectionChoice::Type::Direct) {
        choice.server = GetNotificationServer();
        return choice;
    }
    choice.server = GetGatewayHost();
    if (choice.type == ConnectionChoice::Type::HttpGatewayViaProxy) {
        choice.proxyAddress = GetHttpProxyAddress();
        choice.proxyPort = GetHttpProxyPort();
        choice.proxyUsername = GetHttpProxyUsername();
        choice.proxyPassword = GetHttpProxyPassword();
    }
    return choice;
}

void GlobalSettings::WriteString(const wxString& key, const wxString& value)
{
    m_file.WriteString(key, value);
}

void GlobalSettings::WriteInt(const wxString& key, int value)
{
    m_file.WriteInt(key, value);
}

wxString GlobalSettings::ReadString(const wxString& key, const wxString& defaultValue) const
{
    return m_file.ReadString(key, defaultValue);
}

int GlobalSettings::ReadInt(const wxString& key, int defaultValue) const
{
    return m_file.ReadInt(key, defaultValue);
}
