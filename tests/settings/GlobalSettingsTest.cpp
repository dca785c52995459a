#include <gtest/gtest.h>

#include "settings/GlobalSettings.h"
#include "settings/SettingsFile.h"
#include "settings/TempFolder.h"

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
    writer.SetHttpProxyPassword("secret");
    writer.WriteInt(GlobalSettings::KeyDirectTransfers, 0);

    GlobalSettings reader(name);
    EXPECT_EQ(reader.GetLanguage(), 44);
    EXPECT_EQ(reader.GetUser(), "alice@example.com");
    EXPECT_EQ(reader.GetServer(), "127.0.0.1:4000");
    EXPECT_EQ(reader.GetConnection(), 2);
    EXPECT_EQ(reader.GetHttpProxyAddress(), "proxy.local");
    EXPECT_EQ(reader.GetHttpProxyPort(), 3128);
    EXPECT_EQ(reader.GetHttpProxyUsername(), "bob");
    EXPECT_EQ(reader.GetHttpProxyPassword(), "secret");
    EXPECT_EQ(reader.GetDirectTransfers(), 0);
}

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

TEST(GlobalSettings, ProxyPasswordIsStoredAsBase64OfItsUtf8Bytes)
{
    TempFolder folder;
    const wxString name = folder.File("globals");
    const wxString password = wxString::FromUTF8("p\xc3\xa4ssw\xc3\xb6rd \xe5\xaf\x86\xe7\xa0\x81");
    GlobalSettings(name).SetHttpProxyPassword(password);

    EXPECT_EQ(SettingsFile(name).ReadString("httpProxyPassword"), "cMOkc3N3w7ZyZCDlr4bnoIE=");
    EXPECT_EQ(GlobalSettings(name).GetHttpProxyPassword(), password);

    GlobalSettings(name).SetHttpProxyPassword(wxString());
    EXPECT_EQ(SettingsFile(name).ReadString("httpProxyPassword", "x"), "");
    EXPECT_EQ(GlobalSettings(name).GetHttpProxyPassword(), "");
}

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
        settings.SetHttpProxyPassword("pw");

        const ConnectionChoice choice = settings.GetConnectionChoice();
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
