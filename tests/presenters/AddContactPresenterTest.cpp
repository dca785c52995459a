// The Add Contact dialog's presenter through a fake dialog: what it says
// about each kind of typed address (and that the dialog then stays open),
// the groups it offers, and what a good address sends: the contact lands
// on the forward and allow lists and, when a group was chosen, in it.
#include "uisupport/TestAccounts.h"

#include "engine/MsnContact.h"
#include "engine/MsnContactList.h"
#include "engine/MsnGroup.h"
#include "engine/MsnMessenger.h"
#include "ui/mainwindow/AddContactPresenter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace uitest;

namespace {

struct FakeDialog : AddContactView
{
    wxString GetAddress() const override { return address; }
    int GetGroupChoice() const override { return choice; }
    void ShowGroups(const std::vector<wxString>& names) override { groups = names; }
    void ShowProblem(const wxString& text) override { problem = text; }
    void FocusAddress() override { ++focused; }

    wxString address;
    int choice = 0;
    std::vector<wxString> groups;
    wxString problem;
    int focused = 0;
};

class AddContactPresenterTest : public ServerSuite
{
protected:
    void TearDown() override { ForgetAccounts(); }
};

} // namespace

TEST(AddContactAddress, WhatIsWrongWithEachKindOfAddress)
{
    using addcontact::AddressProblem;
    struct Case
    {
        const char* what;
        wxString typed;
        bool alreadyContact;
        wxString problem; // empty: it will do; else the start of the sentence
    };
    const Case cases[] = {
        {"a plain address", "carol@example.com", false, ""},
        {"spaces around are trimmed", "  carol@example.com \t", false, ""},
        {"dots, plus and dash", "first.last+tag@mail-1.example.co.uk", false, ""},
        {"empty", "", false, "Type the email address of the person you want to add."},
        {"white space only", "   ", false, "Type the email address"},
        {"no at sign", "bogus", false, "\"bogus\" is not an email address."},
        {"nothing before the at sign", "@example.com", false, "\"@example.com\" is not"},
        {"two at signs", "a@b@example.com", false, "\"a@b@example.com\" is not"},
        {"no dot in the domain", "carol@example", false, "\"carol@example\" is not"},
        {"empty domain label", "carol@example..com", false, "\"carol@example..com\" is not"},
        {"domain ends in a dot", "carol@example.com.", false, "\"carol@example.com.\" is not"},
        {"inner space", "ca rol@example.com", false, "\"ca rol@example.com\" is not"},
        {"percent (the protocol's escape)", "ca%20rol@example.com", false, "\"ca%20rol@example.com\" is not"},
        {"a path", "../x@example.com", false, "\"../x@example.com\" is not"},
        {"not ASCII", wxString::FromUTF8("卡罗尔@example.com"), false, wxString::FromUTF8("\"卡罗尔@example.com\" is not")},
        {"too long", wxString('a', 120) + "@example.com", false, "This address is too long"},
        {"own address, any case", "Alice@Example.com", false, "This is your own address."},
        {"already a contact", "bob@example.com", true, "bob@example.com is already in your contacts."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const wxString problem = AddressProblem(c.typed, "alice@example.com", c.alreadyContact);
        if (c.problem.empty())
            EXPECT_EQ(problem, "");
        else
            EXPECT_TRUE(problem.StartsWith(c.problem)) << problem;
    }
}

// A bad address keeps the dialog open with the reason shown and the focus
// back in the address; typing clears the reason; a good one with a group
// lands in that group at the server, on the allow list too.
TEST_F(AddContactPresenterTest, BadAddressesStayGoodOnesLandInTheChosenGroup)
{
    OtherPerson alice(Server(), "alice@example.com");
    MsnMessenger& engine = alice.Engine();
    engine.AddGroup("Pals");
    ASSERT_TRUE(PumpUntil([&] { return !engine.GetContactList()->GetGroups().empty(); }, 20000));
    FakeDialog dialog;
    AddContactPresenter presenter(engine, dialog);
    presenter.Start();
    std::vector<wxString> names;
    for (const auto& group : engine.GetContactList()->GetGroups())
        names.push_back(group->GetName());
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(dialog.groups, names);
    EXPECT_EQ(dialog.focused, 1);

    for (const wxString& bad : {wxString("bogus"), wxString("bob@example.com"), wxString()}) {
        dialog.address = bad;
        EXPECT_FALSE(presenter.OnAdd()) << bad;
        EXPECT_FALSE(dialog.problem.empty()) << bad;
    }
    EXPECT_EQ(dialog.focused, 4);
    presenter.OnAddressChanged();
    EXPECT_EQ(dialog.problem, "");

    // Into the last group offered.
    dialog.address = " carol@example.com ";
    dialog.choice = static_cast<int>(names.size());
    EXPECT_TRUE(presenter.OnAdd());
    wxString groupId;
    for (const auto& group : engine.GetContactList()->GetGroups())
        if (group->GetName() == names.back())
            groupId = group->GetId();
    ASSERT_TRUE(PumpUntil([&] {
        const auto contact = engine.GetContactList()->FindContact("carol@example.com");
        return contact && contact->IsOnList(MsnContact::kForwardList) && contact->IsOnList(MsnContact::kAllowList) &&
               contact->GetGroups() == std::vector<wxString>{groupId};
    }, 20000));

    // No group: on the list, in none.
    dialog.address = "dave@example.com";
    dialog.choice = 0;
    EXPECT_TRUE(presenter.OnAdd());
    ASSERT_TRUE(PumpUntil([&] {
        const auto contact = engine.GetContactList()->FindContact("dave@example.com");
        return contact && contact->IsOnList(MsnContact::kForwardList);
    }, 20000));
    EXPECT_TRUE(engine.GetContactList()->FindContact("dave@example.com")->GetGroups().empty());
}
