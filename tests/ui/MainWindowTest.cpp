// The main window on the real engine against the local test server: the
// sign-in form, account pages, menus, the "added you" dialog, typing
// notices and arrival notifications. Controls are worked as a person does
// (typing into the fields, Enter, buttons, menu items) and the checks look
// at what the window shows, or at what the server holds.
#include "ContactListSupport.h"
#include "ConversationSupport.h"
#include "MainWindowSupport.h"
#include "engine/ManualClock.h"

#include "app/GuiTestSupport.h"
#include "engine/IncomingText.h"
#include "engine/MsnContact.h"
#include "engine/MsnContactList.h"
#include "engine/MsnEvent.h"
#include "engine/MsnMessenger.h"
#include "engine/MsnSessionList.h"
#include "engine/PresenceStatus.h"
#include "settings/GlobalSettings.h"
#include "ui/contacts/ContactPanel.h"
#include "ui/mainwindow/AppHost.h"
#include "ui/mainwindow/LoginPanel.h"
#include "ui/mainwindow/MainFrame.h"
#include "ui/mainwindow/MessengerNotebook.h"
#include "ui/mainwindow/MessengerPanel.h"
#include "ui/mainwindow/AddedYouWindow.h"
#include "ui/mainwindow/AddContactDialog.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/hyperlink.h>
#include <wx/generic/hyperlink.h>
#include <wx/menu.h>
#include <wx/listbox.h>
#include <wx/stockitem.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <clocale>
#include <cstdlib>

#include <vector>

using namespace mainwindowtest;
using testsupport::TestServerProcess;

namespace {

const wxString kAlice = "alice@example.com";
const wxString kBob = "bob@example.com";

class MainWindow : public ServerSuite
{
protected:
    void SetUpTest() override { GlobalSettings::Get()->WriteString(GlobalSettings::KeyUser, wxString()); }
};

// The form's locked/unlocked look for a state that is not "connecting".
void ExpectFormOpen(LoginPanel& form, const wxString& message)
{
    EXPECT_TRUE(form.IsShown());
    EXPECT_TRUE(form.GetAddressField()->IsEnabled());
    EXPECT_TRUE(form.GetPasswordField()->IsEnabled());
    EXPECT_TRUE(form.GetStatusChoice()->IsEnabled());
    EXPECT_EQ(form.GetActionButton()->GetLabel(), "Sign In");
    EXPECT_EQ(ShownMessage(form), message);
}

void ExpectAccountCommands(MainFrame& frame, bool enabled)
{
    const MainFrameIds& ids = MainFrameIds::Get();
    for (int id : {ids.signOut, ids.addContact, ids.addGroup, ids.transferWindow, ids.receivedFolder,
                   ids.historyFolder})
        EXPECT_EQ(MenuEnabled(frame, id), enabled) << frame.GetMenuBar()->GetLabel(id);
    EXPECT_EQ(frame.GetToolBar()->GetToolEnabled(ids.transferWindowTool), enabled);
}

void ExpectPageCommands(MainFrame& frame, bool enabled)
{
    const MainFrameIds& ids = MainFrameIds::Get();
    EXPECT_EQ(MenuEnabled(frame, ids.close), enabled);
    EXPECT_EQ(MenuEnabled(frame, ids.closeAll), enabled);
}

} // namespace

