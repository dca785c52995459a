// The keyring store against a real Secret Service (gnome-keyring-daemon on
// a message bus of the test's own), against none, against a bus that never
// answers, and where the session has no bus at all. The suites without a
// keyring run first: the keyring library keeps the service it found for
// the rest of the process.
#include "KeyringSession.h"
#include "keyring/KeyringStore.h"
#include "settings/GlobalSettings.h"
#include "settings/SettingsFile.h"
#include "settings/TempFolder.h"
#include "support/EventPump.h"
#include "support/ScopedEnv.h"
#include "support/SilentSocket.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <wx/ffile.h>
#include <wx/filefn.h>

#include <functional>
#include <memory>
#include <sys/stat.h>
#include <thread>

namespace {

wxString FileText(const wxString& path)
{
    wxString text;
    wxFFile(path).ReadAll(&text);
    return text;
}

const wxString kProxyPassword = wxString::FromUTF8("pr\xc3\xb6xy \xe5\xaf\x86");
const char* const kProxyPasswordBase64 = "cHLDtnh5IOWvhg==";

// Makes one request and runs the owner thread's queue until its answer
// came; the answer never comes within the request itself.
SecretAnswer Answer(const std::function<void(SecretStore::Reply)>& request)
{
    bool came = false;
    SecretAnswer answer;
    request([&](const SecretAnswer& a) {
        answer = a;
        came = true;
    });
    EXPECT_FALSE(came) << "answered within the request";
    EXPECT_TRUE(testsupport::PumpUntil([&] { return came; }, 60000)) << "no answer";
    return answer;
}

SecretAnswer Lookup(SecretStore& store, SecretKind kind, const wxString& name)
{
    return Answer([&](SecretStore::Reply reply) { store.Lookup(kind, name, reply); });
}

SecretAnswer Store(SecretStore& store, SecretKind kind, const wxString& name, const wxString& secret)
{
    return Answer([&](SecretStore::Reply reply) { store.Store(kind, name, secret, reply); });
}

SecretAnswer Remove(SecretStore& store, SecretKind kind, const wxString& name)
{
    return Answer([&](SecretStore::Reply reply) { store.Remove(kind, name, reply); });
}

} // namespace

TEST(KeyringWithoutService, NothingIsStoredAndAnOldProxyPasswordHoldsForTheRunOnly)
{
    TempFolder folder;
    keyringtest::UseNoSessionBus(folder.Path());
    KeyringStore store;
    EXPECT_EQ(store.GetAvailability(), SecretStore::Availability::Unknown);
    for (const SecretAnswer& answer : {Store(store, SecretKind::AccountPassword, "alice@example.com", "secret"),
                                       Lookup(store, SecretKind::AccountPassword, "alice@example.com"),
                                       Remove(store, SecretKind::AccountPassword, "alice@example.com")}) {
        EXPECT_EQ(answer.outcome, SecretAnswer::Outcome::NoKeyring);
        EXPECT_FALSE(answer.problem.empty());
    }
    EXPECT_EQ(store.GetAvailability(), SecretStore::Availability::NoAnswer);
    EXPECT_FALSE(store.UnavailableReason().empty());

    const wxString globals = folder.File("globals");
    SettingsFile(globals).WriteString(GlobalSettings::KeyHttpProxyPassword, kProxyPasswordBase64);
    GlobalSettings settings(globals);
    bool ready = false;
    settings.UseSecretStore(&store, [&ready] { ready = true; });
    ASSERT_TRUE(testsupport::PumpUntil([&] { return ready; }));
    EXPECT_EQ(settings.GetProxyPasswordPlace(), GlobalSettings::ProxyPasswordPlace::ThisRunOnly);
    EXPECT_EQ(settings.GetHttpProxyPassword(), kProxyPassword);
    settings.SetHttpProxyPassword("changed");
    EXPECT_EQ(settings.GetHttpProxyPassword(), "changed");
    EXPECT_FALSE(FileText(globals).Contains(GlobalSettings::KeyHttpProxyPassword));
}

