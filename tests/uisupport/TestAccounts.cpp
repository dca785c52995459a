/*
 * Supplies the shared UI-test fixtures: JSON account configurations for the test server, removal
 * of the accounts' cached folders, one server per suite kept in a file-local pointer, and helpers
 * that write the server's addresses into GlobalSettings. ServerSuite::StartServer fills that
 * pointer, and each test's SetUp checks that the server is running, points the settings at it and
 * only then calls SetUpTest. TearDownTestSuite releases the server. OtherPerson signs in its own
 * MsnMessenger and pumps events until it is online. Peer wraps one and records the texts, typing
 * and nudges its engine reports. PlainPort holds a loopback socket on a port the system picks.
 */
#include "uisupport/TestAccounts.h"

#include "engine/MsnContact.h"
#include "engine/IncomingText.h"
#include "engine/MsnEvent.h"
#include "engine/MsnMessenger.h"
#include "settings/DataPaths.h"
#include "settings/GlobalSettings.h"

#include <wx/filename.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace uitest {

std::string ServerConfig(const std::string& extraOptions)
{
    // A non-empty extra is joined with ", " so it lands inside the options object; for example,
    // extraOptions "\"x\": 1" gives {..., "lst_plain_non_fl": true, "x": 1}}, while an empty one
    // adds nothing and the JSON stays valid.
    const std::string options = extraOptions.empty() ? std::string() : ", " + extraOptions;
    // The raw string stops before the closing "}}" so extra options can go between it and them;
    // "}}" closes the options object and then the top-level object.
    return R"({"accounts": [
      {"address": "alice@example.com", "password": "secret", "name": "Alice",
       "contacts": [{"address": "bob@example.com", "name": "Bob", "lists": 11}]},
      {"address": "bob@example.com", "password": "secret", "name": "Bob",
       "contacts": [{"address": "alice@example.com", "name": "Alice", "lists": 11}]},
      {"address": "carol@example.com", "password": "secret", "name": "Carol"},
      {"address": "dave@example.com", "password": "secret", "name": "Dave"},
      {"address": "erin@example.com", "password": "secret", "name": "Erin"},
      {"address": "frank@example.com", "password": "secret", "name": "Frank"}
    ], "options": {"always_send_list": true, "lst_plain_non_fl": true)" + options + "}}";
}

std::string ContactListServerConfig()
{
    return R"({"accounts": [
      {"address": "alice@example.com", "password": "secret", "name": "Alice", "groups": ["Friends", "Work"],
       "contacts": [
         {"address": "bob@example.com", "name": "Bob", "lists": 11, "groups": ["Friends", "Work"]},
         {"address": "carol@example.com", "name": "Carol", "lists": 11, "groups": ["Friends"]},
         {"address": "dave@example.com", "name": "Dave", "lists": 11, "groups": ["Friends"]},
         {"address": "frank@example.com", "name": "Frank", "lists": 11, "groups": ["Friends"]},
         {"address": "gina@example.com", "name": "Gina", "lists": 3, "groups": ["Friends"]},
         {"address": "erin@example.com", "name": "Erin", "lists": 11},
         {"address": "john@example.com", "name": "John", "lists": 1},
         {"address": "jo.smith@example.com", "name": "Smith", "lists": 3},
         {"address": "bojo@example.com", "name": "Bojo", "lists": 3},
         {"address": "xavier@example.com", "name": "Xavier", "lists": 2}]},
      {"address": "bob@example.com", "password": "secret", "name": "Bob",
       "contacts": [{"address": "alice@example.com", "name": "Alice", "lists": 11}]},
      {"address": "carol@example.com", "password": "secret", "name": "Carol",
       "contacts": [{"address": "alice@example.com", "name": "Alice", "lists": 11}]},
      {"address": "dave@example.com", "password": "secret", "name": "Dave",
       "contacts": [{"address": "alice@example.com", "name": "Alice", "lists": 11}]},
      {"address": "erin@example.com", "password": "secret", "name": "Erin",
       "contacts": [{"address": "alice@example.com", "name": "Alice", "lists": 11}]},
      {"address": "frank@example.com", "password": "secret", "name": "Frank",
       "contacts": [{"address": "alice@example.com", "name": "Alice", "lists": 11}]}
    ], "options": {"always_send_list": true, "lst_plain_non_fl": true}})";
}

void ForgetAccounts()
{
    // Covers only the six account addresses; contacts such as gina or john are not accounts here.
    // The Rmdir result is ignored, so a folder that does not exist is not an error.
    for (const char* account : {"alice", "bob", "carol", "dave", "erin", "frank"})
        wxFileName::Rmdir(DataPaths::GetAccountFolder(wxString(account) + "@example.com"), wxPATH_RMDIR_RECURSIVE);
}

std::unique_ptr<testsupport::TestServerProcess> StartFreshServer()
{
    // Folders are removed before the new server starts, so no sign-in can use a list cached from
    // an earlier server whose groups had other ids.
    ForgetAccounts();
    return std::make_unique<testsupport::TestServerProcess>(ContactListServerConfig());
}