TEST_F(MainWindow, SignInFromTheFormTurnsThePageIntoTheAccount)
{
    Window window;
    MessengerPanel& page = *window.CurrentPage();
    LoginPanel& form = *page.GetLoginPanel();
    EXPECT_EQ(PageText(page), "Sign In");
    EXPECT_EQ(PageImage(page), PresenceStatus::IconOffline);
    ExpectAccountCommands(window.Frame(), false);
    ExpectPageCommands(window.Frame(), true);

    // Enter with an empty password does not sign in.
    Type(form.GetAddressField(), kAlice);
    PressEnter(form.GetAddressField());
    EXPECT_EQ(page.GetEngine().GetState(), MsnMessenger::State::Idle);

    // Enter in the password field does; the status chosen is "Busy".
    Type(form.GetPasswordField(), kPassword);
    form.GetStatusChoice()->SetSelection(PresenceStatus::IndexOfCode("BSY"));
    PressEnter(form.GetPasswordField());
    EXPECT_EQ(ShownMessage(form), "Connecting...");
    EXPECT_EQ(form.GetActionButton()->GetLabel(), "Cancel");
    EXPECT_FALSE(form.GetAddressField()->IsEnabled());
    EXPECT_FALSE(form.GetPasswordField()->IsEnabled());
    EXPECT_FALSE(form.GetStatusChoice()->IsEnabled());

    ASSERT_TRUE(WaitSignedIn(page));
    EXPECT_EQ(PageText(page), kAlice);
    EXPECT_FALSE(form.IsShown());
    ASSERT_NE(page.GetContactPanel(), nullptr);
    EXPECT_TRUE(page.GetContactPanel()->IsShown());
    ExpectAccountCommands(window.Frame(), true);
    ExpectPageCommands(window.Frame(), true);
    ASSERT_TRUE(PumpUntil([&] { return PageImage(page) == PresenceStatus::IconBusy; }));
    EXPECT_EQ(page.GetContactPanel()->GetStatusLink()->GetLabel(), "Alice (Busy)");
    EXPECT_NE(page.GetPingTimer(), nullptr);
    EXPECT_NE(page.GetSweepTimer(), nullptr);

    // Signing out brings the form back with the account kept as page text.
    ChooseMenu(window.Frame(), MainFrameIds::Get().signOut);
    ExpectFormOpen(form, "");
    EXPECT_FALSE(page.GetContactPanel()->IsShown());
    EXPECT_EQ(PageText(page), kAlice);
    EXPECT_EQ(PageImage(page), PresenceStatus::IconOffline);
    EXPECT_EQ(page.GetPingTimer(), nullptr);
    ExpectAccountCommands(window.Frame(), false);
    EXPECT_EQ(form.GetAddressField()->GetValue(), kAlice);

    // A new page offers the last account signed in.
    ChooseMenu(window.Frame(), MainFrameIds::Get().newPage);
    EXPECT_EQ(window.CurrentPage()->GetLoginPanel()->GetAddressField()->GetValue(), kAlice);
}

// Each failure shows its message and leaves the form open for another try.
TEST_F(MainWindow, FailuresShowTheirMessageAndUnlockTheForm)
{
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        wxString password;
        wxString message;
    };
    PlainPort refusing(false);
    const std::vector<Case> cases = {
        {"wrong password", [] {}, "wrong", "The address or the password is wrong."},
        {"nothing listening", [&] { UseServerPort(refusing.Port()); }, kPassword,
         wxString::Format("The server 127.0.0.1:%d cannot be reached. Details: Connection refused", refusing.Port())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseServer(Server());
        c.arrange();
        Window window;
        MessengerPanel& page = *window.CurrentPage();
        SignInFromForm(page, kAlice, c.password);
        LoginPanel& form = *page.GetLoginPanel();
        ASSERT_TRUE(PumpUntil([&] { return ShownMessage(form) == c.message; }))
            << ShownMessage(form);
        ExpectFormOpen(form, c.message);
        EXPECT_EQ(PageText(page), "Sign In");
        ExpectAccountCommands(window.Frame(), false);
        // Where to try again: a refused password selected in its field
        // (typing replaces it), otherwise the button.
        if (c.password == "wrong") {
            wxTextCtrl* password = form.GetPasswordField();
            ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == password; }));
            long from = 0, to = 0;
            password->GetSelection(&from, &to);
            EXPECT_EQ(from, 0);
            EXPECT_EQ(to, password->GetLastPosition());
        } else {
            ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == form.GetActionButton(); }));
        }
    }
}

// A server that hangs up once, right after its first status reply (the
// status the account signs in with), and a page whose engine waits on a
// clock the test moves.
class Reconnecting : public MainWindow
{
protected:
    void SetUpTest() override
    {
        MainWindow::SetUpTest();
        server = std::make_unique<TestServerProcess>(
            ServerConfig(R"("close_after": {"command": "CHG", "count": 1, "times": 1})"));
        ASSERT_TRUE(server->IsRunning());
        UseServer(*server);
        window = std::make_unique<Window>();
        page = window->CurrentPage();
        auto manual = std::make_unique<testsupport::ManualClock>();
        clock = manual->GetState();
        page->GetEngine().SetClock(std::move(manual));
    }
    void TearDown() override
    {
        window.reset();
        server.reset();
    }

