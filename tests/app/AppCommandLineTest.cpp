// The desktop program's command line: the data folder and settings as for
// the command-line client.
#include "app/CommandLine.h"
#include "settings/GlobalSettings.h"

#include <gtest/gtest.h>
#include <wx/filename.h>

#include <vector>

TEST(AppCommandLine, DataFolderAndSettingsAsForTheCommandLineClient)
{
    // One row per command line: whether parsing succeeds, then the expected data folder, the
    // number of --set overrides, and the help and version flags.
    struct Case
    {
        std::vector<wxString> args;
        bool ok;
        wxString dataDir;
        size_t settings;
        bool help, version;
    };
    // Both the two-word and the '=' forms of --data-dir and --set are covered. A --set without '='
    // or with an empty key, an unknown option, and a --data-dir with no value must all fail.
    const std::vector<Case> cases = {
        {{}, true, "", 0, false, false},
        {{"--data-dir", "/tmp/d", "--set", "server=127.0.0.1:1", "--set=passportUrl=https://x/y"},
         true, "/tmp/d", 2, false, false},
        {{"--data-dir=/tmp/e"}, true, "/tmp/e", 0, false, false},
        {{"--help"}, true, "", 0, true, false},
        {{"--version"}, true, "", 0, false, true},
        {{"--set", "novalue"}, false, "", 0, false, false},
        {{"--set", "=x"}, false, "", 0, false, false},
        {{"--unknown"}, false, "", 0, false, false},
        {{"--data-dir"}, false, "", 0, false, false},
    };
    for (const Case& c : cases) {
        // Rows are labelled by their first argument only, so the label alone may not tell two
        // --set or two --data-dir rows apart.
        SCOPED_TRACE(c.args.empty() ? wxString("(none)").ToStdString() : c.args[0].ToStdString());
        AppOptions options;
        wxString error;
        ASSERT_EQ(ParseAppOptions(c.args, options, error), c.ok) << error;
        // For a rejected line, only a non-empty error is required; the other fields are not
        // compared.
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(options.dataDir, c.dataDir);
        EXPECT_EQ(options.settings.size(), c.settings);
        EXPECT_EQ(options.help, c.help);
        EXPECT_EQ(options.version, c.version);
    }

    // Values keep their '=' and are written as given; the proxy password
    // holds for the run and is written nowhere.
    AppOptions options;
    wxString error;
    ASSERT_TRUE(ParseAppOptions({"--set", "passportUrl=https://h/p?a=b", "--set", "httpProxyPassword=s3cret"},
                                options, error));
    const wxString file = wxFileName::CreateTempFileName("wrenlix-globals");
    {
        // The inner block ends the settings object before its temporary file is removed.
        GlobalSettings settings(file);
        for (const auto& [key, value] : options.settings)
            settings.ApplyOverride(key, value);
        EXPECT_EQ(settings.GetPassportUrl(), "https://h/p?a=b");
        EXPECT_EQ(settings.GetHttpProxyPassword(), "s3cret");
        // The password comes back through its getter but not as a stored string under its key.
        EXPECT_EQ(settings.ReadString(GlobalSettings::KeyHttpProxyPassword), "");
    }
    wxRemoveFile(file);
}

// --help names the settings --set takes, the desktop-only ones included.
TEST(AppCommandLine, HelpNamesTheSettingsKeys)
{
    const wxString help = AppUsage();
    // Each key must appear followed by '=' in the usage text, in the key=value form that --set
    // expects.
    for (const char* key : {GlobalSettings::KeyServer, GlobalSettings::KeyPassportUrl, GlobalSettings::KeyPassportCaFile,
                            GlobalSettings::KeyConnection, GlobalSettings::KeyLanguage,
                            GlobalSettings::KeySignInAtStart, GlobalSettings::KeyTrayIcon,
                            GlobalSettings::KeyDirectTransfers, GlobalSettings::KeyNotifications})
        EXPECT_TRUE(help.Contains(wxString(key) + "=")) << key;
    EXPECT_TRUE(help.Contains("--set")) << help;
}
