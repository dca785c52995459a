// Start-up of the desktop program: data folder, stored language, catalog
// lookup from any working directory, the main window. Each scenario starts
// the real App in a child process (see GuiTestSupport.h); the parent
// prepares the folders and checks what the child left on disk.
#include "app/App.h"
#include "GuiTestSupport.h"
#include "engine/PresenceStatus.h"
#include "resources/EmoticonPictures.h"
#include "settings/GlobalSettings.h"
#include "support/SilentSocket.h"
#include "ui/mainwindow/MainFrame.h"
#include "ui/pictures/PictureImages.h"
#include "util/Warnings.h"

#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/timer.h>

#include <cstdlib>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

const char* const kEnglishNames[] = {"Online", "Busy", "Idle", "Be right back", "Away", "On the phone", "Out to lunch", "Hidden"};
const char* const kChineseNames[] = {"\xe5\x9c\xa8\xe7\xba\xbf", "\xe5\xbf\x99\xe7\xa2\x8c", "\xe7\xa9\xba\xe9\x97\xb2",
                                     "\xe9\xa9\xac\xe4\xb8\x8a\xe5\x9b\x9e\xe6\x9d\xa5", "\xe7\xa6\xbb\xe5\xbc\x80",
                                     "\xe6\x8e\xa5\xe5\x90\xac\xe7\x94\xb5\xe8\xaf\x9d",
                                     "\xe5\xa4\x96\xe5\x87\xba\xe5\xb0\xb1\xe9\xa4\x90", "\xe9\x9a\x90\xe8\xba\xab"};

void ExpectPresenceNames(const char* const* names)
{
    for (int i = 0; i < PresenceStatus::Count; ++i)
        EXPECT_EQ(PresenceStatus::GetDisplayNameAt(i), wxString::FromUTF8(names[i])) << PresenceStatus::GetCode(i);
}

bool CopyFile(const wxString& from, const wxString& to)
{
    return wxFileName::Mkdir(wxFileName(to).GetPath(), 0700, wxPATH_MKDIR_FULL) && wxCopyFile(from, to) &&
           ::chmod(to.utf8_str(), 0700) == 0;
}

// A scratch layout for one start-up: a home, a data home, and a working
// directory with nothing in it.
class StartupFolders
{
public:
    StartupFolders()
    {
        std::string pattern = (wxFileName::GetTempDir() + "/wrenlix-start-XXXXXX").ToStdString();
        if (::mkdtemp(pattern.data()))
            root = pattern;
        wxFileName::Mkdir(Path("home"), 0700);
        wxFileName::Mkdir(Path("elsewhere"), 0700);
    }
    ~StartupFolders()
    {
        if (!root.empty())
            wxFileName::Rmdir(root, wxPATH_RMDIR_RECURSIVE);
    }
    wxString Path(const wxString& below) const { return wxString(root) + "/" + below; }
    wxString DataFolder() const { return Path("data/wrenlix"); }

    guitest::ChildRun Run() const
    {
        guitest::ChildRun run;
        run.workingDirectory = Path("elsewhere").ToStdString();
        run.env["HOME"] = Path("home").ToStdString();
        run.env["XDG_DATA_HOME"] = Path("data").ToStdString();
        return run;
    }

    // A run of a copy of this executable that has no catalogs beside it.
    bool CopyOfProgram(guitest::ChildRun& run) const
    {
        run = Run();
        run.executable = Path("bin/test_gui").ToStdString();
        return CopyFile(guitest::SelfExecutable(), run.executable);
    }

    void StoreLanguage(int language) const
    {
        wxFileName::Mkdir(DataFolder(), 0700, wxPATH_MKDIR_FULL);
        GlobalSettings(DataFolder() + "/globals").SetLanguage(language);
    }

    std::string root;
};

int StoredLanguage(const StartupFolders& folders)
{
    return GlobalSettings(folders.DataFolder() + "/globals").GetLanguage();
}

} // namespace

// ---- the child side: start the program's App and check it in-process ----

