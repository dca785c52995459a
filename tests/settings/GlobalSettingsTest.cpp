/*
 * Checks how GlobalSettings turns its settings file into values: defaults for absent keys, reads
 * that see another instance's writes at once, a product key that swaps one stored value for the
 * default, an https-only login URL, and the connection choice built from the connection number,
 * server and gateway texts. The proxy password is tested against FakeSecretStore, whose requests
 * stay pending until AnswerAll, so each test can look at the settings both before and after the
 * keyring replies. The password itself never reaches the file; it is held in memory for the run
 * and goes to the keyring once one answers.
 */
#include <gtest/gtest.h>

#include "settings/GlobalSettings.h"
#include "settings/SettingsFile.h"
#include "settings/TempFolder.h"
#include "support/FakeSecretStore.h"

#include <thread>

// -1 and the empty string stand for unset; the notification server and gateway come back parsed
// into host and port, the gateway with port 80 although its text carries no port.
TEST(GlobalSettings, EveryKeyReadsItsDefaultWhenAbsent)
{
    TempFolder folder;
    GlobalSettings settings(folder.File("globals"));
    EXPECT_EQ(settings.GetLanguage(), -1);
    EXPECT_EQ(settings.GetUser(), "");
    EXPECT_EQ(settings.GetServer(), "");
    EXPECT_EQ(settings.GetConnection(), -1);
    EXPECT_EQ(settings.GetHttpProxyAddress(), "");
    EXPECT_EQ(settings.GetHttpProxyPort(), -1);
    EXPECT_EQ(settings.GetHttpProxyUsername(), "");
    EXPECT_EQ(settings.GetHttpProxyPassword(), "");
    EXPECT_EQ(settings.GetGatewayServer(), "gateway.messenger.hotmail.com");
    EXPECT_EQ(settings.GetPassportUrl(), "https://login.passport.com/login2.srf");
    EXPECT_EQ(settings.GetPassportCaFile(), "");
    EXPECT_EQ(settings.GetProductId(), "msmsgs@msnmsgr.com");
    EXPECT_EQ(settings.GetProductKey(), "Q1P7W2E4J9R8U3S5");
    EXPECT_EQ(settings.GetDirectTransfers(), 1);

    const HostPort server = settings.GetNotificationServer();
    EXPECT_EQ(server.host, "messenger.hotmail.com");
    EXPECT_EQ(server.port, 1863);
    const HostPort gateway = settings.GetGatewayHost();
    EXPECT_EQ(gateway.host, "gateway.messenger.hotmail.com");
    EXPECT_EQ(gateway.port, 80);
}

// Each write reaches the file before it returns, so a second GlobalSettings opened on the same
// name reads every value while the writer is still alive.
TEST(GlobalSettings, WritesAreVisibleToASecondInstanceAtOnce)
{
    TempFolder folder;
    const wxString name = folder.File("globals");
    GlobalSettings writer(name);
    writer.SetLanguage(44);
    writer.WriteString(GlobalSettings::KeyUser, "alice@example.com");
    writer.WriteString(GlobalSettings::KeyServer, "127.0.0.1:4000");
    writer.WriteInt(GlobalSettings::KeyConnection, 2);
    writer.WriteString(GlobalSettings::KeyHttpProxyAddress, "proxy.local");
    writer.WriteInt(GlobalSettings::KeyHttpProxyPort, 3128);
    writer.WriteString(GlobalSettings::KeyHttpProxyUsername, "bob");
    writer.WriteInt(GlobalSettings::KeyDirectTransfers, 0);

    GlobalSettings reader(name);
    EXPECT_EQ(reader.GetLanguage(), 44);
    EXPECT_EQ(reader.GetUser(), "alice@example.com");
    EXPECT_EQ(reader.GetServer(), "127.0.0.1:4000");
    EXPECT_EQ(reader.GetConnection(), 2);
    EXPECT_EQ(reader.GetHttpProxyAddress(), "proxy.local");
    EXPECT_EQ(reader.GetHttpProxyPort(), 3128);
    EXPECT_EQ(reader.GetHttpProxyUsername(), "bob");
    EXPECT_EQ(reader.GetDirectTransfers(), 0);
}