// With no bus address and none in the runtime folder, the keyring library
// would start a bus of its own with dbus-launch (on an X display); the
// store asks nothing.
TEST(KeyringWithoutSessionBus, NoBusIsStartedForUs)
{
    TempFolder folder;
    const wxString bin = folder.File("bin");
    const wxString runtime = folder.File("run");
    ASSERT_TRUE(wxMkdir(bin) && wxMkdir(runtime, 0700));
    const wxString launched = folder.File("dbus-launch-ran");
    const wxString fake = bin + "/dbus-launch";
    {
        wxFFile script(fake, "w");
        ASSERT_TRUE(script.Write("#!/bin/sh\ntouch '" + launched + "'\nexit 1\n"));
    }
    ASSERT_EQ(::chmod(fake.utf8_str(), 0755), 0);
    wxString path;
    wxGetEnv("PATH", &path);
    const wxString fakeFirst = bin + ":" + path;
    const wxString display = ":99";
    ScopedEnv onADisplay("DISPLAY", &display);
    ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    ScopedEnv emptyRuntime("XDG_RUNTIME_DIR", &runtime);
    ScopedEnv findsTheFake("PATH", &fakeFirst);

    {
        KeyringStore store;
        EXPECT_EQ(Lookup(store, SecretKind::AccountPassword, "alice@example.com").outcome,
                  SecretAnswer::Outcome::NoKeyring);
        EXPECT_EQ(store.GetAvailability(), SecretStore::Availability::NoAnswer);
    }
    EXPECT_FALSE(wxFileExists(launched)) << "dbus-launch was started";
}

// A keyring that never answers holds up nobody: each request returns
// before its answer, the proxy password is kept and read by a connection's
// thread at once, the sign-in form could go on, and the store goes
// without waiting for the answer.
TEST(KeyringThatNeverAnswers, RequestsReturnAndTheProxyPasswordIsReadWithoutWaiting)
{
    TempFolder folder;
    const wxString socket = folder.File("silent-bus");
    SilentSocket silent(socket);
    ASSERT_TRUE(silent.Listening());
    const wxString address = "unix:path=" + socket;
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", &address);

    GlobalSettings settings(folder.File("globals"));
    {
        KeyringStore store;
        int answers = 0;
        auto count = [&answers](const SecretAnswer&) { ++answers; };
        bool ready = false;
        settings.UseSecretStore(&store, [&ready] { ready = true; });
        store.Lookup(SecretKind::AccountPassword, "alice@example.com", count);
        store.Store(SecretKind::AccountPassword, "alice@example.com", "secret", count);
        settings.SetHttpProxyPassword(kProxyPassword);
        EXPECT_EQ(store.PendingRequests(), 4u);

        wxString read;
        std::thread connection([&] { read = settings.GetHttpProxyPassword(); });
        connection.join();
        EXPECT_EQ(read, kProxyPassword);

        testsupport::PumpFor(50);
        EXPECT_EQ(answers, 0);
        EXPECT_FALSE(ready);
        EXPECT_EQ(store.GetAvailability(), SecretStore::Availability::Unknown);
        settings.UseSecretStore(nullptr);
    }
    EXPECT_EQ(settings.GetHttpProxyPassword(), kProxyPassword);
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
        ASSERT_EQ(Store(store, s.kind, s.name, s.secret).outcome, SecretAnswer::Outcome::Done) << s.name;
    EXPECT_EQ(store.GetAvailability(), SecretStore::Availability::Answers);
    for (const auto& s : secrets) {
        const SecretAnswer found = Lookup(store, s.kind, s.name);
        ASSERT_EQ(found.outcome, SecretAnswer::Outcome::Done) << s.name;
        EXPECT_EQ(found.secret, s.secret) << s.name;
    }

    // Storing again replaces; a fresh store (the next start) finds it.
    ASSERT_EQ(Store(store, SecretKind::AccountPassword, "alice@example.com", "alice-new").outcome,
              SecretAnswer::Outcome::Done);
    {
        KeyringStore next;
        EXPECT_EQ(Lookup(next, SecretKind::AccountPassword, "alice@example.com").secret, "alice-new");
    }

    EXPECT_EQ(Remove(store, SecretKind::AccountPassword, "alice@example.com").outcome, SecretAnswer::Outcome::Done);
    EXPECT_EQ(Lookup(store, SecretKind::AccountPassword, "alice@example.com").outcome,
              SecretAnswer::Outcome::NotFound);
    // Removing leaves the others alone, and removing nothing is no error.
    EXPECT_EQ(Lookup(store, SecretKind::AccountPassword, "bob@example.com").outcome, SecretAnswer::Outcome::Done);
    EXPECT_EQ(Lookup(store, SecretKind::ProxyPassword, "alice@example.com").outcome, SecretAnswer::Outcome::Done);
    EXPECT_EQ(Remove(store, SecretKind::AccountPassword, "alice@example.com").outcome, SecretAnswer::Outcome::Done);
    EXPECT_EQ(Lookup(store, SecretKind::AccountPassword, "nobody@example.com").outcome,
              SecretAnswer::Outcome::NotFound);

    for (const auto& s : secrets)
        Remove(store, s.kind, s.name);
}

