// What only a real window manager shows, with real key presses (the X
// server's test extension) against the local test server. These tests run
// under openbox on a display of their own (tools/run-under-openbox.sh, the
// ctest entry gui_window_manager); a bare X server hands out the keyboard
// and places windows differently.
//  - A file offer arriving while the user types shows the transfer window
//    without taking the keyboard: the whole line, Enter included, reaches
//    the contact; so does the "added you" window. The transfer window asked
//    for from the menu does take the keyboard.
//  - Nudges from several conversations, overlapping: the window ends where
//    it stood.
//  - 1,200 people waiting for an answer and one more adding the user
//    while signed in: one "added you" window, its list as long as its
//    presenter allows, no more controls than an empty one, and the keyboard
//    stays in the main window.
//  - Ctrl+Q quits from the main window, the transfer window and a modal
//    dialog (closed first), asking first while a transfer runs.
//  - The main window opens where it was left (the program's first window
//    too, which the window manager would otherwise place itself), and
//    maximised when it was.
#include "ConversationSupport.h"
#include "MainWindowSupport.h"

#include "app/App.h"
#include "app/GuiTestSupport.h"
#include "engine/MsnMessenger.h"
#include "engine/MsnSession.h"
#include "engine/MsnSessionList.h"
#include "settings/GlobalSettings.h"
#include "ui/conversations/ConversationLogic.h"
#include "ui/conversations/SessionEditor.h"
#include "ui/conversations/SessionNotebook.h"
#include "ui/conversations/SessionPanel.h"
#include "ui/mainwindow/AddedYouWindow.h"
#include "support/TestServerProcess.h"
#include "ui/mainwindow/MainFrame.h"
#include "ui/mainwindow/MainFrameLogic.h"
#include "ui/mainwindow/MessengerPanel.h"
#include "ui/options/ConfigWindow.h"
#include "ui/transfers/FileTransferWindow.h"

#include <gtest/gtest.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace mainwindowtest;
using namespace conversationtest;

namespace {

// Alice signed in in a window of her own, Bob and Carol online.
class UnderWindowManager : public ConversationSuite
{
protected:
    void SetUpTest() override
    {
        window = std::make_unique<Window>();
        page = SignIn(*window, kAlice);
        ASSERT_TRUE(page);
        bob = std::make_unique<Peer>(Server(), kBob);
        carol = std::make_unique<Peer>(Server(), kCarol);
    }
    void TearDown() override
    {
        bob.reset();
        carol.reset();
        window.reset();
    }

    SessionNotebook& Notebook() const { return *page->GetConversationNotebook(); }

    // Where the window was seen to move (outlives the window).
    std::vector<wxPoint> moves;
    std::unique_ptr<Window> window;
    MessengerPanel* page = nullptr;
    std::unique_ptr<Peer> bob, carol;
};

// Keys as a person types them, into whatever has the keyboard.
void TypeKeys(const wxString& text)
{
    wxUIActionSimulator().Text(text.utf8_str());
}

// A file of a few bytes to offer.
wxString SmallFile(const wxString& name)
{
    const wxString path = wxFileName::GetTempDir() + "/" + name;
    wxFFile file(path, "wb");
    file.Write(wxString("a few bytes"));
    return path;
}

// The window and every control below it.
size_t CountControls(const wxWindow& window)
{
    size_t count = 1;
    for (const wxWindow* child : window.GetChildren())
        count += CountControls(*child);
    return count;
}

// The window that has the keyboard (the top-level window of the focus).
const wxWindow* KeyboardWindow()
{
    wxWindow* focus = wxWindow::FindFocus();
    return focus ? wxGetTopLevelParent(focus) : nullptr;
}

// Ctrl+Q as a person presses it, into whatever has the keyboard.
void PressCtrlQ()
{
    wxUIActionSimulator().Char('q', wxMOD_CONTROL);
}

// The program's questions (message boxes) answered with `answer` and
// remembered; other dialogs show as they are.
struct QuestionAnswers : wxModalDialogHook
{
    explicit QuestionAnswers(int reply) : answer(reply) { Register(); }
    ~QuestionAnswers() override { Unregister(); }
    int Enter(wxDialog* dialog) override
    {
        auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
        if (!box)
            return wxID_NONE;
        asked.push_back(box->GetMessage());
        return answer;
    }
    void Exit(wxDialog*) override {}

