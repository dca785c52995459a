// The contact list view in the real window on the real engine against the
// local test server: the tree after sign-in, live presence and counted
// group labels, nicknames, search, the context menus and what each command
// sends, drag and drop, blocking, the contact popup and the status menu.
// Commands are checked by what the server answers (the engine's events
// that come back) or what a peer sees.
#include "ContactListSupport.h"
#include "ConversationSupport.h"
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
#include "ui/conversations/SessionNotebook.h"
#include "ui/conversations/SessionEditor.h"
#include "ui/conversations/SessionPanel.h"
#include "ui/mainwindow/AddContactDialog.h"
#include "ui/mainwindow/MainFrame.h"
#include "ui/options/ConfigWindow.h"
#include "ui/mainwindow/MessengerPanel.h"

#include <gtest/gtest.h>
#include <map>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/ffile.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/filename.h>
#include <wx/hyperlink.h>
#include <wx/generic/hyperlink.h>
#include <wx/menu.h>
#include <wx/srchctrl.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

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
    // The groups with their contacts counted, every contact of a group
    // under it; then the contacts in no group (FL-only John too) under
    // their own heading, open.
    EXPECT_EQ(Texts(Tree()), (std::vector<wxString>{"Friends (0/5)", "Work (0/1)", "Other contacts (0/4)"}));
    const wxTreeItemId other = Tree().FindGroupItem(wxString());
    ASSERT_TRUE(other.IsOk());
    EXPECT_EQ(Texts(Tree(), other), (std::vector<wxString>{"Bojo", "Erin", "John", "Smith"}));
    EXPECT_TRUE(Tree().IsExpanded(other));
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
    ASSERT_TRUE(WaitFor([&] { return Texts(Tree(), Tree().FindGroupItem(wxString())).front() == "Erin"; }));
    EXPECT_EQ(Tree().GetItemText(Tree().FindGroupItem(wxString())), "Other contacts (1/4)");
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
    wxSearchCtrl* box = Panel().GetSearchBox();
    for (const Case& c : cases) {
        SCOPED_TRACE(("'" + c.typed + "'").utf8_string());
        Type(box, c.typed);
        const bool searching = !contacttree::SearchText(c.typed).empty();
        EXPECT_EQ(Panel().GetSearchTree()->IsShown(), searching);
        EXPECT_EQ(Tree().IsShown(), !searching);
        if (searching) {
            EXPECT_EQ(Texts(*Panel().GetSearchTree()), c.shown);
        } else {
            EXPECT_EQ(Texts(*Panel().GetSearchTree()).size(), 0u);
        }
        // A search that finds nobody says so.
        EXPECT_EQ(Panel().GetNoMatchLine()->IsShown(), searching && c.shown.empty());
        if (searching && c.shown.empty()) {
            EXPECT_EQ(Panel().GetNoMatchLine()->GetLabel(), "No contacts match");
        }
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

// Moving a contact needs no mouse: the menu key on the selected contact,
// "Move to Group" by its access key, the group by Enter; the contact lands
// in that group and leaves its old one.
TEST_F(ContactList, MoveToGroupByTheKeyboard)
{
    MsnContactList& list = *Engine().GetContactList();
    wxString work;
    for (const auto& group : list.GetGroups())
        if (group->GetName() == "Work")
            work = group->GetId();
    const wxRect screen = m_window->Frame().GetScreenRect();
    wxUIActionSimulator().MouseMove(screen.GetLeft() + screen.GetWidth() / 2, screen.GetTop() + 10);
    Tree().SetFocus();
    Tree().SelectItem(Find(Tree(), "Carol", Group("Friends")));
    ASSERT_TRUE(conversationtest::LoopUntil([&] { return wxWindow::FindFocus() == &Tree(); }));

    // The menu runs its own loop: the keys in it are pressed once it is up.
    wxTimer inMenu;
    inMenu.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
        wxUIActionSimulator keys;
        keys.Char('v');
        wxMilliSleep(200);
        keys.Char(WXK_RETURN);
    });
    inMenu.StartOnce(500);
    wxUIActionSimulator().Char(WXK_MENU);
    ASSERT_TRUE(conversationtest::LoopUntil(
        [&] { return list.FindContact("carol@example.com")->GetGroups() == std::vector<wxString>{work}; }))
        << "groups: " << list.FindContact("carol@example.com")->GetGroupsText();
    EXPECT_TRUE(Find(Tree(), "Carol", Group("Work")).IsOk());
    EXPECT_FALSE(Find(Tree(), "Carol", Group("Friends")).IsOk());
}

