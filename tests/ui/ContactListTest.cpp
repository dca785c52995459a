// The contact list view in the real window on the real engine against the
// local test server: the tree after sign-in, live presence and counted
// group labels, nicknames, search, the context menus and what each command
// sends, drag and drop, blocking, the contact popup and the status menu.
// Commands are checked by what the server answers (the engine's events
// that come back) or what a peer sees.
#include "ContactListSupport.h"
#include "MainWindowSupport.h"

#include "app/GuiTestSupport.h"
#include "engine/MsnContact.h"
#include "engine/MsnContactList.h"
#include "engine/MsnEvent.h"
#include "engine/MsnMessenger.h"
#include "engine/MsnSession.h"
#include "engine/MsnSessionList.h"
#include "engine/PresenceStatus.h"
#include "settings/GlobalSettings.h"
#include "ui/contacts/ContactPanel.h"
#include "ui/contacts/ContactTreeCtrl.h"
#include "ui/contacts/PropertyWindow.h"
#include "ui/mainwindow/MainFrame.h"
#include "ui/mainwindow/MessengerPanel.h"

#include <gtest/gtest.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/hyperlink.h>
#include <wx/generic/hyperlink.h>
#include <wx/menu.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>

using namespace mainwindowtest;
using namespace contactlisttest;
using contacttree::MenuItem;
using testsupport::TestServerProcess;

namespace {

class ContactList : public contactlisttest::SignedInList
{
};

} // namespace

TEST_F(ContactList, TreeAfterSignInWithLivePresenceCountsAndNicknames)
{
    // Contacts in no group first (FL-only John too), then the groups with
    // their contacts counted; every contact of a group under it.
    EXPECT_EQ(Texts(Tree()), (std::vector<wxString>{"Bojo", "Erin", "John", "Smith", "Friends (0/5)",
                                                    "Work (0/1)"}));
    EXPECT_EQ(Texts(Tree(), Group("Friends")),
              (std::vector<wxString>{"Bob", "Carol", "Dave", "Frank", "Gina"}));
    EXPECT_EQ(Texts(Tree(), Group("Work")), (std::vector<wxString>{"Bob"}));
    EXPECT_FALSE(Find(Tree(), "Xavier").IsOk());
    EXPECT_EQ(Tree().GetItemImage(Find(Tree(), "Erin")), PresenceStatus::IconOffline);
    // One expander per group (the tree's own, no picture beside it), no lines.
    EXPECT_EQ(Tree().GetItemImage(Group("Friends")), -1);
    EXPECT_TRUE(Tree().HasFlag(wxTR_NO_LINES));
    EXPECT_FALSE(Tree().HasFlag(wxTR_LINES_AT_ROOT));
    Tree().Expand(Group("Friends"));
    EXPECT_TRUE(Tree().IsExpanded(Group("Friends")));
    EXPECT_EQ(Tree().GetItemImage(Group("Friends")), -1);
    EXPECT_TRUE(Panel().GetPicture()->GetBitmap().IsOk());

    // Presence: online contacts rise above offline ones; bob is in two
    // groups and both his items and both counts follow.
    MsnMessenger& frank = SignInOther("frank@example.com");
    SignInOther("bob@example.com");
    ASSERT_TRUE(WaitFor([&] { return Tree().GetItemText(Group("Friends")) == "Friends (2/5)"; }))
        << Tree().GetItemText(Group("Friends"));
    EXPECT_EQ(Tree().GetItemText(Group("Work")), "Work (1/1)");
    EXPECT_EQ(Texts(Tree(), Group("Friends")),
              (std::vector<wxString>{"Bob", "Frank", "Carol", "Dave", "Gina"}));
    EXPECT_EQ(Tree().GetItemImage(Find(Tree(), "Bob", Group("Work"))), PresenceStatus::IconOnline);
    SignInOther("erin@example.com");
    ASSERT_TRUE(WaitFor([&] { return Texts(Tree()).front() == "Erin"; }));
    m_others[1]->Engine().SetStatus("BSY");
    ASSERT_TRUE(WaitFor([&] {
        return Tree().GetItemImage(Find(Tree(), "Bob", Group("Work"))) == PresenceStatus::IconBusy &&
               Tree().GetItemImage(Find(Tree(), "Bob", Group("Friends"))) == PresenceStatus::IconBusy;
    }));
    m_others[1]->Engine().SignOut();
    ASSERT_TRUE(WaitFor([&] { return Tree().GetItemText(Group("Friends")) == "Friends (1/5)"; }));
    EXPECT_EQ(Tree().GetItemText(Group("Work")), "Work (0/1)");
    EXPECT_EQ(Tree().GetItemImage(Find(Tree(), "Bob", Group("Work"))), PresenceStatus::IconOffline);

    // A nickname typed in place is kept when the friendly name changes.
    const wxTreeItemId frankItem = Find(Tree(), "Frank", Group("Friends"));
    Choose(Tree(), frankItem, MenuItem::SetNickname);
    ASSERT_NE(Tree().GetEditControl(), nullptr);
    Tree().GetEditControl()->SetValue("Franky");
    Tree().EndEditLabel(frankItem, false);
    guitest::PumpEvents(20);
    EXPECT_EQ(Engine().GetContactList()->FindContact("frank@example.com")->GetNickname(), "Franky");
    EXPECT_TRUE(Find(Tree(), "Franky", Group("Friends")).IsOk());
    frank.SetDisplayName("Francis");
    ASSERT_TRUE(WaitFor(
        [&] { return Engine().GetContactList()->FindContact("frank@example.com")->GetName() == "Francis"; }));
    guitest::PumpEvents(20);
    EXPECT_TRUE(Find(Tree(), "Franky", Group("Friends")).IsOk());
    EXPECT_FALSE(Find(Tree(), "Francis", Group("Friends")).IsOk());
    // "Cancel Nickname" shows the friendly name again.
    Choose(Tree(), Find(Tree(), "Franky", Group("Friends")), MenuItem::CancelNickname);
    EXPECT_TRUE(Find(Tree(), "Francis", Group("Friends")).IsOk());
    EXPECT_EQ(Engine().GetContactList()->FindContact("frank@example.com")->GetNickname(), "");
}

