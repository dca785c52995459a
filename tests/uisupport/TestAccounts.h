#pragma once
// What the window tests (test_gui) and the presenter tests
// (test_presenters) share: the test server's accounts, pointing the
// settings at a server, people signed in by the test itself, a driven
// clock, a person recording what reaches them, and a suite sharing one
// server. Each executable supplies its own
// event pump and says whether its toolkit is ready (TestEnvironment below).
#include "support/TestServerProcess.h"

#include <gtest/gtest.h>
#include <wx/event.h>
#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class MsnMessenger;
class MsnSession;

namespace uitest {

constexpr const char* kPassword = "secret";

// Accounts alice (with bob as contact), bob (with alice), carol, dave,
// erin, frank; every password kPassword. The server always sends the whole
// list, so a new sign-in shows what the server holds; contacts that are not
// on the forward list are listed as "LST N=address bits". `extraOptions`:
// more server options, as JSON members ("name": value, ...).
std::string ServerConfig(const std::string& extraOptions = std::string());

// alice (groups Friends and Work) with bob (Friends and Work), carol, dave,
// frank and gina (Friends), erin and John (no group; John only on the
// forward list), Smith (jo.smith@...), Bojo, and xavier (allow list only,
// not shown). bob, carol, dave, erin and frank are accounts too.
std::string ContactListServerConfig();
// Deletes the accounts' folders (and cached lists): each test's server
// gives the groups new ids.
void ForgetAccounts();
// A server of ContactListServerConfig() for one test (the tests change
// alice's list), with no cached list from an earlier one.
std::unique_ptr<testsupport::TestServerProcess> StartFreshServer();

// ---- supplied by each test executable ----
// Runs queued events until `done` holds; false after the timeout.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 30000);
// Makes the process ready for a suite (the window tests start the
// program's App); false when it cannot be (no display).
bool TestEnvironmentReady();

// Points the program-wide settings at the server.
void UseServer(const testsupport::TestServerProcess& server);
// Points them at a plain port (nothing or a silent listener there).
void UseServerPort(int port);

// A suite whose tests share one test server: the toolkit and the server
// start once for the suite, and before each test the settings point at the
// server. The server holds the accounts of ServerConfig(); a suite with
// other accounts gives its own SetUpTestSuite that calls StartServer with
// them. A suite's own set-up for each test goes in SetUpTest, which runs
// once the server is in use.
class ServerSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartServer(ServerConfig()); }
    static void TearDownTestSuite();
    static void StartServer(const std::string& config);
    static testsupport::TestServerProcess& Server();

    void SetUp() final;
    virtual void SetUpTest() {}
};

// A seconds clock that only moves when told.
struct DrivenClock
{
    std::shared_ptr<int64_t> now = std::make_shared<int64_t>(1700000000);
    std::function<int64_t()> Function() const
    {
        auto shared = now;
        return [shared] { return *shared; };
    }
    void Advance(int64_t seconds) { *now += seconds; }
};

// An account signed in by the test itself (another person elsewhere).
class OtherPerson
{
public:
    OtherPerson(const testsupport::TestServerProcess& server, const wxString& address);
    ~OtherPerson();
    MsnMessenger& Engine() { return *m_engine; }

private:
    std::unique_ptr<MsnMessenger> m_engine;
};

// Records the events the other person's engine reports.
class Peer : public wxEvtHandler
{
public:
    Peer(const testsupport::TestServerProcess& server, const wxString& address);
    ~Peer() override;
    MsnMessenger& Engine() { return m_person.Engine(); }

    std::vector<wxString> texts;     // messages received
    std::vector<wxString> typing;    // addresses that typed
    std::vector<wxString> nudges;    // addresses that nudged
    std::shared_ptr<MsnSession> lastSession;
    // Text of each received message waits here until the test takes it.
    bool WaitTexts(size_t count);

private:
    OtherPerson m_person;
};

// A port that refuses connections (bound, not listening) or one that
// accepts them and never answers; the socket stays taken while the object
// lives.
class PlainPort
{
public:
    explicit PlainPort(bool listen);
    ~PlainPort();
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

} // namespace uitest
