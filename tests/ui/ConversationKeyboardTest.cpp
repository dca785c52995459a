// Where the keyboard goes in the conversation tabs, with real key presses
// (the X server's test extension) against the local test server: a line
// that opens a tab, a click on another tab, then typing and Enter without
// any click in the input box. What is typed reaches the partner of the tab
// in front.
#include "ConversationSupport.h"
#include "MainWindowSupport.h"

#include "engine/MsnContact.h"
#include "engine/MsnMessenger.h"
#include "engine/MsnSession.h"
#include "engine/MsnSessionList.h"
#include "engine/PresenceStatus.h"
#include "ui/contacts/ContactPanel.h"
#include "ui/conversations/SessionEditor.h"
#include "ui/conversations/SessionNotebook.h"
#include "ui/conversations/SessionPanel.h"
#include "ui/mainwindow/MainFrame.h"
#include "ui/mainwindow/MessengerPanel.h"

#include <gtest/gtest.h>
#include <wx/hyperlink.h>
#include <wx/generic/hyperlink.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

using namespace mainwindowtest;
using namespace conversationtest;

namespace {

using ConversationKeyboard = ConversationSuite;

// Keys as a person types them, into whatever has the keyboard.
void TypeAndEnter(const wxString& text)
{
    wxUIActionSimulator keys;
    keys.Text(text.utf8_str());
    keys.Char(WXK_RETURN);
}

// The pointer over the window, so the X server gives it the keys.
void PointAt(wxWindow& window)
{
    const wxRect screen = window.GetScreenRect();
    wxUIActionSimulator().MouseMove(screen.GetLeft() + screen.GetWidth() / 2, screen.GetTop() + 10);
}

// Where a tab of the notebook is on the screen.
wxPoint TabOnScreen(SessionNotebook& notebook, int index)
{
    for (int y = 1; y < 60; y += 2)
        for (int x = 2; x < notebook.GetClientSize().GetWidth(); x += 4)
            if (notebook.TabAt(wxPoint(x, y)) == index)
                return notebook.ClientToScreen(wxPoint(x + 4, y));
    return wxPoint(-1, -1);
}

} // namespace

TEST_F(ConversationKeyboard, ALineOpeningATabLeavesTheKeysInTheInputOfTheTabInFront)
{
    Window window;
    MessengerPanel* page = SignIn(window, kAlice);
    ASSERT_TRUE(page);
    SessionNotebook& notebook = *page->GetConversationNotebook();
    Peer bob(Server(), kBob);
    Peer carol(Server(), kCarol);
    PointAt(window.Frame());

    // Bob writes first: his tab opens; what Alice types goes to him.
    bob.Engine().GetSessions().GetOrCreate(kAlice)->SendText("hi Alice");
    ASSERT_TRUE(PumpUntil([&] { return notebook.GetPageCount() == 1; }));
    SessionPanel* bobTab = notebook.GetTab(0);
    ASSERT_TRUE(PumpUntil([&] { return Transcript(*bobTab).EndsWith("hi Alice"); }));
    ASSERT_TRUE(LoopUntil([&] { return wxWindow::FindFocus() == bobTab->GetEditor(); }));
    TypeAndEnter("hello Bob");
    ASSERT_TRUE(LoopUntil([&] { return bob.texts.size() == 1; })) << "typed: " << bobTab->GetEditor()->GetValue();
    EXPECT_EQ(bob.texts.back(), "hello Bob");

    // Carol writes: her tab opens behind Bob's, and typing still goes to
    // Bob.
    carol.Engine().GetSessions().GetOrCreate(kAlice)->SendText("hi from Carol");
    ASSERT_TRUE(PumpUntil([&] { return notebook.GetPageCount() == 2; }));
    ASSERT_TRUE(PumpUntil([&] { return Transcript(*notebook.GetTab(1)).EndsWith("hi from Carol"); }));
    EXPECT_EQ(notebook.GetCurrentTab(), bobTab);
    ASSERT_TRUE(LoopUntil([&] { return wxWindow::FindFocus() == bobTab->GetEditor(); }));
    TypeAndEnter("still you");
    ASSERT_TRUE(LoopUntil([&] { return bob.texts.size() == 2; }));
    EXPECT_EQ(bob.texts.back(), "still you");
    EXPECT_TRUE(carol.texts.empty());
}