TEST_F(Keyring, AnOldProxyPasswordMovesFromTheFileIntoTheKeyringOnce)
{
    TempFolder folder;
    const wxString globals = folder.File("globals");
    SettingsFile(globals).WriteString(GlobalSettings::KeyHttpProxyPassword, kProxyPasswordBase64);
    SettingsFile(globals).WriteString(GlobalSettings::KeyHttpProxyUsername, "carol");

    auto useKeyring = [this](GlobalSettings& settings) {
        bool ready = false;
        settings.UseSecretStore(m_store.get(), [&ready] { ready = true; });
        EXPECT_TRUE(testsupport::PumpUntil([&] { return ready; }, 60000));
    };
    {
        GlobalSettings settings(globals);
        useKeyring(settings);
        EXPECT_EQ(settings.GetProxyPasswordPlace(), GlobalSettings::ProxyPasswordPlace::Keyring);
        EXPECT_EQ(settings.GetHttpProxyPassword(), kProxyPassword);
    }
    // The file keeps no trace of it, and the other keys as they were.
    const wxString text = FileText(globals);
    EXPECT_FALSE(text.Contains(GlobalSettings::KeyHttpProxyPassword)) << text;
    EXPECT_FALSE(text.Contains(kProxyPasswordBase64)) << text;
    EXPECT_EQ(SettingsFile(globals).ReadString(GlobalSettings::KeyHttpProxyUsername), "carol");
    EXPECT_EQ(Lookup(*m_store, SecretKind::ProxyPassword, wxString()).secret, kProxyPassword);

    // The next start reads it from the keyring; changes go there too.
    GlobalSettings next(globals);
    useKeyring(next);
    EXPECT_EQ(next.GetHttpProxyPassword(), kProxyPassword);
    next.SetHttpProxyPassword("changed");
    EXPECT_EQ(next.GetHttpProxyPassword(), "changed");
    EXPECT_EQ(Lookup(*m_store, SecretKind::ProxyPassword, wxString()).secret, "changed");
    EXPECT_FALSE(FileText(globals).Contains(GlobalSettings::KeyHttpProxyPassword));

    // An emptied password leaves nothing behind.
    next.SetHttpProxyPassword(wxString());
    EXPECT_EQ(Lookup(*m_store, SecretKind::ProxyPassword, wxString()).outcome, SecretAnswer::Outcome::NotFound);
    EXPECT_EQ(next.GetHttpProxyPassword(), "");
    next.UseSecretStore(nullptr);
}

// Whether the keyring answers is asked at each request: one that answered
// and is locked later says so at the next request (without bringing up an
// unlock prompt). Last: the keyring stays locked.
TEST_F(Keyring, AKeyringLockedLaterIsToldAtTheNextRequest)
{
    ASSERT_EQ(Store(*m_store, SecretKind::AccountPassword, "dave@example.com", "dave-pw").outcome,
              SecretAnswer::Outcome::Done);
    ASSERT_EQ(m_store->GetAvailability(), SecretStore::Availability::Answers);

    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    ASSERT_TRUE(service) << (error ? error->message : "");
    SecretCollection* collection = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
                                                                    SECRET_COLLECTION_NONE, nullptr, &error);
    ASSERT_TRUE(collection) << (error ? error->message : "");
    GList* objects = g_list_append(nullptr, collection);
    const gint locked = secret_service_lock_sync(service, objects, nullptr, nullptr, &error);
    g_list_free(objects);
    g_object_unref(collection);
    g_object_unref(service);
    ASSERT_EQ(locked, 1) << (error ? error->message : "");

    for (const SecretAnswer& answer : {Lookup(*m_store, SecretKind::AccountPassword, "dave@example.com"),
                                       Store(*m_store, SecretKind::AccountPassword, "dave@example.com", "new"),
                                       Remove(*m_store, SecretKind::AccountPassword, "dave@example.com")}) {
        EXPECT_EQ(answer.outcome, SecretAnswer::Outcome::NoKeyring);
        EXPECT_EQ(answer.problem, "The desktop's keyring is locked, so no password can be remembered.");
    }
    EXPECT_EQ(m_store->GetAvailability(), SecretStore::Availability::NoAnswer);
}