    int answer;
    std::vector<wxString> asked;
};

ConfigWindow* OpenOptions()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* options = dynamic_cast<ConfigWindow*>(window))
            return options;
    return nullptr;
}

// Opens the Options dialog from the menu and, once it has the keyboard,
// presses Ctrl+Q in it; returns when the dialog has closed. Empty, or what
// went wrong: the dialog never had the keyboard, or the key left it open
// (it is closed after ten seconds, so the test goes on).
std::string CtrlQInTheOptions(MainFrame& frame)
{
    bool pressed = false;
    bool leftOpen = false;
    wxTimer giveUp;
    giveUp.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (ConfigWindow* options = OpenOptions()) {
            leftOpen = true;
            options->EndModal(wxID_CANCEL);
        }
    });
    frame.CallAfter([&] {
        // In the dialog's own loop.
        if (LoopUntil([] { return OpenOptions() && OpenOptions()->IsActive(); }, 10000)) {
            pressed = true;
            PressCtrlQ();
        }
        giveUp.StartOnce(10000);
    });
    ChooseMenu(frame, MainFrameIds::Get().options);
    giveUp.Stop();
    return !pressed ? "the dialog never had the keyboard" : leftOpen ? "the dialog stayed open" : "";
}

} // namespace

TEST_F(UnderWindowManager, AFileOfferWhileTypingLeavesTheKeysInTheConversation)
{
    SessionNotebook& notebook = Notebook();
    Peer& bob = *this->bob;
    Peer& carol = *this->carol;
    // The window manager has given the main window the keyboard.
    ASSERT_TRUE(LoopUntil([&] { return window->Frame().IsActive(); }));

    bob.Engine().GetSessions().GetOrCreate(kAlice)->SendText("hi Alice");
    ASSERT_TRUE(PumpUntil([&] { return notebook.GetPageCount() == 1; }));
    SessionPanel* bobTab = notebook.GetTab(0);
    ASSERT_TRUE(LoopUntil([&] { return wxWindow::FindFocus() == bobTab->GetEditor(); }));

    // Halfway through a line something arrives that opens a window of its
    // own; the rest of the line and Enter still go to Bob.
    Peer erin(Server(), kErin);
    struct Arrival
    {
        const char* what;
        const char* first;
        const char* rest;
        std::function<void()> arrive;
        std::function<wxTopLevelWindow*()> opened; // the window, once up
    };
    const auto transfers = [&]() -> FileTransferWindow* { return page->GetTransferWindow(); };
    const auto rows = [&](size_t count) {
        return [&, count]() -> wxTopLevelWindow* {
            return transfers() && transfers()->GetRowCount() == count ? transfers() : nullptr;
        };
    };
    const Arrival arrivals[] = {
        {"Bob offers a file: the transfer window comes up", "the first half", " and the rest",
         [&] { bob.Engine().GetSessions().GetOrCreate(kAlice)->SendFile(SmallFile("offer-from-bob.txt")); },
         rows(1)},
        {"Carol offers one in a conversation of its own, the window up", "still typing", " to Bob",
         [&] { carol.Engine().GetSessions().GetOrCreate(kAlice)->SendFile(SmallFile("offer-from-carol.txt")); },
         rows(2)},
        {"Erin adds Alice: the \"added you\" window comes up", "one more", " line",
         [&] { erin.Engine().AddContact(kAlice); },
         [&]() -> wxTopLevelWindow* {
             AddedYouWindow* added = page->GetAddedYouWindow();
             return added && added->IsShown() ? added : nullptr;
         }},
    };
    for (const Arrival& arrival : arrivals) {
        SCOPED_TRACE(arrival.what);
        const size_t sent = bob.texts.size();
        TypeKeys(arrival.first);
        ASSERT_TRUE(LoopUntil([&] { return bobTab->GetEditor()->GetValue() == arrival.first; }))
            << "typed: " << bobTab->GetEditor()->GetValue();
        arrival.arrive();
        wxTopLevelWindow* opened = nullptr;
        ASSERT_TRUE(LoopUntil([&] { return (opened = arrival.opened()) != nullptr; }));
        EXPECT_TRUE(opened->IsShown());
        // Time for the window manager to map it (and hand it the keyboard,
        // if it were asked to).
        RunEventLoop(500);
        TypeKeys(arrival.rest);
        wxUIActionSimulator().Char(WXK_RETURN);
        ASSERT_TRUE(LoopUntil([&] { return bob.texts.size() == sent + 1; }, 10000))
            << "left in the input: " << bobTab->GetEditor()->GetValue();
        EXPECT_EQ(bob.texts.back(), wxString(arrival.first) + arrival.rest);
        EXPECT_TRUE(window->Frame().IsActive());
        EXPECT_FALSE(opened->IsActive());
    }
    // Enter reached no row; Carol's tab opened behind Bob's with the
    // message picture.
    for (size_t i = 0; i < transfers()->GetRowCount(); ++i)
        EXPECT_EQ(transfers()->GetRow(i)->GetState(), transferrow::RowState::Waiting);
    EXPECT_EQ(notebook.GetCurrentTab(), bobTab);
    ASSERT_EQ(notebook.GetPageCount(), 2u);
    EXPECT_EQ(notebook.GetPageImage(1), conversation::ImageOnMessage(false));
    EXPECT_TRUE(carol.texts.empty());

    // Asked for from the menu, the window comes to the front with the
    // keyboard.
    ChooseMenu(window->Frame(), MainFrameIds::Get().transferWindow);
    EXPECT_TRUE(LoopUntil([&] { return transfers()->IsActive(); }, 10000));
}