// Disabled in ordinary runs: RunChild runs it in a child process.
TEST(AppStartupChild, DISABLED_Run)
{
    const std::string scenario = guitest::ChildScenario();
    if (scenario.empty())
        GTEST_SKIP() << "runs only as a child of the start-up tests";

    App& app = wxGetApp();
    ASSERT_TRUE(app.CallOnInit());
    guitest::PumpEvents(200);

    MainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetTitle(), "Wrenlix");
    EXPECT_TRUE(frame->IsShown());
    // The first start opens at the default size, centred on the screen
    // (bare Xvfb has no window manager to move the frame or add
    // decorations).
    const wxRect screen = wxDisplay(0u).GetClientArea();
    EXPECT_EQ(frame->GetSize(), wxSize(800, 600));
    EXPECT_EQ(frame->GetPosition(), wxPoint(screen.x + (screen.width - 800) / 2, screen.y + (screen.height - 600) / 2));
    EXPECT_EQ(app.GetTopWindow(), frame);

    wxImageList* icons = app.GetPresenceImageList();
    ASSERT_NE(icons, nullptr);
    EXPECT_EQ(icons->GetImageCount(), PresenceStatus::IconCount);
    int width = 0, height = 0;
    icons->GetSize(0, width, height);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 16);
    EXPECT_EQ(GlobalSettings::Get(), app.GetGlobalSettings());

    if (scenario == "english") {
        ExpectPresenceNames(kEnglishNames);
        EXPECT_EQ(PresenceStatus::GetDisplayName(""), "Offline");

        // A language change takes effect once the names are re-translated.
        app.SetLanguage(GlobalSettings::LanguageChineseSimplified);
        PresenceStatus::TranslateNames();
        ExpectPresenceNames(kChineseNames);
        EXPECT_EQ(GlobalSettings::Get()->GetLanguage(), 44);
        app.SetLanguage(GlobalSettings::LanguageEnglish);
        PresenceStatus::TranslateNames();
        ExpectPresenceNames(kEnglishNames);
        EXPECT_EQ(GlobalSettings::Get()->GetLanguage(), 56);
    } else if (scenario == "chinese") {
        ExpectPresenceNames(kChineseNames);
        EXPECT_EQ(PresenceStatus::GetDisplayName("OFF"), wxString::FromUTF8("\xe8\x84\xb1\xe6\x9c\xba"));
    } else {
        ADD_FAILURE() << "unknown scenario " << scenario;
    }

    // As in the program: the main loop runs until the main frame is gone.
    bool timedOut = false;
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        timedOut = true;
        app.ExitMainLoop();
    });
    guard.StartOnce(20000);
    app.CallAfter([&app] {
        app.RequestAttention();
        app.GetMainFrame()->Destroy();
    });
    app.OnRun();
    guard.Stop();
    EXPECT_FALSE(timedOut) << "destroying the main frame did not end the main loop";
    EXPECT_EQ(app.GetMainFrame(), nullptr);
    // The shared bitmaps go with the program, before the toolkit's own
    // clean-up.
    ASSERT_TRUE(GetEmoticonBitmap("smile", 24).IsOk());
    ASSERT_TRUE(PictureImages::Get().Default(48).IsOk());
    ASSERT_GT(CountEmoticonBitmaps(), 0u);
    ASSERT_GT(PictureImages::Get().Count(), 0u);
    app.OnExit();
    EXPECT_EQ(CountEmoticonBitmaps(), 0u);
    EXPECT_EQ(PictureImages::Get().Count(), 0u);
    guitest::MarkChildFinished();
}

// ---- the parent side ----