    // Signs in as Alice, busy; the server cuts the connection at once and
    // the form comes back waiting to sign in again.
    void SignInUntilTheBreak(LoginPanel& form)
    {
        SignInFromForm(*page, kAlice, kPassword, PresenceStatus::IndexOfCode("BSY"));
        ASSERT_TRUE(PumpUntil([&] { return page->GetEngine().IsReconnectPending() && form.IsShown(); }))
            << static_cast<int>(page->GetEngine().GetState());
    }

    void ExpectWaiting(LoginPanel& form, const wxString& message, const wxString& button)
    {
        EXPECT_EQ(ShownMessage(form), message);
        EXPECT_EQ(form.GetActionButton()->GetLabel(), button);
        EXPECT_FALSE(form.GetAddressField()->IsEnabled());
        EXPECT_FALSE(form.GetPasswordField()->IsEnabled());
        EXPECT_FALSE(form.GetStatusChoice()->IsEnabled());
        EXPECT_TRUE(form.GetCountdownTimer().IsRunning());
    }

    // Time passes: the engine's clock, then the form's tick.
    void Pass(LoginPanel& form, int milliseconds)
    {
        testsupport::ManualClock::Advance(*clock, milliseconds);
        form.GetCountdownTimer().Notify();
    }

    std::unique_ptr<TestServerProcess> server;
    std::unique_ptr<Window> window;
    MessengerPanel* page = nullptr;
    std::shared_ptr<testsupport::ManualClock::State> clock;
};

// The form counts the wait down (in either language), shows the attempt
// connecting, and the account comes back with the status it had.
TEST_F(Reconnecting, TheFormCountsDownThenTheAccountIsBackWithItsStatus)
{
    LoginPanel& form = *page->GetLoginPanel();
    SignInUntilTheBreak(form);
    EXPECT_EQ(PageText(*page), kAlice);
    EXPECT_EQ(PageImage(*page), PresenceStatus::IconOffline);
    // The first wait is 2 s, give or take a tenth.
    ExpectWaiting(form, "Reconnecting in 2 s...", "Cancel");
    Pass(form, 1000);
    ExpectWaiting(form, "Reconnecting in 1 s...", "Cancel");

    ChooseMenu(window->Frame(), MainFrameIds::Get().chinese);
    ExpectWaiting(form, wxString::FromUTF8("1 秒后重新连接..."), wxString::FromUTF8("取消"));
    // Still the account's page.
    EXPECT_EQ(PageText(*page), kAlice);
    ChooseMenu(window->Frame(), MainFrameIds::Get().english);
    ExpectWaiting(form, "Reconnecting in 1 s...", "Cancel");

    // The attempt starts and connects: what the form showed just before
    // the account was back.
    struct Seen
    {
        wxString message, button;
        bool locked = false;
    };
    auto seen = std::make_shared<Seen>();
    page->Bind(EVT_MSN_SIGNED_IN, [seen, &form](MsnEvent& event) {
        event.Skip();
        *seen = Seen{ShownMessage(form), form.GetActionButton()->GetLabel(),
                     !form.GetAddressField()->IsEnabled()};
    });
    Pass(form, 1500);
    EXPECT_FALSE(page->GetEngine().IsReconnectPending());
    ASSERT_TRUE(WaitSignedIn(*page));
    EXPECT_EQ(seen->message, "Connecting...");
    EXPECT_EQ(seen->button, "Cancel");
    EXPECT_TRUE(seen->locked);
    EXPECT_FALSE(form.IsShown());
    EXPECT_FALSE(form.GetCountdownTimer().IsRunning());
    ASSERT_TRUE(PumpUntil([&] { return PageImage(*page) == PresenceStatus::IconBusy; })) << PageImage(*page);
    // Somebody else sees the account busy again.
    OtherPerson bob(*server, kBob);
    auto alice = bob.Engine().GetContactList()->FindContact(kAlice);
    ASSERT_TRUE(alice);
    EXPECT_TRUE(PumpUntil([&] { return alice->GetStatus() == "BSY"; })) << alice->GetStatus();
}

