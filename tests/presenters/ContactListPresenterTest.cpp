// The contact list's presenters driven through a fake tree, a fake panel
// and a fake page (no window is made), on a real engine against the local
// test server: what the menus offer, what each choice asks the user and
// sends, the one "send file" path through the conversation's presenter,
// and the status menu.
#include "FakeConversationTab.h"
#include "uisupport/TestAccounts.h"

#include "engine/MsnContact.h"
#include "engine/MsnContactList.h"
#include "engine/MsnEvent.h"
#include "engine/MsnGroup.h"
#include "engine/MsnMessenger.h"
#include "engine/MsnSession.h"
#include "engine/MsnSessionList.h"
#include "engine/PresenceStatus.h"
#include "settings/AccountSettings.h"
#include "ui/contacts/ContactListPresenter.h"
#include "ui/contacts/ContactPanelPresenter.h"
#include "ui/conversations/ConversationPresenter.h"

#include <gtest/gtest.h>
#include <wx/ffile.h>
#include <wx/filename.h>

#include <algorithm>
#include <map>
#include <vector>

using namespace uitest;
using contacttree::MenuItem;
using testsupport::TestServerProcess;

namespace {

const wxString kAlice = "alice@example.com";

struct FakeTree : ContactListView
{
    void EditChosenLabel() override { ++edits; }
    void ShowChosenLabel(const wxString& text) override { labels.push_back(text); }
    void ShowMovedContact(const ContactListItem& contact, const wxString& newGroup) override
    {
        moves.push_back(contact.key + " -> " + newGroup);
    }
    wxString AskGroupName() override
    {
        ++groupNameAsked;
        return groupName;
    }
    void ShowRefusal(const wxString& text) override { refusals.push_back(text); }
    void OpenFile(const wxString& path, std::function<void(bool)> done) override
    {
        opened.push_back(path);
        openDone = std::move(done);
    }
    void PopUpChosenMenu() override { ++menus; }
    std::function<void(bool)> openDone;
    void ToggleChosenGroup() override { ++toggles; }
    bool Confirm(const wxString& question) override
    {
        questions.push_back(question);
        return confirm;
    }

    int edits = 0;
    int menus = 0;
    int toggles = 0;
    bool confirm = false;
    std::vector<wxString> questions;
    int groupNameAsked = 0;
    wxString groupName;
    std::vector<wxString> labels, moves, refusals, opened;
};

// A conversation tab without a window, with its presenter.
struct FakeTab : FakeConversationTab
{
    FakeTab(MsnMessenger& engine, std::shared_ptr<MsnSession> session) : presenter(engine, std::move(session), *this)
    {
    }
    ConversationPresenter presenter;
};

struct FakePage : ContactListOwner
{
    explicit FakePage(MsnMessenger& e) : engine(e) {}
    std::shared_ptr<MsnSession> GetCurrentConversation() const override { return current; }
    ConversationPresenter* OpenConversationWith(const wxString& address) override
    {
        opened.push_back(address);
        auto& tab = tabs[address];
        if (!tab)
            tab = std::make_unique<FakeTab>(engine, engine.GetSessions().GetOrCreate(address));
        tab->file = file;
        current = tab->presenter.GetSessionPtr();
        return &tab->presenter;
    }
    void ShowOptions() override { ++options; }
    void RequestSignOut() override { ++signOuts; }