// Only the first case's stored key is replaced by the current default when read; any other stored
// key, the default itself included, is returned as written.
TEST(GlobalSettings, StoredProductKeyIsKeptUnlessItIsTheFormerDefault)
{
    const struct
    {
        const char* stored;
        const char* expected;
    } cases[] = {
        {"K7B3M9D2R5T1W8X4", "Q1P7W2E4J9R8U3S5"},
        {"Q1W2E3R4T5Y6U7I8", "Q1W2E3R4T5Y6U7I8"},
        {"Q1P7W2E4J9R8U3S5", "Q1P7W2E4J9R8U3S5"},
    };
    // Each case gets its own folder, so no value from an earlier case is read.
    for (const auto& c : cases) {
        TempFolder folder;
        const wxString name = folder.File("globals");
        GlobalSettings settings(name);
        settings.WriteString(GlobalSettings::KeyProductKey, c.stored);
        EXPECT_EQ(settings.GetProductKey(), c.expected) << c.stored;
        // The setting itself stays as it was written.
        EXPECT_EQ(SettingsFile(name).ReadString(GlobalSettings::KeyProductKey), c.stored);
    }
}

namespace {

// Built with FromUTF8 from escaped bytes, so each round trip below must keep the decoded text
// intact, not just raw bytes.
const wxString kProxyPassword = wxString::FromUTF8("p\xc3\xa4ssw\xc3\xb6rd \xe5\xaf\x86\xe7\xa0\x81");
// As earlier versions wrote it: Base64 of the UTF-8 bytes.
const char* const kProxyPasswordBase64 = "cMEga2I2k5GiSXBvs7osmSP=";

// The key FakeSecretStore files the proxy password under; the name part is left empty for this
// secret kind.
wxString ProxyKey()
{
    return FakeSecretStore::Key(SecretKind::ProxyPassword, wxString());
}

} // namespace

// The proxy password is never written to the file: without a keyring it
// holds for the run, with one it goes there (an empty one is removed).
TEST(GlobalSettings, TheProxyPasswordIsWrittenToNoFile)
{
    TempFolder folder;
    const wxString name = folder.File("globals");
    {
        GlobalSettings settings(name);
        // With no secret store attached the password lives only in this instance's memory, so once
        // the instance goes, both the file and a new instance read it as empty.
        settings.SetHttpProxyPassword(kProxyPassword);
        EXPECT_EQ(settings.GetHttpProxyPassword(), kProxyPassword);
        EXPECT_EQ(settings.GetProxyPasswordPlace(), GlobalSettings::ProxyPasswordPlace::ThisRunOnly);
    }
    EXPECT_EQ(SettingsFile(name).ReadString(GlobalSettings::KeyHttpProxyPassword), "");
    EXPECT_EQ(GlobalSettings(name).GetHttpProxyPassword(), "");

    FakeSecretStore keyring;
    GlobalSettings settings(name);
    settings.UseSecretStore(&keyring);
    // UseSecretStore queues a read of the stored password; this first AnswerAll answers that read,
    // so the next one answers only the store.
    keyring.AnswerAll();
    settings.SetHttpProxyPassword(kProxyPassword);
    EXPECT_EQ(settings.GetHttpProxyPassword(), kProxyPassword) << "at once, before the keyring answered";
    keyring.AnswerAll();
    // After the store is answered the keyring holds the password and the place reports Keyring.
    EXPECT_EQ(keyring.secrets[ProxyKey()], kProxyPassword);
    EXPECT_EQ(settings.GetProxyPasswordPlace(), GlobalSettings::ProxyPasswordPlace::Keyring);
    settings.SetHttpProxyPassword(wxString());
    keyring.AnswerAll();
    EXPECT_EQ(keyring.secrets.count(ProxyKey()), 0u);
    EXPECT_EQ(SettingsFile(name).ReadString(GlobalSettings::KeyHttpProxyPassword), "");
}

