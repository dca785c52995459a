#pragma once
// Shared pieces of the main-window tests: the program's App started once in
// this process, a main window per test, the local test server with a few
// accounts, a driven clock, and the way a person works the controls (typing
// into fields, Enter, clicking buttons and menu items).
#include "support/TestServerProcess.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class LoginPanel;
class MainFrame;
class MessengerPanel;
class MsnMessenger;
class wxButton;
class wxTextCtrl;
class wxWindow;

namespace mainwindowtest {

constexpr const char* kPassword = "secret";

// Accounts alice (with bob as contact), bob (with alice), carol, dave,
// erin, frank; every password kPassword. The server always sends the whole
// list, so a new sign-in shows what the server holds; contacts that are not
// on the forward list are listed as "LST N=address bits". `extraOptions`:
// more server options, as JSON members ("name": value, ...).
std::string ServerConfig(const std::string& extraOptions = std::string());

// Starts the application once per process (data folder, settings,
// language, presence icons) and hides the window it opens.
void EnsureAppStarted();

// Runs queued events until `done` holds; false after the timeout.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 30000);

// Points the program-wide settings at the server.
void UseServer(const testsupport::TestServerProcess& server);
// Points them at a plain port (nothing or a silent listener there).
void UseServerPort(int port);

// A suite whose tests share one test server: the application and the
// server start once for the suite (nothing starts without a display), and
// before each test the settings point at the server. The server holds the
// accounts of ServerConfig(); a suite with other accounts gives its own
// SetUpTestSuite that calls StartServer with them. A suite's own set-up for
// each test goes in SetUpTest, which runs once the server is in use.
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

// A main window for one test, destroyed (with its pages' engines) at the
// end of the test.
class Window
{
public:
    Window();
    ~Window();
    MainFrame& Frame() const { return *m_frame; }
    MessengerPanel* Page(size_t index) const;
    MessengerPanel* CurrentPage() const;

private:
    MainFrame* m_frame;
};

// What a person does.
void Type(wxTextCtrl* field, const wxString& text);
void PressEnter(wxTextCtrl* field);
void Click(wxButton* button);
void ChooseMenu(MainFrame& frame, int id);
// Types address and password into the page's form, picks the status and
// clicks Sign In.
void SignInFromForm(MessengerPanel& page, const wxString& address, const wxString& password,
                    int statusIndex = 0);
bool WaitSignedIn(MessengerPanel& page);

// The form's state line as shown, read as one line (the label wraps to the
// form's width).
wxString ShownMessage(LoginPanel& form);

wxString PageText(MessengerPanel& page);
int PageImage(MessengerPanel& page);
bool MenuEnabled(MainFrame& frame, int id);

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

} // namespace mainwindowtest