    MsnMessenger& engine;
    std::shared_ptr<MsnSession> current;
    std::map<wxString, std::unique_ptr<FakeTab>> tabs;
    std::vector<wxString> opened;
    wxString file; // what the tabs' file chooser answers
    int options = 0;
    int signOuts = 0;
};

struct FakePanel : ContactPanelView
{
    void PopUpStatusMenu() override { ++popped; }
    void ShowChosenStatus(const wxString& code) override { chosen.push_back(code); }
    void FocusSearch() override { done.push_back("focus search"); }
    bool CloseContactCard() override
    {
        if (!cardOpen)
            return false;
        cardOpen = false;
        done.push_back("close card");
        return true;
    }
    bool ClearSearch() override
    {
        if (!searching)
            return false;
        searching = false;
        done.push_back("clear search");
        return true;
    }
    void ShowFullList() override
    {
        shown.clear();
        noMatch.clear();
        done.push_back("full list");
    }
    void ShowMatches(const std::vector<std::shared_ptr<MsnContact>>& matches, const wxString& line) override
    {
        shown.clear();
        for (const auto& contact : matches)
            shown.push_back(contact->GetAddress());
        std::sort(shown.begin(), shown.end());
        noMatch = line;
        done.push_back("matches");
        first = matches.empty() ? nullptr : matches.front();
    }
    std::shared_ptr<MsnContact> ChosenMatch() const override { return first; }
    void SelectFirstMatch() override { done.push_back("select first"); }
    std::shared_ptr<MsnContact> first;
    bool cardOpen = false;
    bool searching = false;
    std::vector<wxString> shown; // addresses, sorted
    wxString noMatch;
    std::vector<wxString> done;
    int popped = 0;
    std::vector<wxString> chosen;
};

// What the engine reports back, for the checks.
struct Reports : wxEvtHandler
{
    std::vector<wxString> offers; // the partner of each file offer sent
};

class ContactListPresenterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_server = StartFreshServer();
        ASSERT_TRUE(m_server->IsRunning());
        m_alice = std::make_unique<OtherPerson>(*m_server, kAlice);
        m_bob = std::make_unique<OtherPerson>(*m_server, "bob@example.com");
        m_page = std::make_unique<FakePage>(Engine());
        m_presenter = std::make_unique<ContactListPresenter>(Engine(), m_tree, *m_page);
        m_reports.Bind(EVT_MSN_FILE_INVITE_SENT, [this](MsnEvent& e) {
            m_reports.offers.push_back(e.GetSession() ? e.GetSession()->FirstParticipant() : wxString());
        });
        Engine().SetEventSink(&m_reports);
        ASSERT_TRUE(PumpUntil([&] { return Contact("bob@example.com").contact->IsOnline(); }));
    }
    void TearDown() override
    {
        if (m_alice)
            Engine().SetEventSink(nullptr);
        m_presenter.reset();
        m_page.reset();
        m_bob.reset();
        m_alice.reset();
        m_server.reset();
        ForgetAccounts();
    }
    MsnMessenger& Engine() { return m_alice->Engine(); }
    wxString GroupId(const wxString& name)
    {
        for (const auto& group : Engine().GetContactList()->GetGroups())
            if (group->GetName() == name)
                return group->GetId();
        return wxString();
    }
    // The contact's item under the group (empty: the top level).
    ContactListItem Contact(const wxString& address, const wxString& groupName = wxString())
    {
        ContactListItem item;
        item.contact = Engine().GetContactList()->FindContact(address);
        item.key = item.contact ? item.contact->GetId() : wxString();
        item.groupId = groupName.empty() ? wxString() : GroupId(groupName);
        return item;
    }
    ContactListItem Group(const wxString& name, bool hasChildren)
    {
        ContactListItem item;
        item.key = GroupId(name);
        item.hasChildren = hasChildren;
        return item;
    }
    static bool Enabled(const std::vector<contacttree::MenuEntry>& menu, MenuItem wanted)
    {
        for (const contacttree::MenuEntry& entry : menu)
            if (entry.item == wanted)
                return entry.enabled;
        ADD_FAILURE() << "not offered: " << contacttree::MenuLabel(wanted);
        return false;
    }

    std::unique_ptr<TestServerProcess> m_server;
    std::unique_ptr<OtherPerson> m_alice, m_bob;
    Reports m_reports;
    FakeTree m_tree;
    std::unique_ptr<FakePage> m_page;
    std::unique_ptr<ContactListPresenter> m_presenter;
};

} // namespace

