#pragma once
// What the window benchmarks share: the process's resident memory and a
// toolkit started in a throw-away home folder.
#include <wx/filename.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace uibench {

// Resident memory of this process, in KB.
inline long ResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

// Points HOME and the data folders at a fresh folder and starts the
// toolkit (which sees none of the benchmark's arguments). Returns the
// folder, empty when there is no display.
inline std::string StartInPrivateHome(char** argv)
{
    std::string home = "/tmp/wrenlix-bench-XXXXXX";
    if (!::mkdtemp(home.data()))
        return std::string();
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    int argc = 1;
    if (!std::getenv("DISPLAY") || !wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "needs an X display (xvfb-run -a %s)\n", argv[0]);
        wxFileName::Rmdir(home, wxPATH_RMDIR_RECURSIVE);
        return std::string();
    }
    return home;
}

} // namespace uibench
