/*
 * Provides the helpers the GUI tests share: checks for an X display and for being a child
 * scenario, a way to run one test of this same executable in a forked child with an adjusted
 * environment, and a timed event pump. RunChild and MarkChildFinished work as a pair through a
 * marker file. RunChild passes the file's path to the child in WRENLIX_GUI_CHILD_MARKER, the child
 * writes kMarkerText there as its last step, and RunChild reads the file back after the child
 * exits. A zero exit status without that text becomes kChildDidNotFinish.
 */
#include "GuiTestSupport.h"

#include <wx/app.h>
#include <wx/utils.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace guitest {

bool HaveDisplay()
{
    const char* display = std::getenv("DISPLAY");
    // A set but empty DISPLAY counts as no display.
    return display && *display;
}

std::string ChildScenario()
{
    const char* scenario = std::getenv("WRENLIX_GUI_CHILD");
    return scenario ? scenario : "";
}

namespace {

constexpr const char* kMarkerVariable = "WRENLIX_GUI_CHILD_MARKER";
constexpr const char* kMarkerText = "finished";

} // namespace

void MarkChildFinished()
{
    if (const char* path = std::getenv(kMarkerVariable))
        std::ofstream(path) << kMarkerText;
}

std::string SelfExecutable()
{
    char path[PATH_MAX];
    // readlink writes no terminating NUL, so the string is built from the returned length. A
    // result of 0 or -1 gives an empty path.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return std::string();
    return std::string(path, static_cast<size_t>(length));
}

int RunChild(const std::string& testFilter, const std::string& scenario, const ChildRun& run)
{
    std::map<std::string, std::string> env;
    // Copies the inherited environment into a map keyed by name, so that run.env and the two
    // scenario variables replace entries by name instead of adding duplicates. An entry without
    // '=' is dropped.
    for (char** entry = environ; *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (equals)
            env[std::string(*entry, static_cast<size_t>(equals - *entry))] = equals + 1;
    }
    for (const auto& [name, value] : run.env)
        env[name] = value;
    env["WRENLIX_GUI_CHILD"] = scenario;
    // The child writes this file as the last step of its test.
    char markerPattern[] = "/tmp/wrenlix-gui-child-XXXXXX";
    // mkstemp is used only to reserve a unique name. The file is closed and removed at once, so
    // after the child ends it exists only if MarkChildFinished wrote it.
    const int markerFd = ::mkstemp(markerPattern);
    if (markerFd < 0)
        return -1;
    ::close(markerFd);
    const std::string marker = markerPattern;
    ::unlink(marker.c_str());
    env[kMarkerVariable] = marker;

    // Everything the child needs is built before fork: after it only
    // async-signal-safe calls are allowed.
    std::vector<std::string> envStrings;
    // envp holds pointers into envStrings, so envStrings must not change after this point or the
    // pointers would dangle.
    for (const auto& [name, value] : env)
        envStrings.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& text : envStrings)
        envp.push_back(text.data());
    envp.push_back(nullptr);

    std::string executable = run.executable.empty() ? SelfExecutable() : run.executable;
    std::string filter = "--gtest_filter=" + testFilter;
    // The child-side tests are disabled in ordinary runs.
    std::string alsoDisabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {executable.data(), filter.data(), alsoDisabled.data(), nullptr};
    const char* directory = run.workingDirectory.empty() ? nullptr : run.workingDirectory.c_str();

    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // A failed chdir exits with 126 and a failed execve with 127. Both are nonzero, so the
        // parent sees either one as a failure.
        if (directory && ::chdir(directory) != 0)
            ::_exit(126);
        ::execve(executable.c_str(), argv, envp.data());
        ::_exit(127);
    }
    int status = 0;
    // A failed waitpid call, for example one interrupted by a signal, is simply repeated until the
    // child's status is filled in.
    while (::waitpid(child, &status, 0) < 0) {
    }
    std::string written;
    // Reads the first whitespace-separated word. A missing file leaves written empty.
    std::ifstream(marker) >> written;
    ::unlink(marker.c_str());
    // A child ended by a signal has no exit code and is reported as -1.
    const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (exitStatus == 0 && written != kMarkerText) {
        // gtest exits 0 when the filter matched nothing or the test skipped.
        ADD_FAILURE() << "the child " << testFilter << " (" << scenario << ") exited 0 without finishing its test";
        return kChildDidNotFinish;
    }
    return exitStatus;
}

void PumpEvents(int milliseconds)
{
    // Each round dispatches all pending native events, then queued toolkit events and idle
    // handlers, then sleeps 5 ms, so 50 ms gives about ten rounds. Without wxTheApp (no display)
    // it only sleeps, and zero or a negative time returns at once.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        if (wxTheApp) {
            while (wxTheApp->Pending())
                wxTheApp->Dispatch();
            wxTheApp->ProcessPendingEvents();
            wxTheApp->ProcessIdle();
        }
        wxMilliSleep(5);
    }
}

} // namespace guitest