// Cancel ends the wait: the form shows why the account is out, open for
// another sign-in, and no attempt follows however long one waits.
TEST_F(Reconnecting, CancelDuringTheWaitLeavesTheAccountSignedOut)
{
    LoginPanel& form = *page->GetLoginPanel();
    SignInUntilTheBreak(form);
    ExpectAccountCommands(window->Frame(), false);
    EXPECT_EQ(page->GetPingTimer(), nullptr);

    Click(form.GetActionButton());
    EXPECT_FALSE(page->GetEngine().IsReconnectPending());
    ExpectFormOpen(form, "The connection was lost.");
    EXPECT_FALSE(form.GetCountdownTimer().IsRunning());
    testsupport::ManualClock::Advance(*clock, ReconnectPolicy::kMaxSeconds * 2000);
    EXPECT_EQ(page->GetEngine().GetState(), MsnMessenger::State::ConnectionBroken);
    ExpectFormOpen(form, "The connection was lost.");
    EXPECT_EQ(PageText(*page), kAlice);
    EXPECT_EQ(PageImage(*page), PresenceStatus::IconOffline);
}

namespace {

// The disabled line at the end of the Language menu, or "".
wxString LanguageMenuNote(MainFrame& frame)
{
    wxMenuBar* bar = frame.GetMenuBar();
    wxMenu* menu = bar->GetMenu(static_cast<size_t>(bar->FindMenu(bar->GetMenuLabelText(3))));
    const wxMenuItemList& items = menu->GetMenuItems();
    const wxMenuItem* last = items.empty() ? nullptr : items.back();
    return last && !last->IsEnabled() ? last->GetItemLabelText() : wxString();
}

} // namespace

// A server that accepts the connection and never answers keeps the page
// connecting: the language can change meanwhile, and Cancel stops it.
TEST_F(MainWindow, LanguageSwitchWhileConnectingKeepsTheStateThenCancelReopensTheForm)
{
    PlainPort silent(true);
    UseServerPort(silent.Port());
    Window window;
    MainFrame& frame = window.Frame();
    MessengerPanel& page = *window.CurrentPage();
    LoginPanel& form = *page.GetLoginPanel();
    const int away = PresenceStatus::IndexOfCode("AWY");
    SignInFromForm(page, kAlice, kPassword, away);
    ASSERT_EQ(page.GetEngine().GetState(), MsnMessenger::State::Connecting);

    const wxString environmentLanguage = std::getenv("LANGUAGE");
    const wxString cLocale = std::setlocale(LC_ALL, nullptr);
    EXPECT_EQ(LanguageMenuNote(frame), "");
    ChooseMenu(frame, MainFrameIds::Get().chinese);
    EXPECT_EQ(GlobalSettings::Get()->GetLanguage(), GlobalSettings::LanguageChineseSimplified);
    EXPECT_EQ(page.GetEngine().GetState(), MsnMessenger::State::Connecting);
    EXPECT_EQ(ShownMessage(form), wxString::FromUTF8("正在连接..."));
    EXPECT_EQ(form.GetActionButton()->GetLabel(), wxString::FromUTF8("取消"));
    EXPECT_FALSE(form.GetAddressField()->IsEnabled());
    EXPECT_EQ(form.GetStatusChoice()->GetSelection(), away);
    EXPECT_EQ(form.GetStatusChoice()->GetString(away), wxString::FromUTF8("离开"));
    EXPECT_EQ(PageText(page), wxString::FromUTF8("登录"));
    EXPECT_EQ(frame.GetMenuBar()->GetMenuLabel(0), wxString::FromUTF8("文件(&F)"));
    EXPECT_TRUE(frame.GetMenuBar()->IsChecked(MainFrameIds::Get().chinese));
    // The toolkit's stock texts speak Chinese too, and so do the stock
    // buttons of our dialogs, which the desktop toolkit would otherwise draw
    // in the language the program started in. Its own dialogs follow at
    // the next start, as the Language menu says; the environment and the
    // C library's locale, read by every connection thread, stay as they
    // were.
    EXPECT_EQ(wxGetStockLabel(wxID_CANCEL), wxString::FromUTF8("取消(&C)"));
    EXPECT_EQ(wxGetStockLabel(wxID_CLOSE), wxString::FromUTF8("关闭(&C)"));
    {
        AddContactDialog dialog(&frame, page.GetEngine());
        auto* cancel = wxDynamicCast(dialog.FindWindow(wxID_CANCEL), wxButton);
        ASSERT_TRUE(cancel);
        EXPECT_EQ(DrawnButtonText(*cancel), wxString::FromUTF8("取消(C)"));
    }
    ASSERT_TRUE(GetAppHost());
    EXPECT_FALSE(GetAppHost()->ToolkitSpeaksLanguage());
    EXPECT_TRUE(GetAppHost()->LanguageChangedSinceStart());
    EXPECT_EQ(LanguageMenuNote(frame),
              wxString::FromUTF8("文件选择器和桌面的其他对话框将在下次启动时切换语言。"));
    EXPECT_EQ(wxString(std::getenv("LANGUAGE")), environmentLanguage);
    EXPECT_EQ(wxString(std::setlocale(LC_ALL, nullptr)), cLocale);
    ExpectAccountCommands(frame, false);
    ExpectPageCommands(frame, true);

    Click(form.GetActionButton());
    EXPECT_EQ(page.GetEngine().GetState(), MsnMessenger::State::SignedOut);
    EXPECT_EQ(form.GetActionButton()->GetLabel(), wxString::FromUTF8("登录"));
    EXPECT_EQ(ShownMessage(form), "");
    EXPECT_TRUE(form.GetAddressField()->IsEnabled());
    EXPECT_TRUE(form.GetStatusChoice()->IsEnabled());

    ChooseMenu(frame, MainFrameIds::Get().english);
    EXPECT_EQ(GlobalSettings::Get()->GetLanguage(), GlobalSettings::LanguageEnglish);
    EXPECT_EQ(form.GetActionButton()->GetLabel(), "Sign In");
    EXPECT_EQ(form.GetStatusChoice()->GetString(away), "Away");
    EXPECT_EQ(frame.GetMenuBar()->GetMenuLabel(0), "&File");
    EXPECT_EQ(wxGetStockLabel(wxID_CANCEL), "&Cancel");
    EXPECT_TRUE(GetAppHost()->ToolkitSpeaksLanguage());
    EXPECT_FALSE(GetAppHost()->LanguageChangedSinceStart());
    EXPECT_EQ(LanguageMenuNote(frame), "");
    EXPECT_EQ(wxString(std::getenv("LANGUAGE")), environmentLanguage);
    EXPECT_EQ(wxString(std::setlocale(LC_ALL, nullptr)), cLocale);
}