TEST_F(ContactList, SearchFindsNameAddressOrNicknameAnywhere)
{
    Engine().SetNickname("gina@example.com", "Joker");
    struct Case
    {
        wxString typed;
        std::vector<wxString> shown; // empty: the full tree is back
    };
    const Case cases[] = {
        {"jo", {"Bojo", "John", "Joker", "Smith"}},
        {"JO", {"Bojo", "John", "Joker", "Smith"}},
        {"  jO ", {"Bojo", "John", "Joker", "Smith"}},
        {"bob@", {"Bob"}},
        {"ohn", {"John"}},
        {"nobody", {}},
        {"   ", {}},
        {"", {}},
    };
    wxTextCtrl* box = Panel().GetSearchBox();
    for (const Case& c : cases) {
        SCOPED_TRACE(("'" + c.typed + "'").utf8_string());
        Type(box, c.typed);
        const bool searching = !contacttree::SearchText(c.typed).empty();
        EXPECT_EQ(Panel().GetSearchTree()->IsShown(), searching);
        EXPECT_EQ(Tree().IsShown(), !searching);
        if (searching)
            EXPECT_EQ(Texts(*Panel().GetSearchTree()), c.shown);
        else
            EXPECT_EQ(Texts(*Panel().GetSearchTree()).size(), 0u);
    }
    // The search tree stands apart from the engine's updates; the full tree
    // is untouched.
    EXPECT_TRUE(Group("Friends").IsOk());
}

