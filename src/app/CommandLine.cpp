/*
 * Turns the desktop program's command line into AppOptions, and answers the requests that need no
 * window. AnswerWithoutDisplay parses with ParseAppOptions, then prints the version, the usage or
 * a parse error and returns an exit status, or returns -1 so the toolkit starts. Describe fills a
 * fresh wxCmdLineParser for each parse and for each usage text, so both list the same options. For
 * --help, a console-only wxWidgets start loads the stored language's catalog before the usage text
 * is built, so that text comes out translated.
 */
#include "app/CommandLine.h"

#include "app/ResourceFolders.h"

#include "util/Version.h"
#include "settings/DataPaths.h"
#include "settings/GlobalSettings.h"

#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/init.h>
#include <wx/intl.h>
#include <wx/msgout.h>
#include <wx/translation.h>

#include <cstdio>

#include <string>

namespace {

void Describe(wxCmdLineParser& parser)
{
    // Only '-' starts an option, so long options are written as --name.
    parser.SetSwitchChars(wxT("-"));
    parser.AddLongSwitch(wxT("help"), _("show this help and exit"), wxCMD_LINE_PARAM_OPTIONAL);
    parser.AddLongSwitch(wxT("version"), _("show the version and exit"), wxCMD_LINE_PARAM_OPTIONAL);
    parser.AddLongOption(wxT("data-dir"), _("keep settings and account data in DIR"), wxCMD_LINE_VAL_STRING,
                         wxCMD_LINE_PARAM_OPTIONAL);
    // MULTIPLE lets --set repeat; each occurrence is kept and read back in order by
    // ParseAppOptions.
    parser.AddLongOption(wxT("set"), _("write the program-wide setting KEY=VALUE before starting"),
                         wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL | wxCMD_LINE_PARAM_MULTIPLE);
}

} // namespace