namespace {

// The running suite's server (suites run one after another).
std::unique_ptr<testsupport::TestServerProcess> g_suiteServer;

} // namespace

void ServerSuite::StartServer(const std::string& config)
{
    // With no ready environment g_suiteServer stays empty, and SetUp then skips every test before
    // anything uses it.
    if (!TestEnvironmentReady())
        return;
    g_suiteServer = std::make_unique<testsupport::TestServerProcess>(config);
}

void ServerSuite::TearDownTestSuite()
{
    // Destroys the suite's server; the next suite's StartServer creates its own.
    g_suiteServer.reset();
}

testsupport::TestServerProcess& ServerSuite::Server()
{
    // Dereferences without a check, so callers rely on StartServer having created a server.
    return *g_suiteServer;
}

void ServerSuite::SetUp()
{
    if (!TestEnvironmentReady())
        GTEST_SKIP() << "no DISPLAY: run under xvfb-run";
    // A failed ASSERT returns from SetUp, so UseServer and SetUpTest do not run against a missing
    // or stopped server.
    ASSERT_TRUE(g_suiteServer && g_suiteServer->IsRunning());
    // The settings are written before SetUpTest, so a suite's own per-test set-up already sees
    // this server.
    UseServer(*g_suiteServer);
    SetUpTest();
}

void UseServer(const testsupport::TestServerProcess& server)
{
    GlobalSettings* settings = GlobalSettings::Get();
    settings->WriteString(GlobalSettings::KeyServer, wxString::Format("127.0.0.1:%d", server.GetNotificationPort()));
    settings->WriteString(GlobalSettings::KeyPassportUrl, wxString::FromUTF8(server.GetPassportUrl()));
    settings->WriteString(GlobalSettings::KeyPassportCaFile, wxString::FromUTF8(server.GetCaFile()));
    settings->WriteInt(GlobalSettings::KeyConnection, 0);
}

void UseServerPort(int port)
{
    // Only the server key changes; the passport URL and CA file keep whatever was written before.
    GlobalSettings::Get()->WriteString(GlobalSettings::KeyServer, wxString::Format("127.0.0.1:%d", port));
}

OtherPerson::OtherPerson(const testsupport::TestServerProcess& server, const wxString& address)
    : m_engine(std::make_unique<MsnMessenger>())
{
    // Writes the program-wide settings before signing in, and they stay pointed at this server for
    // the rest of the test.
    UseServer(server);
    m_engine->SignIn(address, kPassword, "NLN");
    // Signed in, list in, and online at the server (until then the server
    // would call this person offline and refuse to invite them).
    EXPECT_TRUE(PumpUntil([this] {
        // GetOwnContact is checked for null before its status is read; the wait ends only at
        // "NLN", the same status passed to SignIn.
        return m_engine->IsSignedIn() && m_engine->GetPendingListItems() == 0 && m_engine->GetOwnContact()
               && m_engine->GetOwnContact()->GetStatus() == "NLN";
    })) << address << " did not sign in";
}

// Defaulted here, where MsnMessenger is a complete type, because the unique_ptr destroying it
// needs the full type and the header only forward-declares it.
OtherPerson::~OtherPerson() = default;

PlainPort::PlainPort(bool listen)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    // The port is left at 0 by the zero initialisation, so bind takes any free port and
    // getsockname reads back the one chosen.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // If bind or getsockname fails, m_port keeps its initial 0.
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        m_port = ntohs(address.sin_port);
    // With a backlog of 8, connections complete but are never accepted. Without listen, connection
    // attempts to the bound port are refused.
    if (listen)
        ::listen(m_fd, 8);
}

PlainPort::~PlainPort()
{
    // Skips close when socket() returned -1.
    if (m_fd >= 0)
        ::close(m_fd);
}

Peer::Peer(const testsupport::TestServerProcess& server, const wxString& address) : m_person(server, address)
{
    // Makes this Peer the engine's event sink so the handlers bound below receive its events.
    Engine().SetEventSink(this);
    Bind(EVT_MSN_MESSAGE_RECEIVED, [this](MsnEvent& event) {
        // Messages without text are ignored, and lastSession stays as it was.
        if (event.GetText()) {
            texts.push_back(event.GetText()->text);
            lastSession = event.GetText()->session;
        }
    });
    Bind(EVT_MSN_TYPING, [this](MsnEvent& event) { typing.push_back(event.GetString()); });
    Bind(EVT_MSN_NUDGE_RECEIVED, [this](MsnEvent& event) {
        nudges.push_back(event.GetString());
        // Nudges also update lastSession, so it is the session of whichever message or nudge came
        // last.
        lastSession = event.GetSession();
    });
}

Peer::~Peer()
{
    // The destructor body runs before m_person and its engine are destroyed, so the engine stops
    // pointing at this Peer first.
    Engine().SetEventSink(nullptr);
}

bool Peer::WaitTexts(size_t count)
{
    // Compares the total received since construction, so WaitTexts(2) returns at once if two texts
    // are already stored. It returns false when PumpUntil times out.
    return PumpUntil([&] { return texts.size() >= count; });
}

} // namespace uitest