// The search by the keyboard alone: Ctrl+F, a few letters and Enter talk to
// the match; Down from the search box goes to the matches.
TEST_F(ContactList, SearchEnterTalksToTheMatchAndDownGoesToTheMatches)
{
    SignInOther("bob@example.com");
    ASSERT_TRUE(WaitFor([&] { return Engine().GetContactList()->FindContact("bob@example.com")->IsOnline(); }));
    const wxRect screen = m_window->Frame().GetScreenRect();
    wxUIActionSimulator keys;
    keys.MouseMove(screen.GetLeft() + screen.GetWidth() / 2, screen.GetTop() + 10);
    Tree().SetFocus();
    ASSERT_TRUE(conversationtest::LoopUntil([&] { return wxWindow::FindFocus() == &Tree(); }));

    keys.Char('f', wxMOD_CONTROL);
    ASSERT_TRUE(conversationtest::LoopUntil([&] { return Panel().GetSearchBox()->HasFocus(); }));
    keys.Text("bob@");
    ASSERT_TRUE(conversationtest::LoopUntil([&] { return Panel().GetSearchTree()->IsShown(); }));
    keys.Char(WXK_RETURN);
    SessionNotebook& tabs = *m_page->GetConversationNotebook();
    ASSERT_TRUE(conversationtest::LoopUntil([&] { return tabs.GetPageCount() == 1; }));
    EXPECT_EQ(tabs.GetPageText(0), "Bob");

    Panel().GetSearchBox()->SetFocus();
    Panel().GetSearchBox()->SetValue(wxString());
    ASSERT_TRUE(conversationtest::LoopUntil([&] { return Panel().GetSearchBox()->HasFocus(); }));
    keys.Text("carol");
    ASSERT_TRUE(conversationtest::LoopUntil([&] { return Panel().GetSearchTree()->IsShown(); }));
    keys.Char(WXK_DOWN);
    ContactTreeCtrl& matches = *Panel().GetSearchTree();
    ASSERT_TRUE(conversationtest::LoopUntil([&] { return wxWindow::FindFocus() == &matches; }));
    ASSERT_TRUE(matches.GetSelection().IsOk());
    EXPECT_TRUE(matches.GetItemText(matches.GetSelection()).StartsWith("Carol"));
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
    ASSERT_TRUE(WaitFor([&] { return Engine().GetOwnContact()->GetStatus() == "AWY"; }));
    // Every status, the current one checked.
    for (int i = 0; i < PresenceStatus::Count; ++i) {
        const wxMenuItem* item = menu.FindItem(2000 + i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetItemLabelText(), PresenceStatus::GetDisplayNameAt(i));
        EXPECT_EQ(item->IsChecked(), 2000 + i == away) << i;
    }

    // After a language switch the menu and the search hint are translated.
    ChooseMenu(m_window->Frame(), MainFrameIds::Get().chinese);
    EXPECT_EQ(Panel().GetStatusLink()->GetLabel().Find("Away"), wxNOT_FOUND);
    EXPECT_NE(Panel().GetStatusMenu()->GetLabel(away), "Away");
    EXPECT_NE(Panel().GetSearchBox()->GetDescriptiveText(), "Search contacts");
    ChooseMenu(m_window->Frame(), MainFrameIds::Get().english);
    EXPECT_EQ(Panel().GetSearchBox()->GetDescriptiveText(), "Search contacts");
}

