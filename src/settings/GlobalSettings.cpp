/*
 * Wraps the program-wide settings file with typed getters and defaults, and keeps the HTTP proxy
 * password in memory under a mutex rather than in the file. UseSecretStore moves a password still
 * in the file into the secret store, or looks one up there. m_proxyGeneration counts passwords set
 * during this run, so a late lookup answer cannot replace a newer one. A process-wide current
 * instance is published through SetCurrent and read with Get.
 */
#include "settings/GlobalSettings.h"

#include "settings/SecretStore.h"
#include "util/Base64.h"

#include <atomic>

namespace {

// Read by Get and written by SetCurrent and the destructor; atomic so these calls may run on
// different threads.
std::atomic<GlobalSettings*> g_current{nullptr};

} // namespace

GlobalSettings::GlobalSettings(const wxString& fileName)
    : m_file(fileName)
{
    // A password earlier versions kept in the file counts until the
    // keyring takes it over (UseSecretStore).
    const wxString inFile = m_file.ReadString(KeyHttpProxyPassword);
    // The file holds the password Base64-encoded. It is only decoded here, and the file entry
    // stays until UseSecretStore removes it.
    if (!inFile.empty())
        m_proxyPassword = Base64Decode(inFile);
}

GlobalSettings::~GlobalSettings()
{
    GlobalSettings* self = this;
    // Clears the pointer only while it still points at this instance, so destroying another
    // instance leaves the current one published.
    g_current.compare_exchange_strong(self, nullptr);
}

int GlobalSettings::ReadStoredLanguage(const wxString& fileName)
{
    // Static, so it needs no instance: it opens a temporary SettingsFile with
    // Oversized::ReadAsEmpty and returns -1 when the key is absent.
    return SettingsFile(fileName, SettingsFile::Oversized::ReadAsEmpty).ReadInt(KeyLanguage, -1);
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
    // The mutex pairs with SetProxyPasswordInMemory, so a read never sees a half-written string.
    wxMutexLocker lock(m_proxyMutex);
    return m_proxyPassword;
}

void GlobalSettings::SetProxyPasswordInMemory(const wxString& password)
{
    wxMutexLocker lock(m_proxyMutex);
    m_proxyPassword = password;
}

void GlobalSettings::SetHttpProxyPassword(const wxString& password)
{
    SetProxyPasswordInMemory(password);
    // The counter marks a password set in this run, which UseSecretStore and a pending lookup then
    // leave alone.
    ++m_proxyGeneration;
    if (!m_secrets) {
        // Without a secret store, the password lives in memory only and the file is not written.
        m_proxyPlace = ProxyPasswordPlace::ThisRunOnly;
        return;
    }
    auto answered = m_replies.Guard([this](const SecretAnswer& answer) { ProxyPasswordAnswered(answer); });
    // An empty password removes the keyring entry instead of storing an empty one.
    if (password.empty())
        m_secrets->Remove(SecretKind::ProxyPassword, wxString(), answered);
    else
        m_secrets->Store(SecretKind::ProxyPassword, wxString(), password, answered);
}

void GlobalSettings::ProxyPasswordAnswered(const SecretAnswer& answer)
{
    // The place is Keyring only when the answer says the keyring answered; any other outcome
    // leaves the password for this run only.
    m_proxyPlace = answer.KeyringAnswered() ? ProxyPasswordPlace::Keyring : ProxyPasswordPlace::ThisRunOnly;
}

