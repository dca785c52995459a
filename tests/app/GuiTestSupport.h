#pragma once
// Shared pieces of the GUI tests (test_gui). The tests need an X display
// (the test script runs them under Xvfb); without DISPLAY each one skips.
//
// The whole test process runs with HOME, XDG_DATA_HOME and XDG_CONFIG_HOME
// pointed at a private temporary folder, so no test touches the user's
// files. Start-up scenarios run the application object in a child process
// of this same executable, because the toolkit allows one application start
// per process.
#include <gtest/gtest.h>

#include <map>
#include <string>

namespace guitest {

bool HaveDisplay();

// Set in a child started by RunChild; holds the child's scenario name.
std::string ChildScenario();

struct ChildRun
{
    std::string executable;                  // empty: this test executable
    std::string workingDirectory;            // empty: inherit
    std::map<std::string, std::string> env;  // added to (or replacing in) the environment
};

// RunChild's answer for a child that exited 0 but never reached the end of
// its test (no test matched, or it skipped itself).
constexpr int kChildDidNotFinish = -2;

// Runs one test of this executable (gtest filter; the child-side tests are
// disabled ones, run only this way) in a child process with
// WRENLIX_GUI_CHILD=scenario; returns its exit status (-1 when it could not
// be run or did not exit normally, kChildDidNotFinish when it exited 0
// without calling MarkChildFinished).
int RunChild(const std::string& testFilter, const std::string& scenario, const ChildRun& run);

// Called by a child-side test as its last step: tells RunChild the test ran
// to its end.
void MarkChildFinished();

// This executable's absolute path.
std::string SelfExecutable();

// Processes pending toolkit events for about the given time.
void PumpEvents(int milliseconds);

} // namespace guitest

#define WRENLIX_REQUIRE_DISPLAY()                                   \
    do {                                                            \
        if (!guitest::HaveDisplay())                                \
            GTEST_SKIP() << "no DISPLAY: run under xvfb-run";       \
    } while (0)