TEST(AppStartup, FirstRunIsEnglishWithThePrivateDataFolderAndTheWindowCentred)
{
    WRENLIX_REQUIRE_DISPLAY();
    StartupFolders folders;
    ASSERT_EQ(guitest::RunChild("AppStartupChild.DISABLED_Run", "english", folders.Run()), 0);

    // First run stores English; the last change in the child was back to 56.
    EXPECT_EQ(StoredLanguage(folders), 56);
    struct stat info {};
    ASSERT_EQ(::stat(folders.DataFolder().utf8_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// A keyring that never answers holds up neither the window nor the end of
// the program: the whole start, a language change and the end run as
// without one.
TEST(AppStartup, TheWindowOpensAndClosesWhileTheKeyringNeverAnswers)
{
    WRENLIX_REQUIRE_DISPLAY();
    StartupFolders folders;
    const wxString socket = folders.Path("silent-bus");
    SilentSocket silent(socket);
    ASSERT_TRUE(silent.Listening());
    guitest::ChildRun run = folders.Run();
    run.env["DBUS_SESSION_BUS_ADDRESS"] = ("unix:path=" + socket).ToStdString();
    // The toolkit's accessibility bridge would wait for that bus on its
    // own, before the program's first line runs.
    run.env["NO_AT_BRIDGE"] = "1";
    ASSERT_EQ(guitest::RunChild("AppStartupChild.DISABLED_Run", "english", run), 0);
}

TEST(AppStartup, StoredChineseAppliesFromAnotherWorkingDirectory)
{
    WRENLIX_REQUIRE_DISPLAY();
    StartupFolders folders;
    folders.StoreLanguage(44);
    // The catalogs are found next to the executable; the working directory
    // has none.
    ASSERT_EQ(guitest::RunChild("AppStartupChild.DISABLED_Run", "chinese", folders.Run()), 0);
    EXPECT_EQ(StoredLanguage(folders), 44);
}

TEST(AppStartup, CatalogsAreAlsoFoundBelowTheWorkingDirectory)
{
    WRENLIX_REQUIRE_DISPLAY();
    StartupFolders folders;
    folders.StoreLanguage(44);
    // A copy of the program with no catalogs beside it, started where "./resource/lang" holds them.
    guitest::ChildRun run;
    ASSERT_TRUE(folders.CopyOfProgram(run));
    ASSERT_TRUE(CopyFile(WRENLIX_BINARY_DIR "/resource/lang/zh_CN/wrn.mo",
                         folders.Path("elsewhere/resource/lang/zh_CN/wrn.mo")));
    ASSERT_EQ(guitest::RunChild("AppStartupChild.DISABLED_Run", "chinese", run), 0);
}

TEST(AppStartup, WithoutCatalogsTheInterfaceStaysEnglishAndTheLanguageStaysStored)
{
    WRENLIX_REQUIRE_DISPLAY();
    StartupFolders folders;
    folders.StoreLanguage(44);
    guitest::ChildRun run;
    ASSERT_TRUE(folders.CopyOfProgram(run));
    // The "english" scenario switches to 44 and back; without catalogs the
    // Chinese check inside it must fail, so use a scenario of its own.
    ASSERT_EQ(guitest::RunChild("AppStartupChild.DISABLED_NoCatalog", "no-catalog", run), 0);
    EXPECT_EQ(StoredLanguage(folders), 44);
}

TEST(AppStartupChild, DISABLED_NoCatalog)
{
    if (guitest::ChildScenario() != "no-catalog")
        GTEST_SKIP() << "runs only as a child of the start-up tests";
    App& app = wxGetApp();
    ASSERT_TRUE(app.CallOnInit());
    ExpectPresenceNames(kEnglishNames);
    EXPECT_EQ(app.GetGlobalSettings()->GetLanguage(), 44);
    app.GetMainFrame()->Destroy();
    guitest::PumpEvents(50);
    app.OnExit();
    guitest::MarkChildFinished();
}

namespace {

// Collects what reaches the log, with its level.
class CapturingLog : public wxLog
{
public:
    std::vector<std::pair<wxLogLevel, wxString>> records;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override
    {
        records.emplace_back(level, message);
    }
};

} // namespace

TEST(AppWarnings, ReachTheLogAsWarningsFromAnyThread)
{
    WRENLIX_REQUIRE_DISPLAY();
    auto* capture = new CapturingLog;
    wxLog* previous = wxLog::SetActiveTarget(capture);

    App::ReportWarning("A connection thread could not be started.");
    std::thread worker([] { ReportWarning("100% failed"); });
    worker.join();
    // Messages from other threads are delivered on the main thread.
    wxLog::FlushActive();

    wxLog::SetActiveTarget(previous);
    ASSERT_EQ(capture->records.size(), 2u);
    EXPECT_EQ(capture->records[0].first, wxLOG_Warning);
    EXPECT_EQ(capture->records[0].second, "A connection thread could not be started.");
    EXPECT_EQ(capture->records[1].first, wxLOG_Warning);
    EXPECT_EQ(capture->records[1].second, "100% failed");
    delete capture;
}