// Send File on an online contact opens the conversation with it and goes the
// conversation's one way: its tab asks for the file, and the offer goes to
// that contact; a cancelled choice offers nothing. Offline contacts offer
// neither messages nor files, and a double click opens only online ones.
TEST_F(ContactListPresenterTest, SendFileGoesThroughTheConversationOfTheContact)
{
    const ContactListItem bob = Contact("bob@example.com", "Work");
    const ContactListItem dave = Contact("dave@example.com", "Friends");
    for (MenuItem command : {MenuItem::SendMessage, MenuItem::SendFile, MenuItem::SendNudge}) {
        EXPECT_TRUE(Enabled(m_presenter->MenuFor(bob), command));
        EXPECT_FALSE(Enabled(m_presenter->MenuFor(dave), command));
    }
    EXPECT_FALSE(Enabled(m_presenter->MenuFor(bob), MenuItem::Invite));
    EXPECT_FALSE(m_presenter->OnActivated(dave));
    m_presenter->OnMenuChoice(dave, MenuItem::SendFile);
    EXPECT_TRUE(m_page->opened.empty());

    // Cancelled: the tab was asked, nothing is offered.
    m_presenter->OnMenuChoice(bob, MenuItem::SendFile);
    ASSERT_EQ(m_page->opened, std::vector<wxString>{"bob@example.com"});
    EXPECT_EQ(m_page->tabs["bob@example.com"]->fileAsked, 1);

    const wxString file = wxFileName::CreateTempFileName("wrenlix-send");
    wxFFile(file, "w").Write("hello");
    m_page->file = file;
    m_presenter->OnMenuChoice(bob, MenuItem::SendFile);
    EXPECT_EQ(m_page->tabs["bob@example.com"]->fileAsked, 2);
    ASSERT_TRUE(PumpUntil([&] { return !m_reports.offers.empty(); }, 20000));
    EXPECT_EQ(m_reports.offers, std::vector<wxString>{"bob@example.com"});
    wxRemoveFile(file);

    EXPECT_TRUE(m_presenter->OnActivated(bob));
    EXPECT_EQ(m_page->opened.size(), 3u);
    // The conversation with bob is in front now: he cannot be invited to it.
    EXPECT_FALSE(Enabled(m_presenter->MenuFor(bob), MenuItem::Invite));
}