// Three contacts nudge one after the other, each while the window still
// shakes from the one before: one shake, and the window ends in its place.
TEST_F(UnderWindowManager, OverlappingNudgesLeaveTheWindowInItsPlace)
{
    SessionNotebook& notebook = Notebook();
    Peer dave(Server(), kDave);
    window->Frame().Move(120, 90);
    RunEventLoop(300);
    const wxPoint origin = window->Frame().GetPosition();
    window->Frame().Bind(wxEVT_MOVE, [this](wxMoveEvent& event) {
        event.Skip();
        moves.push_back(event.GetPosition());
    });

    int tabs = 0;
    for (Peer* peer : {bob.get(), carol.get(), &dave}) {
        peer->Engine().GetSessions().GetOrCreate(kAlice)->SendNudge();
        ++tabs;
        ASSERT_TRUE(LoopUntil([&] {
            return notebook.GetPageCount() == static_cast<size_t>(tabs)
                   && Transcript(*notebook.GetTab(static_cast<size_t>(tabs - 1))).Contains("sent you a nudge.");
        }));
        // Into the shake before the next one comes.
        RunEventLoop(60);
    }
    // Long enough for every shake to end.
    RunEventLoop(2000);
    const wxPoint end = window->Frame().GetPosition();
    std::printf("[ figures  ] %zu moves seen, ended %d px across and %d px down from its place\n", moves.size(),
                end.x - origin.x, end.y - origin.y);
    EXPECT_EQ(end, origin);
    EXPECT_LE(moves.size(), std::size(WindowShakePresenter::kOffsets)) << "more than one shake";
}

namespace {

// A main window of its own, started as the program starts it.
MainFrame* StartedFrame()
{
    auto* frame = new MainFrame("Wrenlix", wxDefaultPosition, wxDefaultSize);
    frame->RestorePlacement();
    frame->Show();
    return frame;
}

} // namespace

