// The main window as a desktop program: Ctrl+Q and the close box (with and
// without a tray icon), the window's place, the contact list's width and
// the open contact groups kept for the next start, and the window after
// its last page was closed.
#include "ContactListSupport.h"
#include "MainWindowSupport.h"

#include "app/GuiTestSupport.h"
#include "engine/MsnMessenger.h"
#include "settings/GlobalSettings.h"
#include "ui/contacts/ContactPanel.h"
#include "ui/contacts/ContactTreeCtrl.h"
#include "engine/PresenceStatus.h"
#include "ui/mainwindow/MainFrame.h"
#include "ui/mainwindow/TaskBarIcon.h"
#include "ui/mainwindow/TrayOwner.h"
#include "ui/mainwindow/MessengerNotebook.h"
#include "ui/mainwindow/MessengerPanel.h"

#include "TrayStandIn.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/taskbar.h>
#include <wx/weakref.h>

#include <memory>
#include <vector>

using namespace mainwindowtest;

namespace {

bool Gone(const wxWeakRef<MainFrame>& frame)
{
    return PumpUntil([&] { return !frame; }, 10000);
}

class DesktopWindow : public ServerSuite
{
protected:
    void SetUpTest() override { GlobalSettings::Get()->WriteString(GlobalSettings::KeyUser, wxString()); }
};

} // namespace

// File > Quit is Ctrl+Q; quitting keeps the window's place and the contact
// list's width, and the next window opens with them.
TEST_F(DesktopWindow, CtrlQQuitsAndTheNextWindowOpensWhereThisOneWas)
{
    auto* frame = new MainFrame("Wrenlix", wxDefaultPosition, wxDefaultSize);
    wxWeakRef<MainFrame> ref(frame);
    frame->RestorePlacement();
    frame->Show();
    frame->SetSize(110, 90, 900, 700);
    frame->GetNotebook()->GetPanel(0)->SetSplitterPosition(310);
    guitest::PumpEvents(100);

    wxMenuItem* quit = frame->GetMenuBar()->FindItem(MainFrameIds::kQuit);
    ASSERT_NE(quit, nullptr);
    std::unique_ptr<wxAcceleratorEntry> accel(quit->GetAccel());
    ASSERT_TRUE(accel);
    EXPECT_EQ(accel->GetFlags(), wxACCEL_CTRL);
    EXPECT_EQ(accel->GetKeyCode(), 'Q');
    ChooseMenu(*frame, MainFrameIds::kQuit);
    ASSERT_TRUE(Gone(ref));

    const WindowPlacement stored = GlobalSettings::Get()->GetWindowPlacement();
    EXPECT_TRUE(stored.known);
    EXPECT_EQ(stored.splitterPosition, 310);

    auto* next = new MainFrame("Wrenlix", wxDefaultPosition, wxDefaultSize);
    wxWeakRef<MainFrame> nextRef(next);
    next->RestorePlacement();
    next->Show();
    guitest::PumpEvents(100);
    // Bare Xvfb has no window manager to move the window.
    EXPECT_EQ(next->GetRect(), wxRect(110, 90, 900, 700));
    EXPECT_EQ(next->GetNotebook()->GetPanel(0)->GetSplitterPosition(), 310);
    // A window too small to use cannot be made.
    next->SetSize(279, 120);
    EXPECT_GE(next->GetSize().GetWidth(), next->GetMinimumFrameSize().GetWidth());
    EXPECT_GE(next->GetSize().GetHeight(), next->GetMinimumFrameSize().GetHeight());
    next->Destroy();
    ASSERT_TRUE(Gone(nextRef));
}

// Without a tray icon the close box quits; with one it hides the window,
// which stays.
TEST_F(DesktopWindow, TheCloseBoxQuitsWithoutATrayIconAndHidesWithOne)
{
    ASSERT_FALSE(wxTaskBarIcon::IsAvailable()) << "this display has a tray already";
    {
        auto* frame = new MainFrame("Wrenlix", wxDefaultPosition, wxDefaultSize);
        wxWeakRef<MainFrame> ref(frame);
        frame->Show();
        EXPECT_FALSE(frame->HasTrayIcon());
        frame->Close();
        EXPECT_TRUE(Gone(ref)) << "without a tray icon the close box must quit";
    }
    TrayStandIn tray;
    ASSERT_TRUE(tray.Owned());
    ASSERT_TRUE(wxTaskBarIcon::IsAvailable());
    {
        auto* frame = new MainFrame("Wrenlix", wxDefaultPosition, wxDefaultSize);
        wxWeakRef<MainFrame> ref(frame);
        frame->Show();
        ASSERT_TRUE(frame->HasTrayIcon());
        frame->Close();
        guitest::PumpEvents(100);
        ASSERT_TRUE(ref) << "with a tray icon the close box only hides";
        EXPECT_FALSE(frame->IsShown());
        frame->ShowFromTray();
        EXPECT_TRUE(frame->IsShown());
        frame->Destroy();
        EXPECT_TRUE(Gone(ref));
    }
    // The setting turns the tray icon off where there is a tray.
    GlobalSettings::Get()->WriteInt(GlobalSettings::KeyTrayIcon, 0);
    {
        auto* frame = new MainFrame("Wrenlix", wxDefaultPosition, wxDefaultSize);
        wxWeakRef<MainFrame> ref(frame);
        frame->Show();
        EXPECT_FALSE(frame->HasTrayIcon());
        frame->Close();
        EXPECT_TRUE(Gone(ref));
    }
    GlobalSettings::Get()->WriteInt(GlobalSettings::KeyTrayIcon, 1);
}

