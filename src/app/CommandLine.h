#pragma once
// Command-line arguments of the desktop program:
//
//   wrenlix [--data-dir DIR] [--set KEY=VALUE]... [--help] [--version]
//
// --data-dir and --set mean what they mean for wrenlix-cli: the data folder
// to use instead of the per-user one, and program-wide settings written
// before anything else runs (in order).
#include <utility>
#include <vector>

#include <wx/string.h>

class GlobalSettings;

struct AppOptions
{
    wxString dataDir;
    std::vector<std::pair<wxString, wxString>> settings;
    bool help = false;
    bool version = false;
};

// False with `error` set for a usage error. `args` excludes the program
// name.
bool ParseAppOptions(const std::vector<wxString>& args, AppOptions& options, wxString& error);

// The usage text in the current language, ending with AppSettingsHelp().
wxString AppUsage();
// The program-wide settings --set takes, each with what it does.
wxString AppSettingsHelp();
// "wrenlix " and the version.
wxString AppVersionText();

// Answers --help, --version and a wrong command line before the toolkit
// starts (they need no display): prints, and returns the exit status; -1
// when the program should start. The help is in the stored language.
int AnswerWithoutDisplay(int argc, char** argv);
