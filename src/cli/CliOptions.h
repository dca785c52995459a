#pragma once
// Command-line arguments of wrenlix-cli:
//
//   wrenlix-cli --account ADDRESS [--status CODE] [--data-dir DIR]
//               [--set KEY=VALUE]... [--password-file FILE] [--reconnect]
//   wrenlix-cli --help | --version
//
// --reconnect: after a broken connection sign in again by itself (the
// password stays in memory for that) instead of ending with status 4.
//
// The password never comes from the command line or the environment.
#include <utility>
#include <vector>

#include <wx/string.h>

struct CliOptions
{
    wxString account;
    wxString status = wxT("NLN");
    // Empty: the per-user data folder.
    wxString dataDir;
    // Empty: standard input, or a prompt on a terminal.
    wxString passwordFile;
    // Program-wide settings written before signing in, in order.
    std::vector<std::pair<wxString, wxString>> settings;
    bool reconnect = false;
    bool help = false;
    bool version = false;
};

// "wrenlix-cli " and the program's version.
wxString CliVersionText();

// False with `error` set for a usage error.
bool ParseCliOptions(const std::vector<wxString>& args, CliOptions& options, wxString& error);

wxString CliUsage();