// A password an earlier version kept in the file (Base64) is read once and
// leaves the file at once, whether the keyring then takes it, says no, or
// never answers; meanwhile and without a keyring it holds for the run.
TEST(GlobalSettings, AnOldProxyPasswordLeavesTheFileAndGoesToTheKeyringWhereOneAnswers)
{
    using Place = GlobalSettings::ProxyPasswordPlace;
    // Each case is one way the keyring can react to the migration: available says whether the fake
    // has a keyring at all, answers whether AnswerAll is ever called, place the ProxyPasswordPlace
    // expected afterwards.
    const struct
    {
        const char* keyring;
        bool available;
        bool answers;
        Place place;
    } cases[] = {
        {"answers", true, true, Place::Keyring},
        {"says there is none", false, true, Place::ThisRunOnly},
        {"never answers", true, false, Place::Unknown},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const wxString name = folder.File("globals");
        // Both keys are written raw, as an earlier version left them; the username is there to
        // show that removing the password leaves other keys alone.
        SettingsFile(name).WriteString(GlobalSettings::KeyHttpProxyPassword, kProxyPasswordBase64);
        SettingsFile(name).WriteString(GlobalSettings::KeyHttpProxyUsername, "carol");
        FakeSecretStore keyring;
        keyring.available = c.available;
        GlobalSettings settings(name);
        int ready = 0;
        // The migration runs inside this call: the old value is decoded and cleared from the file
        // before any answer, and the callback counts how often the keyring reports back.
        settings.UseSecretStore(&keyring, [&ready] { ++ready; });
        EXPECT_EQ(SettingsFile(name).ReadString(GlobalSettings::KeyHttpProxyPassword), "") << c.keyring;
        EXPECT_EQ(SettingsFile(name).ReadString(GlobalSettings::KeyHttpProxyUsername), "carol") << c.keyring;
        EXPECT_EQ(settings.GetHttpProxyPassword(), kProxyPassword) << c.keyring;
        // No answer yet, so the callback has not run.
        EXPECT_EQ(ready, 0) << c.keyring;
        if (c.answers)
            keyring.AnswerAll();
        EXPECT_EQ(ready, c.answers ? 1 : 0) << c.keyring;
        // With no answer the place stays Unknown, yet the password still reads back from memory.
        EXPECT_EQ(settings.GetProxyPasswordPlace(), c.place) << c.keyring;
        EXPECT_EQ(settings.GetHttpProxyPassword(), kProxyPassword) << c.keyring;
        // Only a keyring that both exists and answers ends up holding the migrated secret.
        EXPECT_EQ(keyring.secrets.count(ProxyKey()), c.available && c.answers ? 1u : 0u) << c.keyring;
    }
}

// The keyring's password is read at start; a password set before its
// answer came holds (and is the one the keyring keeps).
TEST(GlobalSettings, TheKeyringsProxyPasswordIsReadUnlessOneWasSetMeanwhile)
{
    TempFolder folder;
    FakeSecretStore keyring;
    // Seeded before any GlobalSettings exists, as if an earlier run had stored it.
    keyring.secrets[ProxyKey()] = "from the keyring";
    {
        GlobalSettings settings(folder.File("globals"));
        settings.UseSecretStore(&keyring);
        // Until the read queued by UseSecretStore is answered, the getter returns empty instead of
        // blocking.
        EXPECT_EQ(settings.GetHttpProxyPassword(), "");
        keyring.AnswerAll();
        EXPECT_EQ(settings.GetHttpProxyPassword(), "from the keyring");
    }
    GlobalSettings settings(folder.File("globals"));
    settings.UseSecretStore(&keyring);
    // Set before AnswerAll: the pending read's answer must not overwrite this value, and the
    // queued store writes it to the keyring.
    settings.SetHttpProxyPassword("typed");
    keyring.AnswerAll();
    EXPECT_EQ(settings.GetHttpProxyPassword(), "typed");
    EXPECT_EQ(keyring.secrets[ProxyKey()], "typed");
}

// A connection's thread reads the proxy password while the keyring has
// not answered a store: neither the store nor the read waits for it.
TEST(GlobalSettings, AConnectionThreadReadsTheProxyPasswordWhileTheKeyringIsSilent)
{
    TempFolder folder;
    FakeSecretStore silent;
    GlobalSettings settings(folder.File("globals"));
    settings.UseSecretStore(&silent);
    settings.SetHttpProxyPassword(kProxyPassword);
    ASSERT_EQ(silent.pending.size(), 2u) << "the read at start and the store, both unanswered";
    wxString read;
    // The read on another thread, with both requests still pending, returns the in-memory value;
    // joining straight after shows the read did not wait for the keyring.
    std::thread connection([&] { read = settings.GetHttpProxyPassword(); });
    connection.join();
    EXPECT_EQ(read, kProxyPassword);
    settings.UseSecretStore(nullptr);
}

