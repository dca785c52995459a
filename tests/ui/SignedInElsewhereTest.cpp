// One account, one place: a page whose account signs in at another place
// (another program, here wrenlix-cli in its own process) is told so and
// stays signed out, and a second page of this program cannot take an
// address the first one holds.
#include "MainWindowSupport.h"
#include "engine/ManualClock.h"

#include "app/GuiTestSupport.h"
#include "engine/MsnContact.h"
#include "engine/MsnContactList.h"
#include "engine/MsnMessenger.h"
#include "engine/PresenceStatus.h"
#include "engine/ReconnectPolicy.h"
#include "ui/mainwindow/LoginPanel.h"
#include "ui/mainwindow/MainFrame.h"
#include "ui/mainwindow/MessengerNotebook.h"
#include "ui/mainwindow/MessengerPanel.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

using namespace mainwindowtest;
using testsupport::TestServerProcess;

namespace {

const wxString kAlice = "alice@example.com";

// The pages sign in with the suite's test server.
using OnePlace = ServerSuite;

// The account signed in at another place: wrenlix-cli with its own data
// folder, signed in until its input closes.
class ElsewhereCli
{
public:
    ElsewhereCli(const TestServerProcess& server, const std::string& account)
    {
        char folder[] = "/tmp/wrenlix-elsewhere-XXXXXX";
        if (!mkdtemp(folder))
            return;
        m_folder = folder;
        const std::string passwordFile = m_folder + "/pw";
        std::ofstream(passwordFile) << kPassword << "\n";
        const std::vector<std::string> args = {
            WRENLIX_BINARY_DIR "/wrenlix-cli",
            "--account", account,
            "--data-dir", m_folder + "/data",
            "--set", "server=127.0.0.1:" + std::to_string(server.GetNotificationPort()),
            "--set", "passportUrl=" + server.GetPassportUrl(),
            "--set", "passportCaFile=" + server.GetCaFile(),
            "--password-file", passwordFile,
        };
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        int input[2];
        if (pipe2(input, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        m_input = input[1];
    }

    // Closing its input signs it out; it must end by itself with status 0.
    ~ElsewhereCli()
    {
        if (m_input >= 0)
            close(m_input);
        if (m_pid > 0) {
            int status = 0;
            waitpid(m_pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wrenlix-cli status " << status;
        }
        if (!m_folder.empty())
            wxFileName::Rmdir(wxString::FromUTF8(m_folder.c_str()), wxPATH_RMDIR_RECURSIVE);
    }

    bool IsRunning() const { return m_pid > 0; }

private:
    std::string m_folder;
    pid_t m_pid = -1;
    int m_input = -1;
};

} // namespace

// The server ends the page's session with "OUT OTH": the form comes back
// saying so, no attempt to sign in again follows however long one waits,
// and the other place stays signed in.
TEST_F(OnePlace, APageSignedInElsewhereSaysSoAndStaysSignedOut)
{
    Window window;
    MessengerPanel& page = *window.CurrentPage();
    auto manual = std::make_unique<testsupport::ManualClock>();
    auto clock = manual->GetState();
    page.GetEngine().SetClock(std::move(manual));
    SignInFromForm(page, kAlice, kPassword);
    ASSERT_TRUE(WaitSignedIn(page));
    OtherPerson bob(Server(), "bob@example.com");
    auto alice = bob.Engine().GetContactList()->FindContact(kAlice);
    ASSERT_TRUE(alice);
    ASSERT_TRUE(PumpUntil([&] { return alice->GetStatus() == "NLN"; }));

    ElsewhereCli elsewhere(Server(), "alice@example.com");
    ASSERT_TRUE(elsewhere.IsRunning());
    LoginPanel& form = *page.GetLoginPanel();
    ASSERT_TRUE(PumpUntil([&] { return form.IsShown(); }));
    EXPECT_EQ(page.GetEngine().GetState(), MsnMessenger::State::ConnectionBroken);
    EXPECT_EQ(ShownMessage(form), "You signed in from another place.");
    EXPECT_EQ(form.GetActionButton()->GetLabel(), "Sign In");
    EXPECT_TRUE(form.GetAddressField()->IsEnabled());
    EXPECT_FALSE(page.GetEngine().IsReconnectPending());
    EXPECT_FALSE(form.GetCountdownTimer().IsRunning());

    // Bob sees Alice online again: the other place is in.
    EXPECT_TRUE(PumpUntil([&] { return alice->GetStatus() == "NLN" && !page.GetEngine().IsSignedIn(); }));
    testsupport::ManualClock::Advance(*clock, ReconnectPolicy::kMaxSeconds * 2000);
    guitest::PumpEvents(200);
    EXPECT_EQ(page.GetEngine().GetState(), MsnMessenger::State::ConnectionBroken);
    EXPECT_EQ(ShownMessage(form), "You signed in from another place.");
    EXPECT_EQ(alice->GetStatus(), "NLN");
    EXPECT_EQ(PageImage(page), PresenceStatus::IconOffline);
}

// A second page cannot sign in with the address the first page holds: it
// says so and the first stays signed in; once the first signs out, the
// address is free.
TEST_F(OnePlace, ASecondPageRefusesAnAddressInUse)
{
    Window window;
    MainFrame& frame = window.Frame();
    MessengerPanel& first = *window.CurrentPage();
    SignInFromForm(first, kAlice, kPassword);
    ASSERT_TRUE(WaitSignedIn(first));

    ChooseMenu(frame, MainFrameIds::Get().newPage);
    MessengerPanel& second = *window.CurrentPage();
    ASSERT_NE(&second, &first);
    SignInFromForm(second, "Alice@Example.com", kPassword);
    LoginPanel& form = *second.GetLoginPanel();
    ASSERT_TRUE(PumpUntil([&] { return !ShownMessage(form).empty(); }));
    EXPECT_EQ(ShownMessage(form), "Alice@Example.com is already signed in on another page.");
    EXPECT_EQ(second.GetEngine().GetState(), MsnMessenger::State::LoginFailed);
    EXPECT_TRUE(form.GetAddressField()->IsEnabled());
    guitest::PumpEvents(200);
    EXPECT_TRUE(first.GetEngine().IsSignedIn());
    EXPECT_EQ(PageText(first), kAlice);

    first.GetEngine().SignOut();
    SignInFromForm(second, kAlice, kPassword);
    EXPECT_TRUE(WaitSignedIn(second));
}