// The window opens where the user left it, at its size, under a window
// manager too; a maximised window opens maximised; a place off every
// screen comes back onto one.
TEST(UnderWindowManagerPlacement, TheWindowOpensWhereItWasLeft)
{
    if (!uitest::TestEnvironmentReady())
        GTEST_SKIP() << "no DISPLAY";
    MainFrame* frame = StartedFrame();
    ASSERT_TRUE(LoopUntil([&] { return frame->IsShownOnScreen(); }));
    RunEventLoop(300);
    frame->SetSize(330, 210, 720, 520);
    ASSERT_TRUE(LoopUntil([&] { return frame->GetRect() == wxRect(330, 210, 720, 520); }))
        << frame->GetRect().x << "," << frame->GetRect().y << " " << frame->GetRect().width << "x"
        << frame->GetRect().height;
    wxWeakRef<MainFrame> ref(frame);
    frame->Close(true);
    ASSERT_TRUE(LoopUntil([&] { return !ref; }));

    frame = StartedFrame();
    ASSERT_TRUE(LoopUntil([&] { return frame->IsShownOnScreen(); }));
    RunEventLoop(500);
    EXPECT_EQ(frame->GetRect(), wxRect(330, 210, 720, 520))
        << frame->GetRect().x << "," << frame->GetRect().y << " " << frame->GetRect().width << "x"
        << frame->GetRect().height;
    frame->Maximize(true);
    ASSERT_TRUE(LoopUntil([&] { return frame->IsMaximized(); }));
    ref = frame;
    frame->Close(true);
    ASSERT_TRUE(LoopUntil([&] { return !ref; }));

    frame = StartedFrame();
    ASSERT_TRUE(LoopUntil([&] { return frame->IsShownOnScreen(); }));
    EXPECT_TRUE(LoopUntil([&] { return frame->IsMaximized(); }));
    ref = frame;
    frame->Close(true);
    ASSERT_TRUE(LoopUntil([&] { return !ref; }));
}

