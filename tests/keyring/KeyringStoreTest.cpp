// The keyring store against a real Secret Service (gnome-keyring-daemon on
// a message bus of the test's own), and without one. The suite without a
// keyring runs first: the keyring library keeps the service it found for
// the rest of the process.
#include "KeyringSession.h"
#include "keyring/KeyringStore.h"
#include "settings/GlobalSettings.h"
#include "settings/SettingsFile.h"
#include "settings/TempFolder.h"

#include <gtest/gtest.h>
#include <wx/ffile.h>

#include <memory>

namespace {

wxString FileText(const wxString& path)
{
    wxString text;
    wxFFile(path).ReadAll(&text);
    return text;
}

const wxString kProxyPassword = wxString::FromUTF8("pr\xc3\xb6xy \xe5\xaf\x86");
const char* const kProxyPasswordBase64 = "cHLDtnh5IOWvhg==";

} // namespace

TEST(KeyringWithoutService, NothingIsStoredAndTheProxyPasswordStaysInItsFile)
{
    TempFolder folder;
    keyringtest::UseNoSessionBus(folder.Path());
    KeyringStore store;
    EXPECT_FALSE(store.IsAvailable());
    EXPECT_FALSE(store.UnavailableReason().empty());
    EXPECT_FALSE(store.Store(SecretKind::AccountPassword, "alice@example.com", "secret"));
    wxString found;
    EXPECT_FALSE(store.Lookup(SecretKind::AccountPassword, "alice@example.com", found));

    const wxString globals = folder.File("globals");
    SettingsFile(globals).WriteString(GlobalSettings::KeyHttpProxyPassword, kProxyPasswordBase64);
    GlobalSettings settings(globals);
    EXPECT_FALSE(settings.UseSecretStore(&store));
    EXPECT_FALSE(settings.ProxyPasswordInKeyring());
    EXPECT_EQ(settings.GetHttpProxyPassword(), kProxyPassword);
    settings.SetHttpProxyPassword("changed");
    EXPECT_EQ(SettingsFile(globals).ReadString(GlobalSettings::KeyHttpProxyPassword), "Y2hhbmdlZA==");
}

class Keyring : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_session = std::make_unique<keyringtest::KeyringSession>(); }
    static void TearDownTestSuite() { s_session.reset(); }
    void SetUp() override
    {
        ASSERT_TRUE(s_session->Ready()) << s_session->Problem();
        m_store = std::make_unique<KeyringStore>();
        ASSERT_TRUE(m_store->IsAvailable()) << m_store->UnavailableReason();
    }

    static std::unique_ptr<keyringtest::KeyringSession> s_session;
    std::unique_ptr<KeyringStore> m_store;
};

std::unique_ptr<keyringtest::KeyringSession> Keyring::s_session;

TEST_F(Keyring, SecretsAreKeptApartByKindAndAccountAndRemovedOnRequest)
{
    KeyringStore& store = *m_store;
    const struct
    {
        SecretKind kind;
        const char* name;
        wxString secret;
    } secrets[] = {
        {SecretKind::AccountPassword, "alice@example.com", "alice-pw"},
        {SecretKind::AccountPassword, "bob@example.com", wxString::FromUTF8("b\xc3\xb6\x62 \xe5\xaf\x86\xe7\xa0\x81")},
        // The same name under the other kind is another secret.
        {SecretKind::ProxyPassword, "alice@example.com", "not-alice"},
        {SecretKind::ProxyPassword, "", "proxy-pw"},
    };
    for (const auto& s : secrets)
        ASSERT_TRUE(store.Store(s.kind, s.name, s.secret)) << s.name;
    for (const auto& s : secrets) {
        wxString found;
        ASSERT_TRUE(store.Lookup(s.kind, s.name, found)) << s.name;
        EXPECT_EQ(found, s.secret) << s.name;
    }

    // Storing again replaces; a fresh store (the next start) finds it.
    ASSERT_TRUE(store.Store(SecretKind::AccountPassword, "alice@example.com", "alice-new"));
    wxString found;
    ASSERT_TRUE(KeyringStore().Lookup(SecretKind::AccountPassword, "alice@example.com", found));
    EXPECT_EQ(found, "alice-new");

    EXPECT_TRUE(store.Remove(SecretKind::AccountPassword, "alice@example.com"));
    EXPECT_FALSE(store.Lookup(SecretKind::AccountPassword, "alice@example.com", found));
    // Removing leaves the others alone, and removing nothing is no error.
    EXPECT_TRUE(store.Lookup(SecretKind::AccountPassword, "bob@example.com", found));
    EXPECT_TRUE(store.Lookup(SecretKind::ProxyPassword, "alice@example.com", found));
    EXPECT_TRUE(store.Remove(SecretKind::AccountPassword, "alice@example.com"));
    EXPECT_FALSE(store.Lookup(SecretKind::AccountPassword, "nobody@example.com", found));

    for (const auto& s : secrets)
        store.Remove(s.kind, s.name);
}

TEST_F(Keyring, AnOldProxyPasswordMovesFromTheFileIntoTheKeyringOnce)
{
    TempFolder folder;
    const wxString globals = folder.File("globals");
    SettingsFile(globals).WriteString(GlobalSettings::KeyHttpProxyPassword, kProxyPasswordBase64);
    SettingsFile(globals).WriteString(GlobalSettings::KeyHttpProxyUsername, "carol");

    {
        GlobalSettings settings(globals);
        ASSERT_TRUE(settings.UseSecretStore(m_store.get()));
        EXPECT_TRUE(settings.ProxyPasswordInKeyring());
        EXPECT_EQ(settings.GetHttpProxyPassword(), kProxyPassword);
    }
    // The file keeps no trace of it, and the other keys as they were.
    const wxString text = FileText(globals);
    EXPECT_FALSE(text.Contains(GlobalSettings::KeyHttpProxyPassword)) << text;
    EXPECT_FALSE(text.Contains(kProxyPasswordBase64)) << text;
    EXPECT_EQ(SettingsFile(globals).ReadString(GlobalSettings::KeyHttpProxyUsername), "carol");
    wxString inKeyring;
    ASSERT_TRUE(m_store->Lookup(SecretKind::ProxyPassword, wxString(), inKeyring));
    EXPECT_EQ(inKeyring, kProxyPassword);

    // The next start reads it from the keyring; changes go there too.
    GlobalSettings next(globals);
    ASSERT_TRUE(next.UseSecretStore(m_store.get()));
    EXPECT_EQ(next.GetHttpProxyPassword(), kProxyPassword);
    next.SetHttpProxyPassword("changed");
    EXPECT_EQ(next.GetHttpProxyPassword(), "changed");
    EXPECT_FALSE(FileText(globals).Contains(GlobalSettings::KeyHttpProxyPassword));
    ASSERT_TRUE(KeyringStore().Lookup(SecretKind::ProxyPassword, wxString(), inKeyring));
    EXPECT_EQ(inKeyring, "changed");

    // An emptied password leaves nothing behind.
    next.SetHttpProxyPassword(wxString());
    EXPECT_FALSE(m_store->Lookup(SecretKind::ProxyPassword, wxString(), inKeyring));
    EXPECT_EQ(next.GetHttpProxyPassword(), "");
}