// The choices that ask the user or the desktop: the history log opens with
// the desktop's application; a new group's name is asked (a cancelled
// question adds nothing); an empty group is deleted, one with contacts is
// refused with a message; nickname and rename start editing in place; an
// edit that changes nothing sends nothing.
TEST_F(ContactListPresenterTest, ChoicesAskTheViewThenSendTheirCommands)
{
    // The history log: without one the user is told why (history off, or
    // nothing written yet); with one it goes to the desktop, and a desktop
    // without an application for it is reported too.
    const ContactListItem dave = Contact("dave@example.com", "Friends");
    const wxString log = Engine().GetHistoryFolder() + "/dave@example.com.log";
    AccountSettings& settings = *Engine().GetAccountSettings();
    for (bool keep : {false, true}) {
        settings.SetKeepHistory(keep);
        m_tree.refusals.clear();
        m_presenter->OnMenuChoice(dave, MenuItem::ViewHistory);
        EXPECT_TRUE(m_tree.opened.empty());
        EXPECT_EQ(m_tree.refusals, std::vector<wxString>{keep ? wxString("There is no message history with Dave yet.")
                                                              : wxString("Message history is off. Turn it on in "
                                                                         "Options to keep your conversations.")});
    }
    ASSERT_TRUE(wxFileName::Mkdir(Engine().GetHistoryFolder(), 0700, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(wxFFile(log, "w").Write(wxString("a line\n")));
    m_tree.refusals.clear();
    m_presenter->OnMenuChoice(dave, MenuItem::ViewHistory);
    EXPECT_EQ(m_tree.opened, std::vector<wxString>{log});
    ASSERT_TRUE(m_tree.openDone);
    m_tree.openDone(true);
    EXPECT_TRUE(m_tree.refusals.empty());
    m_tree.openDone(false);
    EXPECT_EQ(m_tree.refusals,
              std::vector<wxString>{"No application on this computer opens the message history file " + log + "."});
    m_tree.refusals.clear();
    wxRemoveFile(log);
    settings.SetKeepHistory(false);

    const size_t groups = Engine().GetContactList()->GetGroups().size();
    m_presenter->OnMenuChoice(Group("Work", true), MenuItem::AddGroup);
    EXPECT_EQ(m_tree.groupNameAsked, 1);
    m_tree.groupName = "Family";
    m_presenter->OnMenuChoice(Group("Work", true), MenuItem::AddGroup);
    ASSERT_TRUE(PumpUntil([&] { return !GroupId("Family").empty(); }, 20000));
    EXPECT_EQ(Engine().GetContactList()->GetGroups().size(), groups + 1);

    EXPECT_FALSE(Enabled(m_presenter->MenuFor(Group("Friends", true)), MenuItem::DeleteGroup));
    m_presenter->OnMenuChoice(Group("Friends", true), MenuItem::DeleteGroup);
    EXPECT_EQ(m_tree.refusals, std::vector<wxString>{"The group is not empty."});
    EXPECT_TRUE(Enabled(m_presenter->MenuFor(Group("Family", false)), MenuItem::DeleteGroup));
    m_presenter->OnMenuChoice(Group("Family", false), MenuItem::DeleteGroup);
    ASSERT_TRUE(PumpUntil([&] { return GroupId("Family").empty(); }, 20000));
    EXPECT_FALSE(GroupId("Friends").empty());

    m_presenter->OnMenuChoice(dave, MenuItem::SetNickname);
    m_presenter->OnMenuChoice(Group("Work", true), MenuItem::RenameGroup);
    EXPECT_EQ(m_tree.edits, 2);
    EXPECT_FALSE(m_presenter->OnLabelEdited(dave, "Dave", "Dave"));
    EXPECT_FALSE(m_presenter->OnLabelEdited(dave, "Dave", ""));
    EXPECT_TRUE(m_presenter->OnLabelEdited(dave, "Dave", "Davey"));
    ASSERT_TRUE(PumpUntil([&] { return Contact("dave@example.com").contact->GetNickname() == "Davey"; }));
}

// The keys on the selected item: Enter opens an online contact's
// conversation (an offline one's not) and opens or closes a group; the
// Menu key pops the item's menu up; F2 edits a group's name without its
// count, and the server gets the new name only; Delete asks first, and
// only yes deletes; a group with contacts is refused.
TEST_F(ContactListPresenterTest, KeysOpenRenameAndDeleteAfterAsking)
{
    using contacttree::KeyCommand;
    const ContactListItem bob = Contact("bob@example.com", "Work");
    const ContactListItem dave = Contact("dave@example.com", "Friends");
    const ContactListItem friends = Group("Friends", true);
    EXPECT_TRUE(m_presenter->OnKey(bob, KeyCommand::Activate));
    EXPECT_FALSE(m_presenter->OnKey(dave, KeyCommand::Activate));
    EXPECT_EQ(m_page->opened, std::vector<wxString>{"bob@example.com"});
    EXPECT_TRUE(m_presenter->OnKey(friends, KeyCommand::Activate));
    EXPECT_EQ(m_tree.toggles, 1);
    EXPECT_TRUE(m_presenter->OnKey(dave, KeyCommand::ContextMenu));
    EXPECT_EQ(m_tree.menus, 1);
    EXPECT_FALSE(m_presenter->OnKey(ContactListItem(), KeyCommand::Rename)) << "nothing selected";
    EXPECT_FALSE(m_presenter->OnKey(dave, KeyCommand::None));

    // "Other contacts" opens and closes and has a menu, but no name to
    // edit and nothing to delete.
    ContactListItem other;
    other.isOtherHeading = other.hasChildren = true;
    EXPECT_TRUE(m_presenter->OnKey(other, KeyCommand::Activate));
    EXPECT_EQ(m_tree.toggles, 2);
    EXPECT_TRUE(m_presenter->OnKey(other, KeyCommand::ContextMenu));
    EXPECT_EQ(m_tree.menus, 2);
    EXPECT_FALSE(m_presenter->OnKey(other, KeyCommand::Rename));
    EXPECT_FALSE(m_presenter->OnKey(other, KeyCommand::Delete));
    EXPECT_FALSE(m_presenter->OnLabelEdited(other, "Other contacts", "Mine"));
    EXPECT_EQ(m_tree.edits, 0);
    EXPECT_TRUE(m_tree.questions.empty());

    EXPECT_TRUE(m_presenter->OnKey(friends, KeyCommand::Rename));
    EXPECT_EQ(m_tree.edits, 1);
    EXPECT_EQ(m_presenter->EditText(friends), "Friends");
    EXPECT_EQ(m_presenter->EditText(dave), "Dave");
    EXPECT_TRUE(m_presenter->OnLabelEdited(friends, m_presenter->EditText(friends), "FriendsX"));
    ASSERT_TRUE(PumpUntil([&] { return !GroupId("FriendsX").empty(); }, 20000));
    EXPECT_EQ(m_presenter->EditText(Group("FriendsX", true)), "FriendsX");

    m_presenter->OnKey(Group("FriendsX", true), KeyCommand::Delete);
    EXPECT_EQ(m_tree.refusals, std::vector<wxString>{"The group is not empty."});
    m_tree.confirm = false;
    EXPECT_TRUE(m_presenter->OnKey(dave, KeyCommand::Delete));
    EXPECT_EQ(m_tree.questions, std::vector<wxString>{"Delete dave@example.com from your contacts?"});
    m_tree.confirm = true;
    m_presenter->OnKey(dave, KeyCommand::Delete);
    ASSERT_TRUE(PumpUntil([&] {
        const auto contact = Engine().GetContactList()->FindContact("dave@example.com");
        return !contact || !contact->IsOnList(MsnContact::kForwardList);
    }, 20000));
    EXPECT_TRUE(Contact("carol@example.com").contact->IsOnList(MsnContact::kForwardList))
        << "the no before kept the list as it was";
}

// A drop onto another group shows the contact there at once and sends the
// add before the removal; onto its own group, or onto nothing, nothing
// happens.
TEST_F(ContactListPresenterTest, ADropShowsTheMoveAtOnceAndSendsAddThenRemove)
{
    const ContactListItem carol = Contact("carol@example.com", "Friends");
    const ContactListItem work = Group("Work", true);
    m_presenter->OnDrop(carol, nullptr);
    m_presenter->OnDrop(carol, &carol);
    EXPECT_TRUE(m_tree.moves.empty());
    m_presenter->OnDrop(carol, &work);
    EXPECT_EQ(m_tree.moves, std::vector<wxString>{carol.key + " -> " + work.key});
    ASSERT_TRUE(PumpUntil([&] {
        return Contact("carol@example.com").contact->GetGroups() == std::vector<wxString>{work.key};
    }, 20000));
}

// "Move to Group" offers the groups the contact is not in and moves it as
// a drop does; "Copy to Group" adds it to another group and keeps it where
// it was; a group not offered (its own) changes nothing.
TEST_F(ContactListPresenterTest, MoveAndCopyToGroupFromTheMenu)
{
    const ContactListItem carol = Contact("carol@example.com", "Friends");
    const wxString friends = carol.groupId;
    const wxString work = Group("Work", true).key;
    auto names = [&](MenuItem submenu) {
        std::vector<wxString> shown;
        for (const ContactListPresenter::GroupChoice& choice : m_presenter->GroupChoices(carol, submenu))
            shown.push_back(choice.name);
        return shown;
    };
    EXPECT_EQ(names(MenuItem::MoveToGroup), std::vector<wxString>{"Work"});
    EXPECT_EQ(names(MenuItem::CopyToGroup), std::vector<wxString>{"Work"});
    EXPECT_TRUE(names(MenuItem::SendMessage).empty());

    m_presenter->OnGroupChosen(carol, MenuItem::MoveToGroup, friends);
    EXPECT_TRUE(m_tree.moves.empty());
    m_presenter->OnGroupChosen(carol, MenuItem::CopyToGroup, work);
    ASSERT_TRUE(PumpUntil([&] {
        return Contact("carol@example.com").contact->GetGroups() == std::vector<wxString>{friends, work};
    }, 20000));
    EXPECT_TRUE(m_tree.moves.empty());
    // In both groups now: nothing left to copy to.
    EXPECT_TRUE(names(MenuItem::CopyToGroup).empty());

    const ContactListItem inWork = Contact("carol@example.com", "Work");
    ASSERT_EQ(inWork.groupId, work);
    EXPECT_TRUE(m_presenter->GroupChoices(inWork, MenuItem::MoveToGroup).empty());
    m_presenter->OnGroupChosen(carol, MenuItem::MoveToGroup, work);
    EXPECT_TRUE(m_tree.moves.empty()) << "already in that group";
}

// The status link pops the status menu up; a status chosen there is shown
// at once and goes to the server; "Options" and "Sign out" go to the page.
TEST_F(ContactListPresenterTest, TheStatusMenuChangesTheStatusAtOnce)
{
    FakePanel panel;
    ContactPanelPresenter presenter(Engine(), panel, *m_page);
    presenter.OnStatusLinkClicked();
    EXPECT_EQ(panel.popped, 1);
    presenter.OnStatusChosen(-1);
    presenter.OnStatusChosen(PresenceStatus::Count);
    EXPECT_TRUE(panel.chosen.empty());
    presenter.OnStatusChosen(PresenceStatus::IndexOfCode("AWY"));
    EXPECT_EQ(panel.chosen, std::vector<wxString>{"AWY"});
    ASSERT_TRUE(PumpUntil([&] { return Engine().GetOwnContact()->GetStatus() == "AWY"; }));
    presenter.OnOptionsChosen();
    presenter.OnSignOutChosen();
    EXPECT_EQ(m_page->options, 1);
    EXPECT_EQ(m_page->signOuts, 1);
}

// Ctrl+F anywhere on the page goes to the search box. Escape in the list
// closes the contact card first, then clears the search, then is left to
// the controls; outside the list it is always left to them.
TEST_F(ContactListPresenterTest, CtrlFSearchesAndEscapeClosesTheCardThenTheSearch)
{
    FakePanel panel;
    ContactPanelPresenter presenter(Engine(), panel, *m_page);
    EXPECT_TRUE(presenter.OnKey('F', false, true, false, false));
    EXPECT_FALSE(presenter.OnKey('F', false, false, false, true)) << "typing an F";
    EXPECT_FALSE(presenter.OnKey('F', true, true, false, true));
    panel.cardOpen = true;
    panel.searching = true;
    EXPECT_FALSE(presenter.OnKey(WXK_ESCAPE, false, false, false, false));
    EXPECT_TRUE(presenter.OnKey(WXK_ESCAPE, false, false, false, true));
    EXPECT_TRUE(presenter.OnKey(WXK_ESCAPE, false, false, false, true));
    EXPECT_FALSE(presenter.OnKey(WXK_ESCAPE, false, false, false, true));
    EXPECT_EQ(panel.done, (std::vector<wxString>{"focus search", "close card", "clear search"}));
}

// What the search box shows: the forward-list contacts whose name, address
// or nickname holds the text (trimmed, any case), or the line "No contacts
// match" when there are none; white space alone is no search.
TEST_F(ContactListPresenterTest, SearchShowsTheMatchesOrSaysNoneMatch)
{
    FakePanel panel;
    ContactPanelPresenter presenter(Engine(), panel, *m_page);
    struct Case
    {
        wxString typed;
        std::vector<wxString> shown;
        wxString noMatch;
        const char* done;
    };
    const Case cases[] = {
        {"bob@", {"bob@example.com"}, "", "matches"},
        {"  BOB@EXAMPLE ", {"bob@example.com"}, "", "matches"},
        {"nobody by this name", {}, "No contacts match", "matches"},
        {"   ", {}, "", "full list"},
        {"", {}, "", "full list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.utf8_string());
        panel.done.clear();
        presenter.OnSearchChanged(c.typed);
        EXPECT_EQ(panel.done, std::vector<wxString>{c.done});
        EXPECT_EQ(panel.shown, c.shown);
        EXPECT_EQ(panel.noMatch, c.noMatch);
    }
    // Every forward-list contact whose address holds "example" (everyone
    // on the list), and nobody else.
    presenter.OnSearchChanged("example");
    std::vector<wxString> expected;
    for (const auto& entry : Engine().GetContactList()->GetContacts())
        if (entry.second->IsOnList(MsnContact::kForwardList))
            expected.push_back(entry.second->GetAddress());
    std::sort(expected.begin(), expected.end());
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(panel.shown, expected);

    // Enter in the search box talks to the chosen match when online, else
    // selects it; Down goes to the matches; with none, both do nothing.
    struct KeyCase
    {
        wxString typed;
        int key;
        bool acts;
        std::vector<wxString> opened;
        std::vector<wxString> done;
    };
    const KeyCase keys[] = {
        {"bob@", WXK_RETURN, true, {"bob@example.com"}, {}},
        {"bob@", WXK_NUMPAD_ENTER, true, {"bob@example.com"}, {}},
        {"erin@", WXK_RETURN, true, {}, {"select first"}},
        {"bob@", WXK_DOWN, true, {}, {"select first"}},
        {"nobody by this name", WXK_RETURN, false, {}, {}},
        {"nobody by this name", WXK_DOWN, false, {}, {}},
        {"bob@", WXK_UP, false, {}, {}},
    };
    for (const KeyCase& c : keys) {
        SCOPED_TRACE(c.typed.utf8_string() + " " + std::to_string(c.key));
        presenter.OnSearchChanged(c.typed);
        panel.done.clear();
        m_page->opened.clear();
        EXPECT_EQ(presenter.OnSearchKey(c.key), c.acts);
        EXPECT_EQ(m_page->opened, c.opened);
        EXPECT_EQ(panel.done, c.done);
    }
}