TEST_F(MainWindow, TwoAccountsOnTwoPagesAndClosingOneSignsOnlyThatOneOut)
{
    Window window;
    MainFrame& frame = window.Frame();
    MessengerPanel& alicePage = *window.CurrentPage();
    SignInFromForm(alicePage, kAlice, kPassword);
    ASSERT_TRUE(WaitSignedIn(alicePage));

    ChooseMenu(frame, MainFrameIds::Get().newPage);
    ASSERT_EQ(frame.GetNotebook()->GetPageCount(), 2u);
    MessengerPanel& bobPage = *window.CurrentPage();
    ASSERT_NE(&bobPage, &alicePage);
    // The new page is a sign-in form: the account commands wait for it.
    ExpectAccountCommands(frame, false);
    SignInFromForm(bobPage, kBob, kPassword, PresenceStatus::IndexOfCode("BSY"));
    ASSERT_TRUE(WaitSignedIn(bobPage));

    ASSERT_TRUE(PumpUntil([&] {
        return PageImage(alicePage) == PresenceStatus::IconOnline && PageImage(bobPage) == PresenceStatus::IconBusy;
    }));
    EXPECT_EQ(PageText(alicePage), kAlice);
    EXPECT_EQ(PageText(bobPage), kBob);
    // Alice sees Bob busy at the server.
    auto bobSeenByAlice = [&]() -> wxString {
        MsnContactList* list = alicePage.GetEngine().GetContactList();
        auto bob = list ? list->FindContact(kBob) : nullptr;
        return bob ? bob->GetStatus() : wxString("?");
    };
    ASSERT_TRUE(PumpUntil([&] { return bobSeenByAlice() == "BSY"; }));

    ChooseMenu(frame, MainFrameIds::Get().close);
    ASSERT_EQ(frame.GetNotebook()->GetPageCount(), 1u);
    EXPECT_EQ(window.CurrentPage(), &alicePage);
    EXPECT_TRUE(alicePage.GetEngine().IsSignedIn());
    ASSERT_TRUE(PumpUntil([&] { return bobSeenByAlice().empty(); })) << "Bob still " << bobSeenByAlice();
    ExpectAccountCommands(frame, true);

    // Close All leaves nothing to act on; New gives a fresh form.
    ChooseMenu(frame, MainFrameIds::Get().closeAll);
    ASSERT_EQ(frame.GetNotebook()->GetPageCount(), 0u);
    guitest::PumpEvents(50);
    ExpectAccountCommands(frame, false);
    ExpectPageCommands(frame, false);
    EXPECT_EQ(frame.GetCurrentEngine(), nullptr);
    ChooseMenu(frame, MainFrameIds::Get().newPage);
    ASSERT_EQ(frame.GetNotebook()->GetPageCount(), 1u);
    MessengerPanel& fresh = *window.CurrentPage();
    EXPECT_EQ(PageText(fresh), "Sign In");
    EXPECT_TRUE(fresh.GetLoginPanel()->IsShown());
    EXPECT_EQ(fresh.GetEngine().GetState(), MsnMessenger::State::Idle);
    ExpectPageCommands(frame, true);
    ExpectAccountCommands(frame, false);
}