namespace {

// A page whose engine is signed in without a server: the notification
// lines' calls go straight to it, as its connection would make them.
class OfflineList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!uitest::TestEnvironmentReady())
            GTEST_SKIP() << "no DISPLAY: run under xvfb-run";
        m_window = std::make_unique<Window>();
        m_page = m_window->CurrentPage();
        Server().OnSignedIn("counts@example.com", "Counts", "127.0.0.1", 1863);
        ASSERT_TRUE(uitest::PumpUntil([&] { return m_page->GetContactPanel() != nullptr; }));
    }
    void TearDown() override { m_window.reset(); }

    NotificationHandler& Server() { return m_page->GetEngine().GetNotificationHandler(); }
    ContactTreeCtrl& Tree() { return *m_page->GetContactPanel()->GetContactTree(); }
    const MsnContactList& List() { return *m_page->GetEngine().GetContactList(); }
    // Lets the engine's events reach the tree.
    void Pump() { guitest::PumpEvents(30); }

    // The label a group (empty id: the contacts in no group) should show,
    // counted from the engine's list; empty when it should not be there.
    wxString Expected(const wxString& groupId, const wxString& name)
    {
        if (!groupId.empty() && !List().FindGroup(groupId))
            return wxString();
        int online = 0;
        int total = 0;
        for (const auto& entry : List().GetContacts()) {
            const MsnContact& contact = *entry.second;
            const auto& groups = contact.GetGroups();
            const bool member = groupId.empty() ? groups.empty()
                                                : std::find(groups.begin(), groups.end(), groupId) != groups.end();
            if (!contact.IsOnList(MsnContact::kForwardList) || !member)
                continue;
            ++total;
            online += contact.IsOnline() ? 1 : 0;
        }
        return groupId.empty() && total == 0 ? wxString() : contacttree::GroupLabel(name, online, total);
    }
    void ExpectLabels()
    {
        Pump();
        for (const auto& [id, name] : {std::make_pair(wxString("g1"), wxString("Friends")),
                                       std::make_pair(wxString("g2"), wxString("Work")),
                                       std::make_pair(wxString(), contacttree::OtherContactsName())}) {
            const wxTreeItemId item = Tree().FindGroupItem(id);
            EXPECT_EQ(item.IsOk() ? Tree().GetItemText(item) : wxString(), Expected(id, name)) << name;
        }
    }
    static wxString Address(int c) { return wxString::Format("c%02d@example.com", c); }
    static wxString Id(int c) { return wxString::Format("id-c%02d", c); }

    std::unique_ptr<Window> m_window;
    MessengerPanel* m_page = nullptr;
};

// A change of the forward list (a ListChange's list unless set).
ListChange GroupChange(ListChange::Kind kind, const wxString& id, const wxString& groupId)
{
    ListChange change;
    change.kind = kind;
    change.id = id;
    change.groupId = groupId;
    return change;
}

} // namespace

