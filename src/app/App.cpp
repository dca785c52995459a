#include "app/App.h"

#include "app/CommandLine.h"
#include "app/InstanceChannel.h"
#include "app/ResourceFolders.h"

#include "engine/PresenceStatus.h"
#include "keyring/KeyringStore.h"
#include "resources/EmoticonPictures.h"
#include "resources/PresenceIcons.h"
#include "settings/AccountSettings.h"
#include "settings/DataPaths.h"
#include "settings/FolderLock.h"
#include "settings/GlobalSettings.h"
#include "ui/mainwindow/MainFrame.h"
#include "ui/pictures/PictureImages.h"
#include "util/Warnings.h"

#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/translation.h>
#include <wx/utils.h>

#include <libintl.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <vector>

namespace {

const char* const kCatalogName = "wrn";
const char* const kToolkitCatalogName = "wxstd-3.2";

// The stored codes are the toolkit's language numbers of old; today's
// toolkit numbers its languages differently.
wxLanguage ToolkitLanguage(int storedLanguage)
{
    if (storedLanguage == GlobalSettings::LanguageChineseSimplified)
        return wxLANGUAGE_CHINESE_SIMPLIFIED;
    return wxLANGUAGE_ENGLISH;
}

// The desktop toolkit's own texts (its stock buttons, file and font
// choosers, About) come from its catalog, chosen by the C library's
// message locale and the LANGUAGE list, also where the system has no
// locale of that language. Both are process-wide and read by every thread
// (name lookups, error texts, the transfer library's proxy variables), so
// they are set once, at start-up, before any thread of ours runs; a later
// switch of the interface language leaves them alone.
void ToolkitFollows(wxLanguage language)
{
    const bool chinese = language == wxLANGUAGE_CHINESE_SIMPLIFIED;
    setenv("LANGUAGE", chinese ? "zh_CN" : "en", 1);
    // In the plain C locale the list is not read.
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    if (chinese && messages && (std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0))
        std::setlocale(LC_MESSAGES, "C.UTF-8");
}

// Exit status for a wrong command line (as wrenlix-cli).
constexpr int kExitUsage = 2;
// Exit status when another program holds the data folder and does not
// answer (as wrenlix-cli).
constexpr int kExitInUse = 2;

void PrintTo(FILE* stream, const wxString& text)
{
    std::fputs(text.utf8_str(), stream);
    std::fflush(stream);
}

// "window: shown" (or "hidden") and the menu titles, one per line, in the
// interface language.
wxString StartupReport(MainFrame* frame)
{
    wxString report = wxT("window: ");
    report << (frame && frame->IsShown() ? wxT("shown") : wxT("hidden")) << wxT("\n");
    if (wxMenuBar* menus = frame ? frame->GetMenuBar() : nullptr) {
        for (size_t i = 0; i < menus->GetMenuCount(); ++i)
            report << wxT("menu: ") << menus->GetMenuLabelText(i) << wxT("\n");
    }
    return report;
}

} // namespace

App::App()
{
    SetAppName("wrenlix");
}

App::~App() = default;