namespace {

// Counts events of one type reaching a page (before the page handles them).
std::shared_ptr<int> CountEvents(MessengerPanel& page, const wxEventTypeTag<MsnEvent>& type)
{
    auto count = std::make_shared<int>(0);
    page.Bind(type, [count](MsnEvent& event) {
        ++*count;
        event.Skip();
    });
    return count;
}

} // namespace

namespace {

// Where the address waits in the page's "added you" window, or -1.
int WaitingIndex(MessengerPanel& page, const wxString& address)
{
    AddedYouWindow* window = page.GetAddedYouWindow();
    for (size_t i = 0; window && i < window->GetPresenter().CountWaiting(); ++i)
        if (window->GetPresenter().GetWaiting(i).address == address)
            return static_cast<int>(i);
    return -1;
}

} // namespace

// The answer to "added you" reaches the server (seen from the account's
// next sign-in, which downloads the server's list); after a sign-out it
// sends nothing and still closes.
TEST_F(MainWindow, AccountTabsCloseFromTheirMenuAndByADoubleClick)
{
    Window window;
    MainFrame& frame = window.Frame();
    MessengerNotebook& notebook = *frame.GetNotebook();
    ChooseMenu(frame, MainFrameIds::Get().newPage);
    ChooseMenu(frame, MainFrameIds::Get().newPage);
    ASSERT_EQ(notebook.GetPageCount(), 3u);
    MessengerPanel* kept = window.Page(1);
    // The tabs get their places on screen.
    conversationtest::RunEventLoop(500);

    // Where a tab is on the screen (tabs sit at the bottom).
    auto pointOnTab = [&](int index) {
        const wxSize size = notebook.GetSize();
        for (int y = size.GetHeight() - 1; y > 0; y -= 2)
            for (int x = 2; x < size.GetWidth(); x += 4)
                if (notebook.TabAt(wxPoint(x, y)) == index)
                    return wxPoint(x, y);
        return wxPoint(-1, -1);
    };
    auto mouse = [&](wxEventType type, const wxPoint& at) {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.SetEventObject(&notebook);
        notebook.GetEventHandler()->ProcessEvent(event);
    };
    // The menu the tab under the pointer gets (a right click pops it up), and
    // a choice from it as the menu sends it.
    bool othersEnabled = false;
    auto menuAt = [&](const wxPoint& at) {
        std::unique_ptr<wxMenu> menu(notebook.CreateTabMenu(notebook.TabAt(at)));
        othersEnabled = menu->IsEnabled(NotebookCtrl::IdCloseOtherPages());
        if (othersEnabled) {
            wxCommandEvent others(wxEVT_MENU, NotebookCtrl::IdCloseOtherPages());
            notebook.GetEventHandler()->ProcessEvent(others);
        }
    };

    const wxPoint second = pointOnTab(1);
    ASSERT_GE(second.x, 0);
    menuAt(second);
    EXPECT_TRUE(othersEnabled);
    ASSERT_EQ(notebook.GetPageCount(), 1u);
    EXPECT_EQ(window.Page(0), kept);
    guitest::PumpEvents(300);
    ExpectPageCommands(frame, true);

    // One page left: "Close Others" is off; a double click closes it.
    const wxPoint only = pointOnTab(0);
    ASSERT_GE(only.x, 0);
    menuAt(only);
    EXPECT_FALSE(othersEnabled);
    mouse(wxEVT_LEFT_DCLICK, only);
    ASSERT_TRUE(PumpUntil([&] { return notebook.GetPageCount() == 0; }));
    guitest::PumpEvents(50);
    ExpectPageCommands(frame, false);
}

