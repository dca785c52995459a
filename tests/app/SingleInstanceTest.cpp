// One desktop program per data folder: a second start on the same folder
// brings the running window to the front and ends at once, without
// touching the folder's files. The first program runs in a child process
// (the toolkit starts once per process), and starts the second itself
// while its window is hidden.
#include "app/App.h"
#include "GuiTestSupport.h"
#include "settings/DataPaths.h"
#include "ui/mainwindow/MainFrame.h"

#include <gtest/gtest.h>
#include <wx/ffile.h>
#include <wx/filename.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

wxString FileText(const wxString& path)
{
    wxString text;
    wxFFile(path).ReadAll(&text);
    return text;
}

} // namespace

// Disabled in ordinary runs: the parent test below runs it in a child.
TEST(AppInstanceChild, DISABLED_Run)
{
    const std::string scenario = guitest::ChildScenario();
    if (scenario.empty())
        GTEST_SKIP() << "runs only as a child of the single-instance test";
    App& app = wxGetApp();
    ASSERT_TRUE(app.CallOnInit());

    if (scenario == "second") {
        // Another program holds the folder: no window, and the run ends at
        // once with status 0.
        EXPECT_EQ(app.GetMainFrame(), nullptr);
        EXPECT_EQ(app.OnRun(), 0);
        guitest::MarkChildFinished();
        return;
    }
    ASSERT_EQ(scenario, "first");
    MainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    guitest::PumpEvents(100);
    frame->Hide();
    const wxString globals = DataPaths::GetGlobalSettingsFile();
    const wxString before = FileText(globals);
    ASSERT_FALSE(before.empty());

    std::atomic<int> secondStatus{-100};
    std::thread second([&] { secondStatus = guitest::RunChild("AppInstanceChild.DISABLED_Run", "second", {}); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((secondStatus == -100 || !frame->IsShown()) && std::chrono::steady_clock::now() < deadline)
        guitest::PumpEvents(20);
    second.join();
    EXPECT_EQ(secondStatus, 0);
    EXPECT_TRUE(frame->IsShown()) << "the running window was not brought to the front";
    EXPECT_EQ(FileText(globals), before);

    frame->Destroy();
    guitest::PumpEvents(50);
    app.OnExit();
    guitest::MarkChildFinished();
}

TEST(AppInstance, ASecondStartRaisesTheFirstAndEnds)
{
    WRENLIX_REQUIRE_DISPLAY();
    std::string root = (wxFileName::GetTempDir() + "/wrenlix-instance-XXXXXX").ToStdString();
    ASSERT_NE(::mkdtemp(root.data()), nullptr);
    guitest::ChildRun run;
    run.env["HOME"] = root + "/home";
    run.env["XDG_DATA_HOME"] = root + "/data";
    EXPECT_EQ(guitest::RunChild("AppInstanceChild.DISABLED_Run", "first", run), 0);
    wxFileName::Rmdir(root, wxPATH_RMDIR_RECURSIVE);
}
