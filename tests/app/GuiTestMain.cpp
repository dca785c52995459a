// Entry point of the GUI tests: a private home folder for the process, the
// toolkit's GUI brought up on the X display (when there is one), then the
// tests. The application object is the program's own App, created but not
// started: start-up scenarios start it in child processes.
#include "app/App.h"
#include "GuiTestSupport.h"
#include "support/SkipPolicy.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <string>

wxIMPLEMENT_APP_NO_MAIN(App);

namespace {

std::string MakePrivateHome()
{
    std::string pattern = "/tmp/wrenlix-gui-test-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return std::string();
    ::setenv("HOME", pattern.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
    // No session bus: the program never reaches the user's own keyring
    // (a test that wants one starts its own and points its child there).
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + pattern + "/no-session-bus").c_str(), 1);
    return pattern;
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    // A child runs in the home its parent test prepared.
    std::string home;
    if (guitest::ChildScenario().empty())
        home = MakePrivateHome();

    int result = 0;
    if (!guitest::HaveDisplay()) {
        result = RUN_ALL_TESTS();
    } else if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "the toolkit could not start on DISPLAY=%s\n", std::getenv("DISPLAY"));
        result = 1;
    } else {
        // Warnings go to the terminal, not into message boxes nobody closes.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        result = RUN_ALL_TESTS();
        wxEntryCleanup();
    }

    if (!home.empty())
        wxFileName::Rmdir(home, wxPATH_RMDIR_RECURSIVE);
    return testsupport::ApplySkipPolicy(result);
}