// The counted group labels follow contacts listed, coming online, changing
// presence, names and pictures, added, removed, moved between groups and
// out of every group, each step checked against the engine's list; and no
// change counts a group again: one that leaves the contact's items in
// their places walks over no other item, one that moves an item only over
// its siblings once, for its sorted place.
TEST_F(OfflineList, GroupLabelsFollowEveryChangeWithoutCountingAGroupAgain)
{
    constexpr int kContacts = 30;
    Server().OnSyncReply("1", kContacts, 2);
    Server().OnGroupListed("g1", "Friends");
    Server().OnGroupListed("g2", "Work");
    for (int c = 0; c < kContacts; ++c) {
        ListedContact contact;
        contact.address = Address(c);
        contact.name = wxString::Format("Contact %02d", c);
        contact.id = Id(c);
        contact.lists = MsnContact::kForwardList | MsnContact::kAllowList;
        if (c % 3 == 0)
            contact.groups = {"g1"};
        else if (c % 3 == 1)
            contact.groups = {"g1", "g2"};
        Server().OnContactListed(contact);
    }
    ASSERT_TRUE(uitest::PumpUntil([&] { return Tree().FindGroupItem("g1").IsOk(); }));
    ExpectLabels();
    for (int c = 0; c < 12; ++c)
        Server().OnContactStatusChanged(Address(c), "NLN");
    ExpectLabels();

    // Lines that leave every item in its place: another online status, a
    // new picture, a line that changes nothing, an offline contact going
    // offline.
    size_t visited = Tree().GetVisitedItems();
    Server().OnContactStatusChanged(Address(0), "BSY");
    Server().OnContactPictureChanged(
        Address(1), MakePictureObject(Address(1), std::vector<uint8_t>(8, 1), "0"));
    for (int c : {2, 4}) {
        Server().OnContactNameChanged(Address(c), wxString::Format("Contact %02d", c));
        Server().OnContactStatusChanged(Address(c), "NLN");
        Server().OnContactPictureChanged(Address(c), std::nullopt);
    }
    Server().OnContactStatusChanged(Address(20), wxString());
    ExpectLabels();
    EXPECT_EQ(Tree().GetVisitedItems(), visited);

    // One going offline moves below the online ones: its siblings once.
    visited = Tree().GetVisitedItems();
    Server().OnContactStatusChanged(Address(3), wxString());
    ExpectLabels();
    EXPECT_LE(Tree().GetVisitedItems() - visited, Tree().GetChildrenCount(Tree().FindGroupItem("g1"), false));

    // Added (into no group), into a group, online; moved between groups;
    // out of its only group; off the list; a group removed with its members.
    ListChange added;
    added.address = "new@example.com";
    added.id = "id-new";
    added.name = "New";
    Server().OnListChanged(added);
    ExpectLabels();
    Server().OnListChanged(GroupChange(ListChange::Kind::Added, "id-new", "g2"));
    Server().OnContactStatusChanged("new@example.com", "NLN");
    ExpectLabels();
    Server().OnListChanged(GroupChange(ListChange::Kind::Added, Id(6), "g2"));
    Server().OnListChanged(GroupChange(ListChange::Kind::Removed, Id(6), "g1"));
    ExpectLabels();
    Server().OnListChanged(GroupChange(ListChange::Kind::Removed, Id(9), "g1"));
    ExpectLabels();
    Server().OnListChanged(GroupChange(ListChange::Kind::Removed, Id(10), wxString()));
    Server().OnListChanged(GroupChange(ListChange::Kind::Removed, Id(5), wxString()));
    ExpectLabels();
    for (int c = 0; c < kContacts; c += 2)
        Server().OnContactStatusChanged(Address(c), c % 4 ? "AWY" : "");
    ExpectLabels();
    Server().OnGroupRemoved("g2");
    ExpectLabels();
}