void GlobalSettings::UseSecretStore(SecretStore* store, std::function<void()> ready)
{
    m_secrets = store;
    if (!store) {
        // With no store, ready runs at once, on this call's stack.
        if (ready)
            ready();
        return;
    }
    const wxString inFile = m_file.ReadString(KeyHttpProxyPassword);
    if (m_proxyGeneration > 0) {
        // Set in this run (the command line): that one holds, the file's
        // stays where it is.
        if (ready)
            ready();
        return;
    }
    if (!inFile.empty()) {
        // Read once: from now on it lives in the keyring, or in memory
        // where none answers.
        const wxString password = Base64Decode(inFile);
        // The file entry is removed before the store answers. Until it answers, and when the
        // answer fails, the password stays in memory for this run.
        m_file.Remove(KeyHttpProxyPassword);
        SetProxyPasswordInMemory(password);
        store->Store(SecretKind::ProxyPassword, wxString(), password,
                     m_replies.Guard([this, ready](const SecretAnswer& answer) {
                         ProxyPasswordAnswered(answer);
                         if (ready)
                             ready();
                     }));
        return;
    }
    // The generation is captured so an answer arriving after SetHttpProxyPassword is ignored;
    // ready is still called either way.
    const unsigned generation = m_proxyGeneration;
    store->Lookup(SecretKind::ProxyPassword, wxString(),
                  m_replies.Guard([this, ready, generation](const SecretAnswer& answer) {
                      if (generation == m_proxyGeneration) {
                          ProxyPasswordAnswered(answer);
                          // Only a Done answer carries a secret; other outcomes keep the in-memory
                          // password empty.
                          if (answer.outcome == SecretAnswer::Outcome::Done)
                              SetProxyPasswordInMemory(answer.secret);
                      }
                      if (ready)
                          ready();
                  }));
}

wxString GlobalSettings::GetSignInAtStart() const
{
    return m_file.ReadString(KeySignInAtStart);
}

void GlobalSettings::SetSignInAtStart(const wxString& account)
{
    m_file.WriteString(KeySignInAtStart, account);
}

WindowPlacement GlobalSettings::GetWindowPlacement() const
{
    WindowPlacement placement;
    placement.x = m_file.ReadInt(KeyWindowX, 0);
    placement.y = m_file.ReadInt(KeyWindowY, 0);
    placement.width = m_file.ReadInt(KeyWindowWidth, -1);
    placement.height = m_file.ReadInt(KeyWindowHeight, -1);
    // A width or height that is missing (-1) or not positive marks the placement unknown; x and y
    // default to 0.
    placement.known = placement.width > 0 && placement.height > 0;
    placement.maximized = m_file.ReadBool(KeyWindowMaximized, false);
    placement.splitterPosition = m_file.ReadInt(KeySplitterPosition, -1);
    return placement;
}

void GlobalSettings::SetWindowPlacement(const WindowPlacement& placement)
{
    // Every value is written as text in one WriteStrings call, with maximized stored as "1" or
    // "0".
    auto number = [](int value) { return wxString::Format("%d", value); };
    m_file.WriteStrings({{KeyWindowX, number(placement.x)},
                         {KeyWindowY, number(placement.y)},
                         {KeyWindowWidth, number(placement.width)},
                         {KeyWindowHeight, number(placement.height)},
                         {KeyWindowMaximized, placement.maximized ? "1" : "0"},
                         {KeySplitterPosition, number(placement.splitterPosition)}});
}

wxString GlobalSettings::GetGatewayServer() const
{
    return m_file.ReadString(KeyGatewayServer, DefaultGatewayServer);
}

wxString GlobalSettings::GetPassportUrl() const
{
    wxString url = m_file.ReadString(KeyPassportUrl, DefaultPassportUrl);
    url.Trim(true).Trim(false);
    // The URL is trimmed first, and a value IsHttpsUrl rejects gives an empty URL rather than the
    // default.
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
    // A stored key equal to the former default is read as the current default.
    return key == FormerDefaultProductKey ? wxString(DefaultProductKey) : key;
}

int GlobalSettings::GetDirectTransfers() const
{
    return m_file.ReadInt(KeyDirectTransfers, 1);
}

void GlobalSettings::ApplyOverride(const wxString& key, const wxString& value)
{
    // The proxy password goes through SetHttpProxyPassword, so it reaches memory and the secret
    // store and is never written to the file.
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
    // When parsing yields no host, the default port replaces whatever port was parsed as well.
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
    // Only the two gateway values are taken as stored; -1 (absent) and any unknown number mean
    // Direct.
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
    // Proxy fields are filled only for the proxied gateway and otherwise stay at
    // ConnectionChoice's defaults.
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