bool App::OnInit()
{
    AccountSettings::SetDefaultFontPointSize(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize());

    std::vector<wxString> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    AppOptions options;
    wxString error;
    if (!ParseAppOptions(args, options, error)) {
        PrintTo(stderr, wxT("wrenlix: ") + error + wxT("\n") + AppUsage());
        m_earlyExitStatus = kExitUsage;
        return true;
    }
    if (options.version) {
        PrintTo(stdout, AppVersionText() + wxT("\n"));
        m_earlyExitStatus = 0;
        return true;
    }
    if (!options.dataDir.empty())
        DataPaths::SetDataFolderOverride(options.dataDir);
    if (options.help) {
        // In the stored language, without creating anything on disk.
        SetLanguage(GlobalSettings::ReadStoredLanguage(DataPaths::GetGlobalSettingsFile()));
        PrintTo(stdout, AppUsage());
        m_earlyExitStatus = 0;
        return true;
    }

    DataPaths::PrepareDataFolder();
    // One program per data folder: a second start brings the running one
    // to the front and ends, before it reads or writes anything there.
    const wxString dataFolder = DataPaths::GetDataFolder();
    m_folderLock = std::make_unique<FolderLock>(dataFolder, FolderLock::Mode::Exclusive);
    if (!m_folderLock->IsHeld()) {
        m_folderLock.reset();
        if (AskRunningInstanceToRaise(dataFolder)) {
            m_earlyExitStatus = 0;
            return true;
        }
        // Held by wrenlix-cli (or a program that does not answer).
        const wxString text =
            wxString::Format(_("Another Wrenlix program is using the data folder %s. Quit it and start Wrenlix again."),
                             dataFolder);
        PrintTo(stderr, wxT("wrenlix: ") + text + wxT("\n"));
        wxMessageBox(text, wxT("Wrenlix"), wxOK | wxICON_ERROR, nullptr);
        m_earlyExitStatus = kExitInUse;
        return true;
    }
    m_settings = std::make_unique<GlobalSettings>(DataPaths::GetGlobalSettingsFile());
    GlobalSettings::SetCurrent(m_settings.get());
    for (const auto& [key, value] : options.settings)
        m_settings->ApplyOverride(key, value);

    int language = m_settings->GetLanguage();
    if (language == -1) {
        language = GlobalSettings::LanguageEnglish;
        m_settings->SetLanguage(language);
    }
    // The C library's locale and the environment, while this is the only
    // thread: nothing changes them afterwards.
    StartInLanguage(language);
    SetLanguage(language);

    m_instance = std::make_unique<InstanceServer>(dataFolder, [this] {
        if (MainFrame* frame = GetMainFrame())
            frame->ShowFromTray();
    });
    // Remembered passwords and the proxy password live in the desktop's
    // keyring where one answers.
    m_secrets = std::make_unique<KeyringStore>();
    m_settings->UseSecretStore(m_secrets.get());

    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
        wxImage::AddHandler(new wxJPEGHandler);

    PresenceStatus::TranslateNames();
    m_presenceIcons.reset(CreatePresenceImageList());

    auto* frame = new MainFrame("Wrenlix", wxDefaultPosition, wxDefaultSize);
    m_mainFrame = frame;
    SetTopWindow(frame);
    frame->RestorePlacement();
    frame->Show();
    frame->SignInAtStart();
    // Installation checks start the program with WRENLIX_REPORT_STARTUP
    // set: once the window is up it reports what it shows and ends.
    if (wxGetEnv(wxT("WRENLIX_REPORT_STARTUP"), nullptr))
        CallAfter([this] {
            PrintTo(stdout, StartupReport(GetMainFrame()));
            ExitMainLoop();
        });
    return true;
}

int App::OnRun()
{
    if (m_earlyExitStatus >= 0)
        return m_earlyExitStatus;
    return wxApp::OnRun();
}

int App::OnExit()
{
    // The picture decoder's worker and every shared bitmap, before the
    // toolkit goes.
    PictureImages::Get().Shutdown();
    ReleaseEmoticonBitmaps();
    m_presenceIcons.reset();
    wxTranslations::Set(nullptr);
    m_locale.reset();
    m_settings.reset();
    m_secrets.reset();
    m_instance.reset();
    m_folderLock.reset();
    return wxApp::OnExit();
}

void App::StartInLanguage(int language)
{
    m_locale = std::make_unique<wxLocale>();
    {
        // A system without this language's C library locale still gets the
        // program's own translations; the toolkit's complaint about the
        // locale is of no use to the user.
        wxLogNull quiet;
        m_locale->Init(ToolkitLanguage(language), 0);
    }
    ToolkitFollows(ToolkitLanguage(language));
    m_startLanguage = language;
}

void App::SetLanguage(int language)
{
    // Only the program's translations change: a new set of catalogs takes
    // over (and the toolkit drops the one before).
    auto* translations = new wxTranslations;
    translations->SetLanguage(ToolkitLanguage(language));
    for (const wxString& prefix : CatalogLookupPrefixes())
        wxFileTranslationsLoader::AddCatalogLookupPathPrefix(prefix);
    translations->AddCatalog(kCatalogName);
    // The toolkit's own texts (its stock labels, generic dialogs), under
    // the name Debian gives its catalog.
    translations->AddCatalog(kToolkitCatalogName);
    wxTranslations::Set(translations);
    m_language = language;
    if (m_settings)
        m_settings->SetLanguage(language);
}

bool App::ToolkitSpeaksLanguage() const
{
    // GTK's texts come from its own catalog in the C library's locale; a
    // text of its About dialog tells whether that catalog is in use.
    const char* const close = "_Close";
    const bool translated = std::strcmp(dgettext("gtk30", close), close) != 0;
    return ToolkitLanguage(m_language) == wxLANGUAGE_ENGLISH ? !translated : translated;
}

void App::ReportWarning(const wxString& text)
{
    ::ReportWarning(text);
}

void App::RequestAttention()
{
    // The toolkit's request runs the event loop briefly; before the main
    // loop exists (during start-up) there is nothing to flash yet.
    MainFrame* frame = GetMainFrame();
    if (frame && GetMainLoop())
        frame->RequestAttention();
}