TEST_F(ContactList, ContextMenusOfferWhatFitsAndSendTheirCommands)
{
    SignInOther("carol@example.com");
    SignInOther("bob@example.com");
    ASSERT_TRUE(WaitFor([&] { return Tree().GetItemText(Group("Friends")) == "Friends (2/5)"; }))
        << Tree().GetItemText(Group("Friends"));
    const wxTreeItemId bob = Find(Tree(), "Bob", Group("Friends"));
    const wxTreeItemId dave = Find(Tree(), "Dave", Group("Friends"));

    // Online/offline: Send Message and Send File.
    for (MenuItem command : {MenuItem::SendMessage, MenuItem::SendFile, MenuItem::SendNudge}) {
        bool enabled = false;
        ASSERT_TRUE(MenuOffers(Tree(), bob, command, &enabled));
        EXPECT_TRUE(enabled);
        ASSERT_TRUE(MenuOffers(Tree(), dave, command, &enabled));
        EXPECT_FALSE(enabled);
    }
    EXPECT_FALSE(MenuOffers(Tree(), Find(Tree(), "Erin"), MenuItem::RemoveFromGroup));
    EXPECT_TRUE(MenuOffers(Tree(), dave, MenuItem::RemoveFromGroup));

    // Invite: only with a current conversation the contact is not in.
    bool enabled = true;
    ASSERT_TRUE(MenuOffers(Tree(), bob, MenuItem::Invite, &enabled));
    EXPECT_FALSE(enabled);
    Choose(Tree(), Find(Tree(), "Carol", Group("Friends")), MenuItem::SendMessage);
    std::shared_ptr<MsnSession> conversation = m_page->GetCurrentConversation();
    ASSERT_NE(conversation, nullptr);
    EXPECT_TRUE(conversation->IsSingleWith("carol@example.com"));
    ASSERT_TRUE(MenuOffers(Tree(), Find(Tree(), "Carol", Group("Friends")), MenuItem::Invite, &enabled));
    EXPECT_FALSE(enabled);
    Choose(Tree(), bob, MenuItem::Invite);
    EXPECT_TRUE(conversation->HasParticipant("bob@example.com"));

    // Send File, View Message History and adding and deleting a group ask
    // the user first: ContactListPresenterTest. A group with contacts
    // cannot be deleted.
    ASSERT_TRUE(MenuOffers(Tree(), Group("Friends"), MenuItem::DeleteGroup, &enabled));
    EXPECT_FALSE(enabled);

    // Renaming a group in place: the counted label keeps the new name.
    const wxTreeItemId work = Group("Work");
    Choose(Tree(), work, MenuItem::RenameGroup);
    ASSERT_NE(Tree().GetEditControl(), nullptr);
    Tree().GetEditControl()->SetValue("Office");
    Tree().EndEditLabel(work, false);
    ASSERT_TRUE(WaitFor([&] { return Find(Tree(), "Office (").IsOk(); })) << Texts(Tree()).back();
    EXPECT_EQ(Tree().GetItemText(Find(Tree(), "Office (")), "Office (1/1)");

    // Remove From This Group, then Delete Contact: the server's answers
    // take the items away.
    Choose(Tree(), Find(Tree(), "Bob", Find(Tree(), "Office")), MenuItem::RemoveFromGroup);
    ASSERT_TRUE(WaitFor([&] { return Tree().GetItemText(Find(Tree(), "Office")) == "Office (0/0)"; }));
    EXPECT_TRUE(Find(Tree(), "Bob", Group("Friends")).IsOk());
    Choose(Tree(), dave, MenuItem::DeleteContact);
    ASSERT_TRUE(WaitFor([&] { return !Find(Tree(), "Dave", Group("Friends")).IsOk(); }));
    EXPECT_FALSE(Engine().GetContactList()->FindContact("dave@example.com")->IsOnList(MsnContact::kForwardList));
    EXPECT_EQ(Tree().GetItemText(Group("Friends")), "Friends (2/4)");
}

TEST_F(ContactList, DragAndDropMovesBetweenGroupsWithAddThenRemove)
{
    std::vector<wxString>& answers = m_seen;
    m_page->Bind(EVT_MSN_CONTACT_JOINED_GROUP, [this](MsnEvent& e) {
        m_seen.push_back("join " + e.GetString());
        e.Skip();
    });
    m_page->Bind(EVT_MSN_CONTACT_LEFT_GROUP, [this](MsnEvent& e) {
        m_seen.push_back("leave " + e.GetString());
        e.Skip();
    });
    MsnContactList& list = *Engine().GetContactList();
    wxString friends, work;
    for (const auto& group : list.GetGroups())
        (group->GetName() == "Friends" ? friends : work) = group->GetId();

    auto drag = [&](const wxTreeItemId& from, const wxTreeItemId& onto) {
        // As the control sends it: a drag must be allowed explicitly.
        wxTreeEvent begin(wxEVT_TREE_BEGIN_DRAG, &Tree(), from);
        begin.Veto();
        Tree().GetEventHandler()->ProcessEvent(begin);
        EXPECT_TRUE(begin.IsAllowed());
        wxTreeEvent end(wxEVT_TREE_END_DRAG, &Tree(), onto);
        Tree().GetEventHandler()->ProcessEvent(end);
    };

    // Carol onto the Work group: shown there at once; add, then remove.
    drag(Find(Tree(), "Carol", Group("Friends")), Group("Work"));
    EXPECT_TRUE(Find(Tree(), "Carol", Group("Work")).IsOk());
    EXPECT_FALSE(Find(Tree(), "Carol", Group("Friends")).IsOk());
    ASSERT_TRUE(WaitFor([&] { return answers.size() >= 2; }));
    EXPECT_EQ(answers, (std::vector<wxString>{"join " + work, "leave " + friends}));
    EXPECT_EQ(list.FindContact("carol@example.com")->GetGroups(), std::vector<wxString>{work});
    ASSERT_TRUE(WaitFor([&] { return Tree().GetItemText(Group("Work")) == "Work (0/2)"; }));
    EXPECT_EQ(Tree().GetItemText(Group("Friends")), "Friends (0/4)");

    // Onto a contact of its own group: nothing is sent. A group cannot be
    // dragged.
    answers.clear();
    drag(Find(Tree(), "Carol", Group("Work")), Find(Tree(), "Bob", Group("Work")));
    wxTreeEvent groupDrag(wxEVT_TREE_BEGIN_DRAG, &Tree(), Group("Work"));
    groupDrag.Veto();
    Tree().GetEventHandler()->ProcessEvent(groupDrag);
    EXPECT_FALSE(groupDrag.IsAllowed());

    // Onto a contact in no group: to the top level, only the removal sent.
    drag(Find(Tree(), "Carol", Group("Work")), Find(Tree(), "Erin"));
    EXPECT_TRUE(Find(Tree(), "Carol").IsOk());
    ASSERT_TRUE(WaitFor([&] { return list.FindContact("carol@example.com")->GetGroups().empty(); }));
    guitest::PumpEvents(20);
    EXPECT_EQ(answers.front(), "leave " + work);
    for (const wxString& answer : answers)
        EXPECT_NE(answer, "join " + friends);
    EXPECT_TRUE(Find(Tree(), "Carol").IsOk());
    EXPECT_FALSE(Find(Tree(), "Carol", Group("Work")).IsOk());
}