// The program's own first window, in a process of its own: the window
// manager places a program's first window itself unless told otherwise.
TEST(UnderWindowManagerPlacement, TheProgramsFirstWindowOpensWhereItWasLeft)
{
    if (!guitest::HaveDisplay())
        GTEST_SKIP() << "no DISPLAY";
    const wxString root = wxFileName::CreateTempFileName("wrenlix-place");
    wxRemoveFile(root);
    ASSERT_TRUE(wxFileName::Mkdir(root + "/data/wrenlix", 0700, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(wxFileName::Mkdir(root + "/home", 0700));
    {
        GlobalSettings stored(root + "/data/wrenlix/globals");
        WindowPlacement placement;
        placement.known = true;
        placement.x = 400;
        placement.y = 300;
        placement.width = 700;
        placement.height = 500;
        stored.SetWindowPlacement(placement);
    }
    guitest::ChildRun run;
    run.env["HOME"] = (root + "/home").ToStdString();
    run.env["XDG_DATA_HOME"] = (root + "/data").ToStdString();
    EXPECT_EQ(guitest::RunChild("UnderWindowManagerPlacementChild.DISABLED_Run", "placement", run), 0);
    wxFileName::Rmdir(root, wxPATH_RMDIR_RECURSIVE);
}

TEST(UnderWindowManagerPlacementChild, DISABLED_Run)
{
    if (guitest::ChildScenario() != "placement")
        GTEST_SKIP() << "runs only as a child of the placement test";
    App& app = wxGetApp();
    ASSERT_TRUE(app.CallOnInit());
    MainFrame* frame = app.GetMainFrame();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(LoopUntil([&] { return frame->IsShownOnScreen(); }));
    // Past the moment the window manager places a new window.
    RunEventLoop(2500);
    EXPECT_EQ(frame->GetRect(), wxRect(400, 300, 700, 500))
        << frame->GetRect().x << "," << frame->GetRect().y << " " << frame->GetRect().width << "x"
        << frame->GetRect().height;
    frame->Destroy();
    guitest::PumpEvents(50);
    app.OnExit();
    guitest::MarkChildFinished();
}

// Amy signs in while 1,200 people wait for her answer, and one more adds
// her while she is signed in: one "added you" window, its list as long as
// the presenter's bound and the rest counted below it; the window is made
// of the same controls as an empty one, and the keyboard stays in the
// main window.
TEST_F(UnderWindowManager, ManyPeopleAddingYouMakeOneBoundedWindowThatLeavesTheKeyboard)
{
    constexpr size_t kWaiting = AddedYouPresenter::kMaxWaiting + 200;
    const wxString amy = "amy@example.com";
    std::string people;
    for (size_t i = 0; i < kWaiting; ++i)
        people += wxString::Format(R"(,{"address": "person%zu@example.com", "name": "Person %zu", "lists": 8})", i, i)
                      .ToStdString();
    testsupport::TestServerProcess server(R"({"accounts": [
        {"address": "late@example.com", "password": "secret", "name": "Late"},
        {"address": "amy@example.com", "password": "secret", "name": "Amy", "contacts": [)" + people.substr(1) + R"(]}]})");
    ASSERT_TRUE(server.IsRunning());
    UseServer(server);
    struct Restore
    {
        ~Restore() { UseServer(ServerSuite::Server()); }
    } const restore; // runs once the window (and its engine) went
    Window amysWindow;
    ASSERT_TRUE(LoopUntil([&] { return amysWindow.Frame().IsActive(); }, 10000));
    MessengerPanel& amysPage = *amysWindow.CurrentPage();
    SignInFromForm(amysPage, amy, kPassword);
    const auto countMore = [&] {
        return amysPage.GetAddedYouWindow() ? amysPage.GetAddedYouWindow()->GetPresenter().CountMore() : 0;
    };
    ASSERT_TRUE(LoopUntil([&] { return countMore() == kWaiting - AddedYouPresenter::kMaxWaiting; }));
    uitest::OtherPerson late(server, "late@example.com");
    ASSERT_TRUE(late.Engine().AddContact(amy));
    ASSERT_TRUE(LoopUntil([&] { return countMore() == kWaiting + 1 - AddedYouPresenter::kMaxWaiting; }));
    // Time for the window manager to map it (and hand it the keyboard, if
    // it were asked to).
    RunEventLoop(500);

    AddedYouWindow& added = *amysPage.GetAddedYouWindow();
    // Amy's (Alice's page may have one of its own).
    const auto addedYouWindows = [&] {
        size_t count = 0;
        for (wxWindow* shown : wxTopLevelWindows)
            count += dynamic_cast<AddedYouWindow*>(shown) && shown->GetParent() == &amysPage;
        return count;
    };
    EXPECT_EQ(addedYouWindows(), 1u);
    EXPECT_TRUE(added.IsShown());
    EXPECT_EQ(added.GetList()->GetCount(), AddedYouPresenter::kMaxWaiting);
    EXPECT_EQ(added.GetList()->GetString(0), "Person 0 <person0@example.com>");
    EXPECT_TRUE(added.GetMoreNote()->IsShown());
    EXPECT_TRUE(added.GetMoreNote()->GetLabel().Contains("201")) << added.GetMoreNote()->GetLabel();
    EXPECT_TRUE(amysWindow.Frame().IsActive());
    EXPECT_FALSE(added.IsActive());
    EXPECT_NE(KeyboardWindow(), &added);
    {
        const AddedYouWindow empty(&amysPage, amysPage.GetEngine());
        EXPECT_EQ(CountControls(added), CountControls(empty)) << "a control per person";
    }
    EXPECT_EQ(addedYouWindows(), 1u);

    // An answer lists the next person waiting in its place.
    added.GetList()->SetSelection(0);
    Click(added.GetAllowButton());
    EXPECT_EQ(added.GetList()->GetCount(), AddedYouPresenter::kMaxWaiting);
    EXPECT_EQ(added.GetPresenter().CountMore(), kWaiting - AddedYouPresenter::kMaxWaiting);
}