bool ParseAppOptions(const std::vector<wxString>& args, AppOptions& options, wxString& error)
{
    // The parser skips argv[0], so a program name goes first; `words` owns the characters that
    // argv points into and is not changed afterwards, which keeps those pointers valid.
    std::vector<std::wstring> words{L"wrenlix"};
    for (const wxString& arg : args)
        words.push_back(arg.ToStdWstring());
    std::vector<wchar_t*> argv;
    for (std::wstring& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    wxCmdLineParser parser(static_cast<int>(words.size()), argv.data());
    Describe(parser);
    wxString errors;
    {
        // The parser reports its complaints through the message output;
        // they are returned to the caller instead.
        class Capture : public wxMessageOutput
        {
        public:
            explicit Capture(wxString& text) : m_text(text) {}
            void Output(const wxString& text) override { m_text << text; }

        private:
            wxString& m_text;
        } capture(errors);
        // The parser's complaints go into `errors` for the parse only, and the previous output is
        // put back before any return.
        wxMessageOutput* previous = wxMessageOutput::Set(&capture);
        // With false, the parser does not print the usage itself on an error; the caller adds it.
        const int result = parser.Parse(false);
        wxMessageOutput::Set(previous);
        if (result != 0) {
            // The captured text comes back trimmed, and an empty capture still yields a message.
            error = errors.Strip(wxString::both);
            if (error.empty())
                error = _("invalid arguments");
            return false;
        }
    }
    options.help = parser.FoundSwitch(wxT("help")) == wxCMD_SWITCH_ON;
    options.version = parser.FoundSwitch(wxT("version")) == wxCMD_SWITCH_ON;
    // Left unchanged (empty by default) when --data-dir is absent.
    parser.Found(wxT("data-dir"), &options.dataDir);
    // GetArguments keeps command-line order, so the --set pairs are kept in the order typed.
    for (const wxCmdLineArg& arg : parser.GetArguments()) {
        if (arg.GetKind() != wxCMD_LINE_OPTION || arg.GetLongName() != wxT("set"))
            continue;
        const wxString value = arg.GetStrVal();
        // Split at the first '=': "a=b=c" gives key "a" and value "b=c", "k=" gives an empty
        // value, and "=v" or "kv" is refused.
        const size_t equals = value.find('=');
        if (equals == wxString::npos || equals == 0) {
            error = wxString::Format(_("--set needs KEY=VALUE: %s"), value);
            return false;
        }
        options.settings.emplace_back(value.substr(0, equals), value.substr(equals + 1));
    }
    return true;
}

wxString AppUsage()
{
    wchar_t program[] = L"wrenlix";
    wchar_t* argv[] = {program, nullptr};
    wxCmdLineParser parser(1, argv);
    Describe(parser);
    parser.SetLogo(_("Wrenlix, an MSN Messenger client."));
    return parser.GetUsageString() + wxT("\n") + AppSettingsHelp();
}

wxString AppSettingsHelp()
{
    struct Key
    {
        const wchar_t* setting;
        wxString meaning;
    };
    const Key keys[] = {
        {L"server=HOST[:PORT]", _("the notification server")},
        {L"passportUrl=URL", _("the Passport login address (https only)")},
        {L"passportCaFile=FILE", _("certificate authorities trusted for the Passport server")},
        {L"connection=0|1|2", _("direct, through the HTTP gateway, or through the gateway and a proxy")},
        {L"gatewayServer=HOST[:PORT]", _("the HTTP gateway")},
        {L"httpProxyAddress=HOST  httpProxyPort=PORT  httpProxyUsername=NAME", _("the HTTP proxy")},
        {L"language=56|44", _("English or Simplified Chinese")},
        {L"signInAtStart=ADDRESS", _("sign this account in at start (its password remembered in the keyring)")},
        {L"trayIcon=0|1", _("0: no tray icon, and the close box quits")},
        {L"directTransfers=0|1", _("0: files always go through the server")},
        {L"notifications=0|1", _("0: no desktop notification when a message arrives")},
    };
    wxString text = _("Program-wide settings for --set KEY=VALUE (the README describes every key):");
    for (const Key& key : keys)
        text << wxT("\n  ") << key.setting << wxT("\n      ") << key.meaning;
    return text + wxT("\n");
}

wxString AppVersionText()
{
    return wxString(wxT("wrenlix ")) + wxT(WRENLIX_VERSION);
}

namespace {

wxString ArgumentText(const char* arg)
{
    wxString text = wxString::FromUTF8(arg);
    // An argument that is not valid UTF-8 decodes to empty, so it is read in the locale's encoding
    // instead; only a truly empty argument stays empty.
    return text.empty() && *arg ? wxString(arg, wxConvLibc) : text;
}

void Print(FILE* stream, const wxString& text)
{
    // Written as UTF-8 and flushed at once, so the text is out before the process returns its
    // status.
    std::fputs(text.utf8_str(), stream);
    std::fflush(stream);
}

// The program's catalog in the stored language, for the help text.
void LoadStoredLanguage()
{
    const int language = GlobalSettings::ReadStoredLanguage(DataPaths::GetGlobalSettingsFile());
    // Only Simplified Chinese loads a catalog; every other stored value keeps the untranslated
    // strings.
    if (language != GlobalSettings::LanguageChineseSimplified)
        return;
    // wxTranslations::Set takes ownership of the object, and the lookup prefixes must be added
    // before AddCatalog searches them.
    auto* translations = new wxTranslations;
    wxTranslations::Set(translations);
    translations->SetLanguage(wxT("zh_CN"));
    for (const wxString& prefix : CatalogLookupPrefixes())
        wxFileTranslationsLoader::AddCatalogLookupPathPrefix(prefix);
    translations->AddCatalog(wxT("wrn"));
}

} // namespace

int AnswerWithoutDisplay(int argc, char** argv)
{
    // Status for a wrong command line, as wrenlix-cli.
    constexpr int kExitUsage = 2;
    std::vector<wxString> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(ArgumentText(argv[i]));
    AppOptions options;
    wxString error;
    if (!ParseAppOptions(args, options, error)) {
        Print(stderr, wxT("wrenlix: ") + error + wxT("\n") + AppUsage());
        return kExitUsage;
    }
    // --version is checked before --help, so when both are given only the version is printed.
    if (options.version) {
        Print(stdout, AppVersionText() + wxT("\n"));
        return 0;
    }
    if (options.help) {
        // A console application is enough for the translations; the
        // desktop application would need a display.
        wxApp::SetInitializerFunction(nullptr);
        wxInitializer console(argc, argv);
        if (console.IsOk()) {
            // The override comes before the settings file is read, so --data-dir decides whose
            // stored language is used.
            DataPaths::SetDataFolderOverride(options.dataDir);
            LoadStoredLanguage();
        }
        Print(stdout, AppUsage());
        return 0;
    }
    return -1;
}