// The stored URL is trimmed and its scheme matched regardless of case; anything that is not https
// with something after the scheme, an empty text included, gives an empty string rather than the
// built-in URL.
TEST(GlobalSettings, PassportUrlMustBeHttps)
{
    const struct
    {
        const char* stored;
        const char* expected;
    } cases[] = {
        {"https://127.0.0.1:4443/login2.srf", "https://127.0.0.1:4443/login2.srf"},
        {"HTTPS://login.example.com/", "HTTPS://login.example.com/"},
        {"  https://padded.example.com/  ", "https://padded.example.com/"},
        {"http://login.example.com/login2.srf", ""},
        {"ftp://login.example.com/", ""},
        {"https://", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        GlobalSettings settings(folder.File("globals"));
        settings.WriteString(GlobalSettings::KeyPassportUrl, c.stored);
        EXPECT_EQ(settings.GetPassportUrl(), c.expected) << c.stored;
    }
}

// Connection 1 picks the HTTP gateway, 2 the gateway through the proxy, and any other value (-1,
// 0, 7 or an absent key) a direct connection; a server text that fails to parse falls back to the
// built-in host on 1863, and an empty gateway text to the built-in gateway on 80.
TEST(GlobalSettings, ConnectionChoice)
{
    const struct
    {
        int connection; // -100: leave absent
        const char* server;
        const char* gatewayServer; // nullptr: leave absent
        ConnectionChoice::Type type;
        const char* host;
        int port;
        bool proxy;
    } cases[] = {
        {-100, "", nullptr, ConnectionChoice::Type::Direct, "messenger.hotmail.com", 1863, false},
        {-1, "ns.example.com", nullptr, ConnectionChoice::Type::Direct, "ns.example.com", 1863, false},
        {0, "127.0.0.1:4000", nullptr, ConnectionChoice::Type::Direct, "127.0.0.1", 4000, false},
        {0, "bad:port", nullptr, ConnectionChoice::Type::Direct, "messenger.hotmail.com", 1863, false},
        {7, "ns.example.com:1864", nullptr, ConnectionChoice::Type::Direct, "ns.example.com", 1864, false},
        {1, "ns.example.com", nullptr, ConnectionChoice::Type::HttpGateway, "gateway.messenger.hotmail.com", 80, false},
        {1, "ns.example.com", "127.0.0.1:8080", ConnectionChoice::Type::HttpGateway, "127.0.0.1", 8080, false},
        {2, "", "gw.example.com", ConnectionChoice::Type::HttpGatewayViaProxy, "gw.example.com", 80, true},
        {2, "", "", ConnectionChoice::Type::HttpGatewayViaProxy, "gateway.messenger.hotmail.com", 80, true},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        GlobalSettings settings(folder.File("globals"));
        if (c.connection != -100)
            settings.WriteInt(GlobalSettings::KeyConnection, c.connection);
        settings.WriteString(GlobalSettings::KeyServer, c.server);
        if (c.gatewayServer)
            settings.WriteString(GlobalSettings::KeyGatewayServer, c.gatewayServer);
        settings.WriteString(GlobalSettings::KeyHttpProxyAddress, "proxy.local");
        settings.WriteInt(GlobalSettings::KeyHttpProxyPort, 3128);
        settings.WriteString(GlobalSettings::KeyHttpProxyUsername, "user");
        // Proxy values are set in every case, so the cases without a proxy show that the choice
        // leaves them out.
        settings.SetHttpProxyPassword("pw");

        const ConnectionChoice choice = settings.GetConnectionChoice();
        // The trace names the case, since one loop runs them all.
        SCOPED_TRACE(wxString::Format("connection %d server '%s'", c.connection, c.server).ToStdString());
        EXPECT_EQ(choice.type, c.type);
        EXPECT_EQ(choice.server.host, c.host);
        EXPECT_EQ(choice.server.port, c.port);
        if (c.proxy) {
            EXPECT_EQ(choice.proxyAddress, "proxy.local");
            EXPECT_EQ(choice.proxyPort, 3128);
            EXPECT_EQ(choice.proxyUsername, "user");
            EXPECT_EQ(choice.proxyPassword, "pw");
        } else {
            EXPECT_EQ(choice.proxyAddress, "");
            EXPECT_EQ(choice.proxyPassword, "");
        }
    }
}

// Get returns what SetCurrent registered, and the instance's destruction resets it, so Get gives
// null rather than a dangling pointer once the scope ends.
TEST(GlobalSettings, CurrentInstanceIsClearedWhenItGoes)
{
    TempFolder folder;
    {
        GlobalSettings settings(folder.File("globals"));
        GlobalSettings::SetCurrent(&settings);
        EXPECT_EQ(GlobalSettings::Get(), &settings);
    }
    EXPECT_EQ(GlobalSettings::Get(), nullptr);
}