TEST_F(ContactList, BlockingShowsTheBlockedIconAndThePopupSaysOffline)
{
    SignInOther("dave@example.com");
    ASSERT_TRUE(WaitFor([&] {
        return Tree().GetItemImage(Find(Tree(), "Dave", Group("Friends"))) == PresenceStatus::IconOnline;
    }));
    Tree().Expand(Group("Friends"));
    Choose(Tree(), Find(Tree(), "Dave", Group("Friends")), MenuItem::Block);
    ASSERT_TRUE(WaitFor([&] {
        return Tree().GetItemImage(Find(Tree(), "Dave", Group("Friends"))) == PresenceStatus::IconBlocked;
    }));
    EXPECT_TRUE(Engine().GetContactList()->FindContact("dave@example.com")->IsOnList(MsnContact::kBlockList));
    EXPECT_TRUE(MenuOffers(Tree(), Find(Tree(), "Dave", Group("Friends")), MenuItem::Unblock));

    // The popup: "Offline" for a blocked contact, 300 pixels wide; a second
    // click on the same icon closes it, a click on another opens anew.
    Tree().Update();
    guitest::PumpEvents(50);
    ClickIcon(Tree(), Find(Tree(), "Dave", Group("Friends")));
    ASSERT_NE(Tree().GetPopup(), nullptr);
    EXPECT_EQ(Tree().GetPopup()->GetText()->GetValue(), "Dave (Offline)\r\ndave@example.com\r\n");
    EXPECT_EQ(Tree().GetPopup()->GetText()->GetSize().GetWidth(), 300);
    EXPECT_GE(Tree().GetPopup()->GetText()->GetSize().GetHeight(), 2 * Tree().GetCharHeight());
    ClickIcon(Tree(), Find(Tree(), "Dave", Group("Friends")));
    EXPECT_EQ(Tree().GetPopup(), nullptr);
    ClickIcon(Tree(), Find(Tree(), "Dave", Group("Friends")));
    EXPECT_NE(Tree().GetPopup(), nullptr);
    ClickIcon(Tree(), Find(Tree(), "Erin"));
    ASSERT_NE(Tree().GetPopup(), nullptr);
    EXPECT_EQ(Tree().GetPopup()->GetText()->GetValue(), "Erin (Offline)\r\nerin@example.com\r\n");

    // Unblocking shows the presence icon again.
    Choose(Tree(), Find(Tree(), "Dave", Group("Friends")), MenuItem::Unblock);
    ASSERT_TRUE(WaitFor([&] {
        return Tree().GetItemImage(Find(Tree(), "Dave", Group("Friends"))) == PresenceStatus::IconOnline;
    }));
}

TEST_F(ContactList, StatusMenuChangesTheStatusAtOnce)
{
    ASSERT_TRUE(WaitFor([&] { return Panel().GetStatusLink()->GetLabel() == "Alice (Online)"; }))
        << Panel().GetStatusLink()->GetLabel();
    // (The link popping the menu up: ContactListPresenterTest.)
    wxMenu& menu = *Panel().GetStatusMenu();
    const int away = 2000 + PresenceStatus::IndexOfCode("AWY");
    wxCommandEvent choose(wxEVT_MENU, away);
    Panel().GetEventHandler()->ProcessEvent(choose);
    EXPECT_EQ(Panel().GetStatusLink()->GetLabel(), "Alice (Away)");
    EXPECT_TRUE(menu.IsChecked(away));
    ASSERT_TRUE(WaitFor([&] { return Engine().GetOwnContact()->GetStatus() == "AWY"; }));

    // After a language switch the menu is rebuilt with the choice kept.
    ChooseMenu(m_window->Frame(), MainFrameIds::Get().chinese);
    EXPECT_TRUE(Panel().GetStatusMenu()->IsChecked(away));
    EXPECT_NE(Panel().GetStatusMenu()->GetLabel(away), "Away");
    EXPECT_NE(Panel().GetSearchBox()->GetValue(), "Search Contact...");
    ChooseMenu(m_window->Frame(), MainFrameIds::Get().english);
    EXPECT_EQ(Panel().GetSearchBox()->GetValue(), "Search Contact...");
}