namespace {

// The access key of a label ("&File", "文件(&F)"), upper case; 0 for none.
wxChar AccessKeyOf(const wxString& label)
{
    for (size_t i = 0; i + 1 < label.size(); ++i) {
        if (label[i] != '&')
            continue;
        if (label[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<wxChar>(wxToupper(label[i + 1]));
    }
    return 0;
}

// No two items of the menu share an access key; each submenu likewise.
void ExpectDistinctKeys(const wxMenu& menu, const wxString& where)
{
    std::map<wxChar, wxString> seen;
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator())
            continue;
        const wxString label = item->GetItemLabel().BeforeFirst('\t');
        if (const wxChar key = AccessKeyOf(label)) {
            const auto [first, fresh] = seen.emplace(key, label);
            EXPECT_TRUE(fresh) << where << ": \"" << label << "\" and \"" << first->second << "\"";
        }
        if (item->GetSubMenu())
            ExpectDistinctKeys(*item->GetSubMenu(), where + " > " + label);
    }
}

// The labels of the controls below `window` that carry access keys, each
// page of a notebook apart.
void CollectKeys(wxWindow& window, const wxString& where, std::map<wxChar, wxString>& seen)
{
    for (wxWindow* child : window.GetChildren()) {
        if (child->IsTopLevel())
            continue;
        if (auto* book = wxDynamicCast(child, wxBookCtrlBase)) {
            for (size_t i = 0; i < book->GetPageCount(); ++i) {
                std::map<wxChar, wxString> page = seen;
                CollectKeys(*book->GetPage(i), where + " > " + book->GetPageText(i), page);
            }
            continue;
        }
        const bool labelled = wxDynamicCast(child, wxStaticText) || wxDynamicCast(child, wxButton) ||
                              wxDynamicCast(child, wxCheckBox) || wxDynamicCast(child, wxRadioButton) ||
                              wxDynamicCast(child, wxStaticBox);
        if (labelled)
            if (const wxChar key = AccessKeyOf(child->GetLabel())) {
                const auto [first, fresh] = seen.emplace(key, child->GetLabel());
                EXPECT_TRUE(fresh) << where << ": \"" << child->GetLabel() << "\" and \"" << first->second << "\"";
            }
        CollectKeys(*child, where, seen);
    }
}

void ExpectDistinctKeys(wxWindow& window, const wxString& where)
{
    std::map<wxChar, wxString> seen;
    CollectKeys(window, where, seen);
}

} // namespace

// In both languages, no two items of one menu, and no two controls of one
// window or page, share an access key.
TEST_F(ContactList, NoTwoItemsOfAMenuOrWindowShareAnAccessKey)
{
    MainFrame& frame = m_window->Frame();
    SessionPanel* tab = m_page->OpenConversation("bob@example.com");
    ASSERT_TRUE(tab);
    for (int language : {MainFrameIds::Get().chinese, MainFrameIds::Get().english}) {
        ChooseMenu(frame, language);
        SCOPED_TRACE(frame.GetMenuBar()->GetMenuLabel(0).utf8_string());
        wxMenuBar& bar = *frame.GetMenuBar();
        std::map<wxChar, wxString> titles;
        for (size_t i = 0; i < bar.GetMenuCount(); ++i) {
            const wxChar key = AccessKeyOf(bar.GetMenuLabel(i));
            EXPECT_TRUE(titles.emplace(key, bar.GetMenuLabel(i)).second) << bar.GetMenuLabel(i);
            ExpectDistinctKeys(*bar.GetMenu(i), bar.GetMenuLabel(i));
        }
        for (const wxString& item : {wxString("Carol"), wxString("Friends")}) {
            const wxTreeItemId id = item == "Friends" ? Group("Friends") : Find(Tree(), item, Group("Friends"));
            ExpectDistinctKeys(*Tree().BuildContextMenu(id), item + " menu");
        }
        ExpectDistinctKeys(*Panel().GetStatusMenu(), "status menu");
        std::unique_ptr<wxMenu> editorMenu(tab->GetEditor()->CreateContextMenu());
        ExpectDistinctKeys(*editorMenu, "input box menu");
        std::unique_ptr<wxMenu> tabMenu(m_page->GetConversationNotebook()->CreateTabMenu(0));
        ExpectDistinctKeys(*tabMenu, "tab menu");
        ExpectDistinctKeys(*tab, "conversation");
        ExpectDistinctKeys(*Panel().GetParent(), "page");
        {
            ConfigWindow options(&frame, &Engine());
            options.LoadValues();
            ExpectDistinctKeys(options, "Options");
        }
        {
            AddContactDialog add(&frame, Engine());
            ExpectDistinctKeys(add, "Add Contact");
        }
    }
}