TEST_F(ConversationKeyboard, ClickingATabThenTypingReachesThatTabsPartner)
{
    Window window;
    MessengerPanel* page = SignIn(window, kAlice);
    ASSERT_TRUE(page);
    SessionNotebook& notebook = *page->GetConversationNotebook();
    Peer bob(Server(), kBob);
    Peer carol(Server(), kCarol);
    SessionPanel* bobTab = page->OpenConversation(kBob);
    SessionPanel* carolTab = page->OpenConversation(kCarol);
    ASSERT_EQ(notebook.GetCurrentTab(), carolTab);
    // The tabs have their places on the screen.
    ASSERT_TRUE(LoopUntil([&] { return TabOnScreen(notebook, 0).x >= 0; }));

    struct Step
    {
        SessionPanel* tab;
        Peer* partner;
        const char* text;
    };
    const Step steps[] = {{bobTab, &bob, "to Bob after a click"}, {carolTab, &carol, "to Carol after a click"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        const wxPoint tab = TabOnScreen(notebook, notebook.FindPageIndex(step.tab));
        ASSERT_GE(tab.x, 0);
        wxUIActionSimulator mouse;
        mouse.MouseMove(tab);
        mouse.MouseClick();
        ASSERT_TRUE(LoopUntil([&] { return notebook.GetCurrentTab() == step.tab; }));
        ASSERT_TRUE(LoopUntil([&] { return wxWindow::FindFocus() == step.tab->GetEditor(); }));
        const size_t before = step.partner->texts.size();
        TypeAndEnter(step.text);
        ASSERT_TRUE(LoopUntil([&] { return step.partner->texts.size() == before + 1; }));
        EXPECT_EQ(step.partner->texts.back(), step.text);
    }
}

// The status by the keyboard alone: Tab reaches the status link, Enter
// opens its menu (the current status checked) and an access key picks a
// status; "File > My Status" by its access keys does the same.
TEST_F(ConversationKeyboard, TheStatusChangesFromTheKeyboard)
{
    Window window;
    MessengerPanel* page = SignIn(window, kAlice);
    ASSERT_TRUE(page);
    ContactPanel& panel = *page->GetContactPanel();
    wxGenericHyperlinkCtrl* link = panel.GetStatusLink();
    PointAt(window.Frame());
    ASSERT_TRUE(LoopUntil([&] { return link->GetLabel() == "Alice (Online)"; })) << link->GetLabel();

    link->SetFocus();
    ASSERT_TRUE(LoopUntil([&] { return wxWindow::FindFocus() == link; }));
    // The focused link is drawn differently from the unfocused one.
    EXPECT_TRUE(link->GetFont().GetUnderlined());

    // The menu runs its own loop: the keys that choose in it are pressed
    // once it is up.
    wxTimer inMenu;
    inMenu.Bind(wxEVT_TIMER, [](wxTimerEvent&) { wxUIActionSimulator().Char('a'); });
    inMenu.StartOnce(500);
    wxUIActionSimulator().Char(WXK_RETURN);
    ASSERT_TRUE(LoopUntil([&] { return page->GetEngine().GetOwnContact()->GetStatus() == "AWY"; }))
        << link->GetLabel();
    EXPECT_EQ(link->GetLabel(), "Alice (Away)");
    const wxMenuItem* away = panel.GetStatusMenu()->FindItem(2000 + PresenceStatus::IndexOfCode("AWY"));
    ASSERT_TRUE(away);
    EXPECT_TRUE(away->IsChecked());

    // Alt+F, S (My Status), B (Busy).
    wxTimer inFileMenu;
    inFileMenu.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
        wxUIActionSimulator keys;
        keys.Char('s');
        wxMilliSleep(100);
        keys.Char('b');
    });
    wxUIActionSimulator().Char('f', wxMOD_ALT);
    inFileMenu.StartOnce(300);
    ASSERT_TRUE(LoopUntil([&] { return page->GetEngine().GetOwnContact()->GetStatus() == "BSY"; }))
        << link->GetLabel();
    EXPECT_EQ(link->GetLabel(), "Alice (Busy)");
    EXPECT_TRUE(window.Frame().GetMenuBar()->IsChecked(MainFrameIds::Get().firstStatus +
                                                       PresenceStatus::IndexOfCode("BSY")));
}
