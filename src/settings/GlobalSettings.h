#pragma once
// The program-wide settings file ("globals" in the data folder). One
// instance, owned by the application object (or the command-line client),
// registered as the current instance for the engine and the Passport login.
//
// Keys (all at the top level; default when absent or unparsable):
//   language           int     -1   interface language (56 English, 44 Chinese)
//   user               string  ""   account of the last successful sign-in
//   server             string  ""   notification server, "host" or "host:port"
//   connection         int     -1   0 direct, 1 HTTP gateway, 2 gateway via proxy
//   httpProxyAddress   string  ""
//   httpProxyPort      int     -1
//   httpProxyUsername  string  ""
//   httpProxyPassword  string  ""   written by earlier versions (Base64 of the
//                                UTF-8 bytes); read once and removed
//                                (UseSecretStore); the password lives in the
//                                keyring, or in memory for the run
//   gatewayServer      string  "gateway.messenger.hotmail.com" (port 80)
//   passportUrl        string  "https://login.passport.com/login2.srf"
//   passportCaFile     string  ""   extra CA bundle for the Passport server
//   productId          string  "msmsgs@msnmsgr.com"
//   productKey         string  "Q1P7W2E4J9R8U3S5" (a stored "K7B3M9D2R5T1W8X4",
//                                the default of earlier versions, reads as
//                                the current default)
//   directTransfers    int     1    0 keeps file transfers on the switchboard
//   signInAtStart      string  ""   account the desktop program signs in at start
//   trayIcon           int     1    0: no tray icon even where there is a tray
//   windowX, windowY, windowWidth, windowHeight  int  -1  the main window's
//                                place and size when it was last closed
//   windowMaximized    int     0    1 when it was maximised
//   splitterPosition   int     -1   width of the contact list beside the
//                                conversations
//
// Thread: any (the store serialises access).
#include "settings/HostPort.h"
#include "settings/SecretStore.h"
#include "settings/SettingsFile.h"

#include <wx/string.h>
#include <wx/thread.h>

#include <functional>

// How the notification connection (and every switchboard after it) is
// carried, as chosen by "connection" and the server keys.
struct ConnectionChoice
{
    // The values are those stored under "connection".
    enum class Type { Direct = 0, HttpGateway = 1, HttpGatewayViaProxy = 2 };
    Type type = Type::Direct;
    // Direct: the notification server; otherwise the HTTP gateway.
    HostPort server;
    // Only filled for HttpGatewayViaProxy.
    wxString proxyAddress;
    int proxyPort = -1;
    wxString proxyUsername;
    wxString proxyPassword;
};

// Where the main window was, as stored. `known` is false before the window
// was ever closed (or when the stored size is unusable).
struct WindowPlacement
{
    bool known = false;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool maximized = false;
    int splitterPosition = -1; // -1: none stored
};

class GlobalSettings
{
public:
    static constexpr const char* KeyLanguage = "language";
    static constexpr const char* KeyUser = "user";
    static constexpr const char* KeyServer = "server";
    static constexpr const char* KeyConnection = "connection";
    static constexpr const char* KeyHttpProxyAddress = "httpProxyAddress";
    static constexpr const char* KeyHttpProxyPort = "httpProxyPort";
    static constexpr const char* KeyHttpProxyUsername = "httpProxyUsername";
    static constexpr const char* KeyHttpProxyPassword = "httpProxyPassword";
    static constexpr const char* KeyGatewayServer = "gatewayServer";
    static constexpr const char* KeyPassportUrl = "passportUrl";
    static constexpr const char* KeyPassportCaFile = "passportCaFile";
    static constexpr const char* KeyProductId = "productId";
    static constexpr const char* KeyProductKey = "productKey";
    static constexpr const char* KeyDirectTransfers = "directTransfers";
    static constexpr const char* KeyNotifications = "notifications";
    static constexpr const char* KeySignInAtStart = "signInAtStart";
    // 1 (default): a tray icon where the desktop has a tray; 0: none.
    static constexpr const char* KeyTrayIcon = "trayIcon";
    static constexpr const char* KeyWindowX = "windowX";
    static constexpr const char* KeyWindowY = "windowY";
    static constexpr const char* KeyWindowWidth = "windowWidth";
    static constexpr const char* KeyWindowHeight = "windowHeight";
    static constexpr const char* KeyWindowMaximized = "windowMaximized";
    static constexpr const char* KeySplitterPosition = "splitterPosition";

    static constexpr const char* DefaultNotificationHost = "messenger.hotmail.com";
    static constexpr int DefaultNotificationPort = 1863;
    static constexpr const char* DefaultGatewayServer = "gateway.messenger.hotmail.com";
    static constexpr int DefaultGatewayPort = 80;
    static constexpr const char* DefaultPassportUrl = "https://login.passport.com/login2.srf";
    static constexpr const char* DefaultProductId = "msmsgs@msnmsgr.com";
    // The key that goes with DefaultProductId in MSNP6 to MSNP10.
    static constexpr const char* DefaultProductKey = "Q1P7W2E4J9R8U3S5";
    // The default of earlier versions, which strict servers refuse; a file
    // that holds it was written by them, not chosen by the user.
    static constexpr const char* FormerDefaultProductKey = "K7B3M9D2R5T1W8X4";

