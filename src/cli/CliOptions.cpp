/*
 * Parses wrenlix-cli's arguments into CliOptions and supplies the usage and version texts.
 * ParseCliOptions walks the arguments once, taking each valued option either as "--name=value" or
 * as "--name value", and returns at once for --help or --version. The account and status are
 * checked only after the loop, so when help or version is set those checks were skipped and the
 * other fields may be incomplete.
 */
#include "cli/CliOptions.h"

#include "engine/PresenceStatus.h"
#include "util/Version.h"

wxString CliUsage()
{
    return wxT("usage: wrenlix-cli --account ADDRESS [--status CODE] [--data-dir DIR]\n"
               "                   [--set KEY=VALUE]... [--password-file FILE] [--reconnect]\n"
               "       wrenlix-cli --help | --version\n"
               "The password is read from FILE, else from the first line of standard input,\n"
               "else asked for on the terminal. Commands are then read one per line.\n"
               "Program-wide keys for --set (the README describes each): server, passportUrl,\n"
               "passportCaFile, connection, gatewayServer, httpProxyAddress, httpProxyPort,\n"
               "httpProxyUsername, language, directTransfers; signInAtStart, trayIcon and\n"
               "notifications concern the desktop program only.\n");
}

bool ParseCliOptions(const std::vector<wxString>& args, CliOptions& options, wxString& error)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const wxString& arg = args[i];
        // Returning here skips the remaining arguments and the account check, so "--help --bogus"
        // succeeds.
        if (arg == wxT("--help") || arg == wxT("-h")) {
            options.help = true;
            return true;
        }
        if (arg == wxT("--version")) {
            options.version = true;
            return true;
        }
        // Only the bare form is a flag: "--reconnect=x" splits to the name "--reconnect", which is
        // not in the valued list and fails as an unknown argument.
        if (arg == wxT("--reconnect")) {
            options.reconnect = true;
            continue;
        }
        wxString name = arg;
        wxString value;
        bool hasValue = false;
        // Only the first '=' splits, so "--set=server=host" gives the name "--set" and the value
        // "server=host", which the --set branch splits again.
        if (arg.StartsWith(wxT("--")) && arg.find('=') != wxString::npos) {
            name = arg.BeforeFirst('=');
            value = arg.AfterFirst('=');
            hasValue = true;
        }
        const bool known = name == wxT("--account") || name == wxT("--status") || name == wxT("--data-dir") ||
                           name == wxT("--set") || name == wxT("--password-file");
        if (!known) {
            error = wxT("unknown argument: ") + arg;
            return false;
        }
        // Without '=', the next argument is taken as the value whatever it holds, so "--account
        // --status" sets the account to "--status".
        if (!hasValue) {
            if (i + 1 >= args.size()) {
                error = name + wxT(" needs a value");
                return false;
            }
            value = args[++i];
        }
        if (name == wxT("--account")) {
            options.account = value;
        } else if (name == wxT("--status")) {
            options.status = value;
        } else if (name == wxT("--data-dir")) {
            options.dataDir = value;
        } else if (name == wxT("--password-file")) {
            options.passwordFile = value;
        } else {
            // The key must be nonempty but the value may be empty: "server=" stores ("server",
            // ""). Repeated keys are all kept, in the order given.
            const size_t equals = value.find('=');
            if (equals == wxString::npos || equals == 0) {
                error = wxT("--set needs KEY=VALUE: ") + value;
                return false;
            }
            options.settings.emplace_back(value.substr(0, equals), value.substr(equals + 1));
        }
    }
    if (options.account.empty()) {
        error = wxT("--account is required");
        return false;
    }
    if (options.account.find_first_of(wxT(" \t\r\n")) != wxString::npos) {
        error = wxT("the account address cannot hold blanks");
        return false;
    }
    // A negative index is taken as an unknown code; the check also covers the default when
    // --status was not given.
    if (PresenceStatus::IndexOfCode(options.status) < 0) {
        error = wxT("unknown status: ") + options.status;
        return false;
    }
    return true;
}

wxString CliVersionText()
{
    return wxT("wrenlix-cli " WRENLIX_VERSION);
}