TEST_F(MainWindow, AddedYouDialogSendsTheChosenListChanges)
{
    // A server and account folders of its own: the test changes the lists
    // of alice and of the people who add her.
    contactlisttest::ForgetAccounts();
    TestServerProcess server(ServerConfig());
    ASSERT_TRUE(server.IsRunning());
    UseServer(server);
    struct Restore
    {
        ~Restore()
        {
            contactlisttest::ForgetAccounts();
            UseServer(ServerSuite::Server());
        }
    };
    const Restore restore; // runs once the window (and its engines) went
    Window window;
    MessengerPanel& page = *window.CurrentPage();
    SignInFromForm(page, kAlice, kPassword);
    ASSERT_TRUE(WaitSignedIn(page));

    struct Case
    {
        wxString adder;
        bool addBack;
        int choice; // 0 allow, 1 block
        bool signOutFirst;
        bool onForward, onAllow, onBlock;
    };
    const std::vector<Case> cases = {
        {"carol@example.com", false, 0, false, false, true, false},
        {"dave@example.com", true, 1, false, true, false, true},
        {"erin@example.com", true, 0, true, false, false, false},
    };
    std::vector<std::unique_ptr<OtherPerson>> adders;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adder.ToStdString());
        adders.push_back(std::make_unique<OtherPerson>(server, c.adder));
        ASSERT_TRUE(adders.back()->Engine().AddContact(kAlice));
        ASSERT_TRUE(PumpUntil([&] { return WaitingIndex(page, c.adder) >= 0; }));
        AddedYouWindow& notice = *page.GetAddedYouWindow();
        EXPECT_TRUE(notice.IsShown());
        EXPECT_EQ(notice.GetList()->GetCount(), 1u);
        EXPECT_TRUE(notice.GetAddBackBox()->GetValue());
        if (&c == &cases.front()) {
            // The open window follows a language change.
            ChooseMenu(window.Frame(), MainFrameIds::Get().chinese);
            EXPECT_EQ(notice.GetTitle(), wxString::FromUTF8("添加了你的人"));
            EXPECT_EQ(notice.GetAllowButton()->GetLabel(), wxString::FromUTF8("允许(&A)"));
            ChooseMenu(window.Frame(), MainFrameIds::Get().english);
            EXPECT_EQ(notice.GetAllowButton()->GetLabel(), "&Allow");
        }

        if (c.signOutFirst)
            ChooseMenu(window.Frame(), MainFrameIds::Get().signOut);
        notice.GetAddBackBox()->SetValue(c.addBack);
        notice.GetList()->SetSelection(WaitingIndex(page, c.adder));
        Click(c.choice == 1 ? notice.GetBlockButton() : notice.GetAllowButton());
        EXPECT_EQ(WaitingIndex(page, c.adder), -1);
        EXPECT_FALSE(notice.IsShown()) << "the queue is empty";
        if (c.signOutFirst) {
            UseServer(server);
            SignInFromForm(page, kAlice, kPassword);
            ASSERT_TRUE(WaitSignedIn(page));
        }
    }

    // What the server holds, from a fresh sign-in of the account (the
    // server always sends the whole list; a cached list is announced first
    // and completed in place).
    ChooseMenu(window.Frame(), MainFrameIds::Get().signOut);
    UseServer(server);
    const auto listsReady = CountEvents(page, EVT_MSN_CONTACT_LIST_READY);
    SignInFromForm(page, kAlice, kPassword);
    ASSERT_TRUE(WaitSignedIn(page));
    ASSERT_TRUE(PumpUntil([&] { return *listsReady >= 1 && page.GetEngine().GetPendingListItems() == 0; })) << static_cast<int>(page.GetEngine().GetState()) << " pending "
                                                             << page.GetEngine().GetPendingListItems();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adder.ToStdString());
        auto contact = page.GetEngine().GetContactList()->FindContact(c.adder);
        ASSERT_TRUE(contact);
        EXPECT_TRUE(contact->IsOnList(MsnContact::kReverseList));
        EXPECT_EQ(contact->IsOnList(MsnContact::kForwardList), c.onForward);
        EXPECT_EQ(contact->IsOnList(MsnContact::kAllowList), c.onAllow);
        EXPECT_EQ(contact->IsOnList(MsnContact::kBlockList), c.onBlock);
    }
}


