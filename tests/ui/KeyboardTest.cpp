// The keys reach what decides them, in the real window against the local
// test server: the conversation tabs' keys from the input box, and the
// contact list's keys (Enter on a group, F2 renaming a group without its
// count, Ctrl+F and Escape for the search). What each key decides is in
// the presenter tests.
#include "ContactListSupport.h"
#include "MainWindowSupport.h"

#include "app/GuiTestSupport.h"
#include "engine/MsnContactList.h"
#include "engine/MsnGroup.h"
#include "engine/MsnMessenger.h"
#include "engine/MsnSessionList.h"
#include "ui/contacts/ContactPanel.h"
#include "ui/contacts/ContactTreeCtrl.h"
#include "ui/conversations/SessionEditor.h"
#include "ui/conversations/SessionNotebook.h"
#include "ui/conversations/SessionPanel.h"
#include "ui/mainwindow/MessengerPanel.h"

#include <gtest/gtest.h>
#include <wx/srchctrl.h>
#include <wx/textctrl.h>

using namespace mainwindowtest;

namespace {

// A key as the toolkit first reports it: the hook of the window with the
// focus, then (when nothing took it) the key itself.
void PressKey(wxWindow& window, int key, bool control = false, bool alt = false, bool shift = false)
{
    for (wxEventType type : {wxEVT_CHAR_HOOK, wxEVT_KEY_DOWN}) {
        wxKeyEvent event(type);
        event.m_keyCode = key;
        event.m_controlDown = control;
        event.m_altDown = alt;
        event.m_shiftDown = shift;
        event.SetEventObject(&window);
        if (window.GetEventHandler()->ProcessEvent(event) && !event.GetSkipped())
            return;
    }
}

class Keyboard : public contactlisttest::SignedInList
{
protected:
    bool HasGroup(const wxString& name)
    {
        for (const auto& group : Engine().GetContactList()->GetGroups())
            if (group->GetName() == name)
                return true;
        return false;
    }
};

} // namespace

TEST_F(Keyboard, TabKeysFromTheInputBox)
{
    SessionNotebook& notebook = *m_page->GetConversationNotebook();
    for (const char* address : {"bob@example.com", "carol@example.com", "dave@example.com"})
        m_page->OpenConversation(address);
    ASSERT_EQ(notebook.GetPageCount(), 3u);
    auto input = [&]() -> wxWindow& { return *notebook.GetCurrentTab()->GetEditor(); };
    EXPECT_EQ(notebook.GetSelection(), 2);
    PressKey(input(), WXK_PAGEDOWN, true);
    EXPECT_EQ(notebook.GetSelection(), 0);
    PressKey(input(), WXK_TAB, true, false, true);
    EXPECT_EQ(notebook.GetSelection(), 2);
    PressKey(input(), '2', false, true);
    EXPECT_EQ(notebook.GetSelection(), 1);
    PressKey(input(), 'W', true);
    ASSERT_EQ(notebook.GetPageCount(), 2u);
    EXPECT_FALSE(m_page->GetEngine().GetSessions().FindSingleWith("carol@example.com"));
}

TEST_F(Keyboard, ContactListKeysRenameOpenAndSearch)
{
    const wxTreeItemId friends = contactlisttest::Find(Tree(), "Friends (");
    ASSERT_TRUE(friends.IsOk());
    Tree().SetFocus();
    Tree().SelectItem(friends);
    const bool open = Tree().IsExpanded(friends);
    PressKey(Tree(), WXK_RETURN);
    EXPECT_NE(Tree().IsExpanded(friends), open);

    // F2: the name alone is edited, and the server gets the new name only.
    PressKey(Tree(), WXK_F2);
    wxTextCtrl* edit = Tree().GetEditControl();
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->GetValue(), "Friends");
    edit->ChangeValue("Pals");
    wxKeyEvent enter(wxEVT_CHAR);
    enter.m_keyCode = WXK_RETURN;
    enter.SetEventObject(edit);
    edit->GetEventHandler()->ProcessEvent(enter);
    EXPECT_EQ(Tree().GetItemText(friends), "Pals (0/5)");
    ASSERT_TRUE(PumpUntil([&] { return HasGroup("Pals"); }, 20000));
    EXPECT_FALSE(HasGroup("Friends"));
    guitest::PumpEvents(100);
    EXPECT_EQ(Tree().GetItemText(contactlisttest::Find(Tree(), "Pals")), "Pals (0/5)");

    // Ctrl+F goes to the search box; Escape in it clears the search.
    PressKey(Tree(), 'F', true);
    EXPECT_EQ(wxWindow::FindFocus(), Panel().GetSearchBox());
    Type(Panel().GetSearchBox(), "jo");
    ASSERT_TRUE(Panel().GetSearchTree()->IsShown());
    PressKey(*Panel().GetSearchBox(), WXK_ESCAPE);
    EXPECT_FALSE(Panel().GetSearchTree()->IsShown());
    EXPECT_TRUE(Tree().IsShown());
    EXPECT_EQ(Panel().GetSearchBox()->GetValue(), "");
}

// The contact card closes when the pointer leaves the contact's row, on
// Escape, and on a click.
TEST_F(Keyboard, TheContactCardClosesOnLeaveEscapeAndClick)
{
    using contactlisttest::ClickIcon;
    using contactlisttest::Find;
    const wxTreeItemId erin = Find(Tree(), "Erin");
    const wxTreeItemId friends = Find(Tree(), "Friends (");
    Tree().SetFocus();
    Tree().Update();
    guitest::PumpEvents(50);
    wxRect other;
    ASSERT_TRUE(Tree().GetBoundingRect(friends, other));
    auto mouse = [&](wxEventType type, const wxPoint& at) {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.SetEventObject(&Tree());
        Tree().GetEventHandler()->ProcessEvent(event);
    };

    ClickIcon(Tree(), erin);
    ASSERT_NE(Tree().GetPopup(), nullptr);
    mouse(wxEVT_MOTION, other.GetPosition() + wxPoint(2, 2));
    EXPECT_EQ(Tree().GetPopup(), nullptr) << "the pointer left the row";

    ClickIcon(Tree(), erin);
    ASSERT_NE(Tree().GetPopup(), nullptr);
    PressKey(Tree(), WXK_ESCAPE);
    EXPECT_EQ(Tree().GetPopup(), nullptr) << "Escape";

    ClickIcon(Tree(), erin);
    ASSERT_NE(Tree().GetPopup(), nullptr);
    mouse(wxEVT_LEFT_DOWN, other.GetPosition() + wxPoint(2, 2));
    EXPECT_EQ(Tree().GetPopup(), nullptr) << "a click";
}