    static constexpr int LanguageEnglish = 56;
    static constexpr int LanguageChineseSimplified = 44;

    explicit GlobalSettings(const wxString& fileName);
    ~GlobalSettings();

    // The stored language (-1 when none), read without changing anything on
    // disk, for answers given before the program really starts (--help).
    static int ReadStoredLanguage(const wxString& fileName);

    // The instance the program runs with; null before start-up made one.
    static GlobalSettings* Get();
    // Registers (or, with null, clears) the current instance. The instance
    // clears the registration itself when it is destroyed.
    static void SetCurrent(GlobalSettings* settings);

    const wxString& GetFileName() const { return m_file.GetFileName(); }

    int GetLanguage() const;
    void SetLanguage(int language);
    wxString GetUser() const;
    wxString GetServer() const;
    int GetConnection() const; // raw value, -1 when absent
    wxString GetHttpProxyAddress() const;
    int GetHttpProxyPort() const;
    wxString GetHttpProxyUsername() const;
    // In clear, from memory: the connections' threads never wait for the
    // keyring.
    wxString GetHttpProxyPassword() const;
    // Kept in memory at once and, when a keyring is in use, stored in it
    // (or removed from it, when empty) in the background. Never written to
    // the file.
    void SetHttpProxyPassword(const wxString& password);

    // Keeps the proxy password in the keyring: a password still in the file
    // (Base64, from earlier versions) is taken from it once, removed from
    // the file and stored in the keyring; otherwise the keyring's one is
    // read (unless one was set in this run already). Where no keyring
    // answers, the password is kept in memory for the run. `ready` runs on
    // the owner thread once the password is known (at once when nothing
    // need be asked). Call once, on the owner thread; `store` stays until
    // this object goes or null is given.
    void UseSecretStore(SecretStore* store, std::function<void()> ready = {});
    // Where the proxy password lives: Unknown until the keyring answered.
    enum class ProxyPasswordPlace
    {
        Unknown,
        Keyring,
        ThisRunOnly,
    };
    ProxyPasswordPlace GetProxyPasswordPlace() const { return m_proxyPlace; }

    // The account signed in at start, empty for none.
    wxString GetSignInAtStart() const;
    void SetSignInAtStart(const wxString& account);

    WindowPlacement GetWindowPlacement() const;
    // Written with one flush.
    void SetWindowPlacement(const WindowPlacement& placement);
    wxString GetGatewayServer() const;
    // The configured Passport URL when it is an https URL; otherwise empty,
    // which makes the login fail rather than send the password in clear.
    wxString GetPassportUrl() const;
    wxString GetPassportCaFile() const;
    wxString GetProductId() const;
    wxString GetProductKey() const;
    int GetDirectTransfers() const;
    // 1 (default): a desktop notification for a message that arrives while
    // the main window is not the active one; 0: none.
    int GetNotifications() const;

    // A value given on the command line (--set KEY=VALUE): written as it
    // stands, except the proxy password, which holds for this run only and
    // is written nowhere.
    void ApplyOverride(const wxString& key, const wxString& value);

    // "server" parsed (port 1863 by default); the default notification
    // server when "server" is empty or unusable.
    HostPort GetNotificationServer() const;
    // "gatewayServer" parsed (port 80 by default); the default gateway when
    // unusable.
    HostPort GetGatewayHost() const;
    // "connection" -1 (and any unknown value) counts as direct. With the
    // gateway, "server" is ignored; only via the proxy are the proxy keys
    // filled in.
    ConnectionChoice GetConnectionChoice() const;

    // Generic writes for the keys without a typed setter. Each flushes.
    void WriteString(const wxString& key, const wxString& value);
    void WriteInt(const wxString& key, int value);
    wxString ReadString(const wxString& key, const wxString& defaultValue = wxString()) const;
    int ReadInt(const wxString& key, int defaultValue) const;

private:
    SettingsFile m_file;
    void SetProxyPasswordInMemory(const wxString& password);
    // The keyring's answer about the proxy password (owner thread).
    void ProxyPasswordAnswered(const SecretAnswer& answer);

    // The keyring holding the proxy password, or null (owner thread).
    SecretStore* m_secrets = nullptr;
    SecretReplies m_replies;
    ProxyPasswordPlace m_proxyPlace = ProxyPasswordPlace::Unknown;
    // Counts the passwords set in this run: an answer of the keyring read
    // before the latest was set does not replace it.
    unsigned m_proxyGeneration = 0;
    // Read by the connections' threads; the lock is never held across a
    // call of the keyring.
    wxString m_proxyPassword;
    mutable wxMutex m_proxyMutex;
};