// Ctrl+Q from the window that has the keyboard ends the program: the main
// window goes, and with it every window of its pages. From a modal dialog
// the dialog closes first (cancelled). While a transfer waits, the main
// window's question comes first, and staying keeps the window.
TEST_F(UnderWindowManager, CtrlQQuitsFromEveryWindow)
{
    const auto transfers = [&]() -> FileTransferWindow* { return page->GetTransferWindow(); };
    // A transfer waits for an answer: each Ctrl+Q asks first.
    bob->Engine().GetSessions().GetOrCreate(kAlice)->SendFile(SmallFile("offer-before-quitting.txt"));
    ASSERT_TRUE(LoopUntil([&] { return transfers() && transfers()->GetRowCount() == 1; }));
    ASSERT_TRUE(LoopUntil([&] { return window->Frame().IsActive(); }, 10000));
    {
        QuestionAnswers stay(wxID_NO);
        ASSERT_EQ(CtrlQInTheOptions(window->Frame()), "");
        EXPECT_FALSE(OpenOptions());
        ASSERT_TRUE(LoopUntil([&] { return stay.asked.size() == 1; }, 10000)) << "no question after the dialog";
        EXPECT_EQ(stay.asked[0], mainframe::QuitQuestion());

        ChooseMenu(window->Frame(), MainFrameIds::Get().transferWindow);
        ASSERT_TRUE(LoopUntil([&] { return transfers()->IsActive(); }, 10000));
        PressCtrlQ();
        ASSERT_TRUE(LoopUntil([&] { return stay.asked.size() == 2; }, 10000)) << "no question from the transfer window";
        RunEventLoop(200);
        EXPECT_EQ(stay.asked.size(), 2u) << "one key press, one question";
        EXPECT_TRUE(window->IsOpen());
        EXPECT_TRUE(transfers()->IsShown());
    }
    {
        QuestionAnswers quit(wxID_YES);
        window->Frame().Raise();
        ASSERT_TRUE(LoopUntil([&] { return window->Frame().IsActive(); }, 10000));
        PressCtrlQ();
        ASSERT_TRUE(LoopUntil([&] { return !window->IsOpen(); }, 20000)) << "the main window stayed";
        EXPECT_EQ(quit.asked.size(), 1u);
    }
    page = nullptr;

    // Nothing running: no question, from each window in turn (signed in,
    // as the transfer window needs).
    const struct
    {
        const char* what;
        std::function<std::string(Window&)> pressFrom; // empty, or what went wrong
    } cases[] = {
        {"the main window", [](Window&) -> std::string {
             PressCtrlQ();
             return "";
         }},
        {"the transfer window", [](Window& w) -> std::string {
             ChooseMenu(w.Frame(), MainFrameIds::Get().transferWindow);
             FileTransferWindow* opened = w.CurrentPage()->GetTransferWindow();
             if (!opened || !LoopUntil([&] { return opened->IsActive(); }, 10000))
                 return "the transfer window never had the keyboard";
             PressCtrlQ();
             return "";
         }},
        {"the Options dialog", [](Window& w) { return CtrlQInTheOptions(w.Frame()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QuestionAnswers none(wxID_NO);
        window = std::make_unique<Window>();
        ASSERT_TRUE(SignIn(*window, kAlice));
        // The user works in the main window (a window opened from it gets
        // the keyboard only then).
        ASSERT_TRUE(LoopUntil([&] { return window->Frame().IsActive(); }, 10000));
        ASSERT_EQ(c.pressFrom(*window), "");
        EXPECT_TRUE(LoopUntil([&] { return !window->IsOpen(); }, 20000)) << "the main window stayed";
        EXPECT_TRUE(none.asked.empty());
        EXPECT_FALSE(OpenOptions());
        window.reset();
    }
}