// Bob writes to Alice. The typing notice shows only for the page in front
// and goes within six seconds (driven clock); arriving messages mark a page
// that is not in front and reach the window's arrival presenter (while the
// window is hidden: the new-message tray picture; what else it decides is
// in ArrivalPresenterTest).
TEST_F(MainWindow, TypingNoticeAndArrivalNotifications)
{
    Window window;
    MainFrame& frame = window.Frame();
    DrivenClock clock;
    frame.SetClock(clock.Function());

    MessengerPanel& alicePage = *window.CurrentPage();
    SignInFromForm(alicePage, kAlice, kPassword);
    ASSERT_TRUE(WaitSignedIn(alicePage));
    ChooseMenu(frame, MainFrameIds::Get().newPage);
    MessengerPanel& otherPage = *window.CurrentPage();
    SignInFromForm(otherPage, "frank@example.com", kPassword);
    ASSERT_TRUE(WaitSignedIn(otherPage));
    ASSERT_TRUE(PumpUntil([&] { return PageImage(otherPage) == PresenceStatus::IconOnline; }));
    const auto arrivals = CountEvents(alicePage, EVT_MSN_MESSAGE_RECEIVED);
    const auto typings = CountEvents(alicePage, EVT_MSN_TYPING);

    OtherPerson bob(Server(), kBob);
    // Conversations count in milliseconds.
    DrivenClock bobClock;
    bob.Engine().GetSessions().SetClock([now = bobClock.now] { return *now * 1000; });
    auto conversation = bob.Engine().GetSessions().GetOrCreate(kAlice);
    conversation->SendText("hello there\nsecond line");

    // Alice's page is behind Frank's: marked, no typing notice.
    ASSERT_TRUE(PumpUntil([&] { return *arrivals == 1; }));
    EXPECT_EQ(PageImage(alicePage), PresenceStatus::IconMessage);
    EXPECT_EQ(PageImage(otherPage), PresenceStatus::IconOnline);
    ASSERT_TRUE(conversation->SendTyping());
    ASSERT_TRUE(PumpUntil([&] { return *typings == 1; }));
    EXPECT_EQ(frame.GetStatusBar()->GetStatusText(1), "");

    // With Alice in front the notice shows, and goes on the sixth second.
    frame.GetNotebook()->SetSelection(0);
    bobClock.Advance(10);
    ASSERT_TRUE(conversation->SendTyping());
    ASSERT_TRUE(PumpUntil([&] { return *typings == 2; }));
    const wxString notice = L"bob@example.com is typing\u2026";
    EXPECT_EQ(frame.GetStatusBar()->GetStatusText(1), notice);
    clock.Advance(5);
    frame.GetStatusTimer().Notify();
    EXPECT_EQ(frame.GetStatusBar()->GetStatusText(1), notice);
    clock.Advance(1);
    frame.GetStatusTimer().Notify();
    EXPECT_EQ(frame.GetStatusBar()->GetStatusText(1), "");

    // With the window hidden an arrival shows the new-message picture.
    frame.Hide();
    const int expected = *arrivals + 1;
    conversation->SendText("one\nmore");
    ASSERT_TRUE(PumpUntil([&] { return *arrivals == expected; }));
    EXPECT_EQ(frame.GetTrayPicture(), mainframe::TrayPicture::NewMessage);
    frame.Show();
}