// After the last page is closed the window says so and offers a new page
// instead of a blank area.
TEST_F(DesktopWindow, WithNoPageLeftTheWindowOffersANewOne)
{
    Window window;
    MainFrame& frame = window.Frame();
    frame.Show();
    wxWindow* hint = frame.FindWindow("emptyHint");
    ASSERT_NE(hint, nullptr);
    EXPECT_FALSE(hint->IsShown());
    ChooseMenu(frame, MainFrameIds::Get().close);
    guitest::PumpEvents(50);
    EXPECT_EQ(frame.GetNotebook()->GetPageCount(), 0u);
    EXPECT_TRUE(hint->IsShown());
    EXPECT_FALSE(frame.GetNotebook()->IsShown());
    EXPECT_GT(hint->GetSize().GetHeight(), 100) << "the hint fills the window";

    auto* button = wxDynamicCast(hint->FindWindow("emptyHintButton"), wxButton);
    ASSERT_NE(button, nullptr);
    Click(button);
    EXPECT_EQ(frame.GetNotebook()->GetPageCount(), 1u);
    EXPECT_FALSE(hint->IsShown());
    EXPECT_TRUE(frame.GetNotebook()->IsShown());
}

namespace {

class OpenGroups : public ServerSuite
{
protected:
    static void SetUpTestSuite()
    {
        contactlisttest::ForgetAccounts();
        StartServer(contactlisttest::ServerConfig());
    }

    // Alice's list on the page, once its groups are there.
    static ContactTreeCtrl* SignInAlice(MessengerPanel& page)
    {
        SignInFromForm(page, "alice@example.com", kPassword);
        if (!WaitSignedIn(page))
            return nullptr;
        ContactTreeCtrl* tree = page.GetContactPanel()->GetContactTree();
        return PumpUntil([&] { return contactlisttest::Find(*tree, "Work").IsOk(); }) ? tree : nullptr;
    }
};

} // namespace

// Groups start open, "Other contacts" too; the ones the user closed (that
// heading included) are closed again at the next sign-in, the others open.
TEST_F(OpenGroups, AreAsTheUserLeftThemAtTheNextSignIn)
{
    {
        Window window;
        MessengerPanel& page = *window.Page(0);
        ContactTreeCtrl* list = SignInAlice(page);
        ASSERT_NE(list, nullptr);
        ContactTreeCtrl& tree = *list;
        const wxTreeItemId work = contactlisttest::Find(tree, "Work");
        const wxTreeItemId friends = contactlisttest::Find(tree, "Friends");
        const wxTreeItemId other = tree.FindGroupItem(wxString());
        ASSERT_TRUE(other.IsOk());
        EXPECT_TRUE(tree.IsExpanded(work));
        EXPECT_TRUE(tree.IsExpanded(friends));
        EXPECT_TRUE(tree.IsExpanded(other));
        tree.Collapse(work);
        tree.Collapse(friends);
        tree.Expand(friends);
        tree.Collapse(other);
        page.SignOut();
    }
    Window window;
    MessengerPanel& page = *window.Page(0);
    ContactTreeCtrl* list = SignInAlice(page);
    ASSERT_NE(list, nullptr);
    ContactTreeCtrl& tree = *list;
    EXPECT_FALSE(tree.IsExpanded(contactlisttest::Find(tree, "Work")));
    EXPECT_TRUE(tree.IsExpanded(contactlisttest::Find(tree, "Friends")));
    EXPECT_FALSE(tree.IsExpanded(tree.FindGroupItem(wxString())));
    page.SignOut();
}

namespace {

// The main window as the tray icon sees it.
class StatusTrayOwner : public TrayOwner
{
public:
    void ShowFromTray() override {}
    void QuitFromTray() override {}
    int OwnStatusIndex() const override { return status; }
    void ChooseStatus(int index) override { chosen.push_back(index); }

    int status = -1;
    std::vector<int> chosen;
};

} // namespace

// The tray's "My Status" shows the status of the account in front, checked,
// and sets the one chosen; it is greyed while that account is signed out.
TEST_F(DesktopWindow, TheTrayMenuShowsAndSetsTheStatus)
{
    StatusTrayOwner owner;
    TaskBarIcon tray(owner);
    const int away = PresenceStatus::IndexOfCode("AWY");
    for (int status : {-1, away}) {
        SCOPED_TRACE(status);
        owner.status = status;
        std::unique_ptr<wxMenu> menu(tray.CreatePopupMenu());
        const int at = menu->FindItem(_("My &Status"));
        ASSERT_NE(at, wxNOT_FOUND);
        wxMenuItem* item = menu->FindItem(at);
        EXPECT_EQ(item->IsEnabled(), status >= 0);
        wxMenu* statuses = item->GetSubMenu();
        ASSERT_TRUE(statuses);
        ASSERT_EQ(statuses->GetMenuItemCount(), static_cast<size_t>(PresenceStatus::Count));
        if (status < 0)
            continue;
        const wxMenuItem* awayItem = statuses->FindItemByPosition(static_cast<size_t>(away));
        EXPECT_TRUE(awayItem->IsChecked());
        const wxMenuItem* busyItem = statuses->FindItemByPosition(static_cast<size_t>(PresenceStatus::IndexOfCode("BSY")));
        wxCommandEvent choose(wxEVT_MENU, busyItem->GetId());
        tray.ProcessEvent(choose);
        EXPECT_EQ(owner.chosen, std::vector<int>{PresenceStatus::IndexOfCode("BSY")});
    }
}
