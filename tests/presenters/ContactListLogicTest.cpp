// The contact list's decisions without a window: the order of two items,
// counted group labels, search matches, the context menu, drops, the
// columns of a row, and the panel's texts.
#include "engine/MsnContact.h"
#include "engine/PresenceStatus.h"
#include "ui/contacts/ContactPanelLogic.h"
#include "ui/contacts/ContactTreeLogic.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace contacttree;

// Each key is given as three or four values; going by the case names, the first marks a contact
// rather than a group, the second presence, then the name, and a fourth is set only on the heading
// of the contacts in no group.
TEST(ContactTreeOrder, TableOfCases)
{
    struct Case
    {
        const char* name;
        SortKey first;
        SortKey second;
        // Only the sign is checked, because CompareItems may return any negative or positive
        // number.
        int expected; // sign
    };
    // These cases pin the comparison down. Contacts come before groups. Presence decides between
    // contacts but not between groups. Names compare in any case, with a prefix first, so "Friends
    // (1/2)" sorts after "friends". The heading comes last whatever its name.
    const Case cases[] = {
        {"contact before group", {true, false, "zed"}, {false, false, "Alpha"}, -1},
        {"group after contact", {false, false, "Alpha"}, {true, false, "zed"}, 1},
        {"online before offline", {true, true, "Zed"}, {true, false, "Amy"}, -1},
        {"offline after online", {true, false, "Amy"}, {true, true, "Zed"}, 1},
        {"groups ignore presence", {false, true, "b"}, {false, false, "a"}, 1},
        {"alphabetical", {true, true, "Amy"}, {true, true, "Bob"}, -1},
        {"case-insensitive equal", {true, true, "BOB"}, {true, true, "bob"}, 0},
        {"case-insensitive order", {true, true, "amy"}, {true, true, "Bob"}, -1},
        {"prefix first", {true, true, "Jo"}, {true, true, "john"}, -1},
        {"longer after its prefix", {false, false, "Friends (1/2)"}, {false, false, "friends"}, 1},
        // The heading of the contacts in no group comes after every group.
        {"heading after groups", {false, false, "Other contacts (0/1)", true}, {false, false, "Zoo (0/1)"}, 1},
        {"groups before heading", {false, false, "Zoo (0/1)"}, {false, false, "Other contacts (0/1)", true}, -1},
        {"heading after a group it sorts before by name", {false, false, "A (1/1)", true}, {false, false, "B"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int result = CompareItems(c.first, c.second);
        // Turns the result into -1, 0 or 1. For example, -7 gives 0 - 1 = -1, and 12 gives 1 - 0 =
        // 1.
        EXPECT_EQ((result > 0) - (result < 0), c.expected);
    }
}

// GroupLabel writes its two counts after the name as "(a/b)", in argument order, and a zero count
// is still shown.
TEST(ContactTreeLabels, GroupCountsAndStatusIcons)
{
    EXPECT_EQ(GroupLabel("Friends", 2, 5), "Friends (2/5)");
    EXPECT_EQ(GroupLabel("Work", 0, 3), "Work (0/3)");
    MsnContact contact("bob@example.com", "Bob");
    contact.SetStatus("NLN");
    // A contact on the block list shows "BLK" even while its status is online ("NLN"), so the list
    // never shows a blocked contact's real presence.
    contact.SetLists(MsnContact::kForwardList | MsnContact::kBlockList);
    EXPECT_EQ(ShownStatus(contact), "BLK");
    // StatusIcon gives hidden ("HDN") the offline icon and "LUN" the away icon, so several codes
    // share one icon.
    EXPECT_EQ(StatusIcon("BLK"), PresenceStatus::IconBlocked);
    EXPECT_EQ(StatusIcon("HDN"), PresenceStatus::IconOffline);
    EXPECT_EQ(StatusIcon("LUN"), PresenceStatus::IconAway);
    // The history path is the folder, a slash, the address and ".log".
    EXPECT_EQ(HistoryPath("/h", "bob@example.com"), "/h/bob@example.com.log");
}

// A match is a substring of the name, the address or the nickname in any case, so "jo" finds
// "Bojo". Only forward-list contacts match, and an empty search matches nobody.
TEST(ContactTreeSearch, AnywhereInNameAddressOrNicknameInAnyCase)
{
    // Builds a contact from its address, name, nickname and list flags, so each case differs from
    // the next in one thing.
    auto make = [](const char* address, const wxString& name, const char* nickname, int lists) {
        MsnContact c(address, name);
        c.SetNickname(nickname);
        c.SetLists(lists);
        return c;
    };
    const int fl = MsnContact::kForwardList;
    struct Case
    {
        MsnContact contact;
        wxString search;
        bool found;
    };
    // The wide-character name matches one substring of itself and not another. The same contact
    // that "jo" finds on the forward list is not found when it is only on the allow list.
    const Case cases[] = {
        {make("x@example.com", "John", "", fl), "jo", true},
        {make("x@example.com", "John", "", fl), "JO", true},
        {make("jo.smith@example.com", "Smith", "", fl), "Jo", true},
        {make("g@example.com", "Gina", "Joker", fl), "jO", true},
        {make("bojo@example.com", "Bojo", "", fl), "jo", true},
        {make("wren@example.com", "Wren (demo bot)", "", fl), "demo", true},
        {make("wren@example.com", "Wren (demo bot)", "", fl), "DEMO B", true},
        {make("li@example.com", L"\u674e\u5c0f\u9f99", "", fl), L"\u5c0f\u9f99", true},
        {make("li@example.com", L"\u674e\u5c0f\u9f99", "", fl), L"\u5c0f\u732b", false},
        {make("x@example.com", "John", "", fl), "smith", false},
        {make("x@example.com", "John", "", MsnContact::kAllowList), "jo", false},
        {make("x@example.com", "John", "", fl), "", false},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE is given UTF-8 text, so the wide names stay readable in a failure message.
        SCOPED_TRACE((c.contact.GetAddress() + " / " + c.search).utf8_string());
        EXPECT_EQ(MatchesSearch(c.contact, c.search), c.found);
    }
    // SearchText trims spaces at both ends, so white space alone becomes empty, and an empty
    // search matches nothing.
    EXPECT_EQ(SearchText("   "), "");
    EXPECT_EQ(SearchText("  jo "), "jo");
}

namespace {

// Drops the separators, so the expected lists name only the commands, in menu order.
std::vector<MenuItem> Items(const std::vector<MenuEntry>& menu)
{
    std::vector<MenuItem> items;
    for (const MenuEntry& entry : menu)
        if (entry.item != MenuItem::Separator)
            items.push_back(entry.item);
    return items;
}

// Returns the enabled flag of the first entry with that item. A missing item is recorded as a
// non-fatal failure and reads as disabled.
bool Enabled(const std::vector<MenuEntry>& menu, MenuItem item)
{
    for (const MenuEntry& entry : menu)
        if (entry.item == item)
            return entry.enabled;
    ADD_FAILURE() << "item not in menu";
    return false;
}

} // namespace

TEST(ContactTreeMenu, ItemsAndEnablement)
{
    // A default context gives the group menu. Deleting a group is enabled only while the group has
    // no children.
    MenuContext group;
    EXPECT_EQ(Items(ContextMenu(group)),
              (std::vector<MenuItem>{MenuItem::AddGroup, MenuItem::RenameGroup, MenuItem::DeleteGroup}));
    EXPECT_TRUE(Enabled(ContextMenu(group), MenuItem::DeleteGroup));
    group.groupHasChildren = true;
    EXPECT_FALSE(Enabled(ContextMenu(group), MenuItem::DeleteGroup));
    // "Other contacts" is no group: nothing to rename or delete.
    MenuContext heading;
    // The heading flag wins over groupHasChildren: only AddGroup is offered, so there is nothing
    // to rename or delete.
    heading.isOtherHeading = true;
    heading.groupHasChildren = true;
    EXPECT_EQ(Items(ContextMenu(heading)), (std::vector<MenuItem>{MenuItem::AddGroup}));

    // With the context's other fields left at their defaults, the contact menu still lists every
    // command. Sending, moving and copying are listed but disabled.
    MenuContext contact;
    contact.isContact = true;
    EXPECT_EQ(Items(ContextMenu(contact)),
              (std::vector<MenuItem>{MenuItem::SendMessage, MenuItem::SendFile, MenuItem::SendNudge, MenuItem::Invite,
                                     MenuItem::ViewHistory, MenuItem::SetNickname, MenuItem::MoveToGroup,
                                     MenuItem::CopyToGroup, MenuItem::Block, MenuItem::DeleteContact}));
    EXPECT_FALSE(Enabled(ContextMenu(contact), MenuItem::SendMessage));
    EXPECT_FALSE(Enabled(ContextMenu(contact), MenuItem::SendFile));
    EXPECT_FALSE(Enabled(ContextMenu(contact), MenuItem::MoveToGroup));
    EXPECT_FALSE(Enabled(ContextMenu(contact), MenuItem::CopyToGroup));
    // A nickname, a group and a block add CancelNickname and RemoveFromGroup and swap Block for
    // Unblock. Move and copy become enabled only once there are groups to move or copy to.
    contact.hasNickname = contact.inGroup = contact.blocked = true;
    contact.groupsToMoveTo = contact.groupsToCopyTo = true;
    EXPECT_EQ(Items(ContextMenu(contact)),
              (std::vector<MenuItem>{MenuItem::SendMessage, MenuItem::SendFile, MenuItem::SendNudge, MenuItem::Invite,
                                     MenuItem::ViewHistory, MenuItem::SetNickname, MenuItem::CancelNickname,
                                     MenuItem::MoveToGroup, MenuItem::CopyToGroup, MenuItem::RemoveFromGroup,
                                     MenuItem::Unblock, MenuItem::DeleteContact}));
    EXPECT_TRUE(Enabled(ContextMenu(contact), MenuItem::MoveToGroup));
    EXPECT_TRUE(Enabled(ContextMenu(contact), MenuItem::CopyToGroup));

    // Invite: online, a current conversation that can invite, not already in it.
    struct Case
    {
        // Each case after the first makes exactly one of the four conditions fail. Invite is
        // enabled only when all four hold.
        bool online, conversation, canInvite, inIt, enabled;
    };
    for (const Case& c : {Case{true, true, true, false, true}, Case{false, true, true, false, false},
                          Case{true, false, true, false, false}, Case{true, true, false, false, false},
                          Case{true, true, true, true, false}}) {
        MenuContext m;
        m.isContact = true;
        m.online = c.online;
        m.hasConversation = c.conversation;
        m.conversationCanInvite = c.canInvite;
        m.contactInConversation = c.inIt;
        // The streamed flags print as 1 and 0, in the order online, conversation, canInvite, inIt.
        EXPECT_EQ(Enabled(ContextMenu(m), MenuItem::Invite), c.enabled)
            << c.online << c.conversation << c.canInvite << c.inIt;
    }
}

// The target's group is targetKey when the drop lands on a group, and targetGroup when it lands on
// a contact. The same group as before means no move. An empty new group sends only the removal,
// and an empty old group sends only the add.
TEST(ContactTreeDrop, WhatEachDropSends)
{
    struct Case
    {
        const char* name;
        wxString oldGroup;
        bool targetIsGroup;
        wxString targetKey, targetGroup;
        bool moves, add, remove;
        wxString newGroup;
    };
    const Case cases[] = {
        {"onto another group", "g1", true, "g2", "", true, true, true, "g2"},
        {"onto a contact of another group", "g1", false, "c9", "g2", true, true, true, "g2"},
        {"onto its own group", "g1", true, "g1", "", false, false, false, "g1"},
        {"onto a contact of its own group", "g1", false, "c9", "g1", false, false, false, "g1"},
        {"onto a contact in no group", "g1", false, "c9", "", true, false, true, ""},
        {"from the top level into a group", "", true, "g2", "", true, true, false, "g2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DropPlan plan = PlanDrop(c.oldGroup, c.targetIsGroup, c.targetKey, c.targetGroup);
        EXPECT_EQ(plan.moves, c.moves);
        // When nothing moves, the rest of the plan is not checked.
        if (!c.moves)
            continue;
        EXPECT_EQ(plan.sendAdd, c.add);
        EXPECT_EQ(plan.sendRemove, c.remove);
        EXPECT_EQ(plan.newGroup, c.newGroup);
    }
}

// By the case names, a Row reads as contact or heading, level, pictures on, and has its own
// picture. An x of -1 means that column is not drawn.
TEST(ContactTreeRows, ColumnsOfEachRow)
{
    // A tree whose top level starts at 33, each level 15 further, 4 between
    // an image and its text.
    const TreeMetrics tree{33, 15, 4};
    const int iconW = kPresenceSide;
    const int pictureW = picture::kListSide;
    struct Case
    {
        const char* name;
        Row row;
        int iconX, pictureX, textX;
        RowPicture picture;
    };
    // A contact at level 2 starts one indent in: 33 + 15 = 48.
    const int inGroup = 33 + 15;
    // The text starts after the icon, the gap, the picture and the 4 between an image and its
    // text. For example, 48 + iconW + kPictureGap + pictureW + 4.
    const int withPictures = inGroup + iconW + kPictureGap + pictureW + 4;
    const Case cases[] = {
        {"group heading", {false, 1, false, false}, -1, -1, 33, RowPicture::None},
        {"group heading, pictures on", {false, 1, true, false}, -1, -1, 33, RowPicture::None},
        {"contact in a group", {true, 2, false, false}, inGroup, -1, inGroup + iconW + 4, RowPicture::None},
        {"its own picture not shown", {true, 2, false, true}, inGroup, -1, inGroup + iconW + 4, RowPicture::None},
        {"own picture", {true, 2, true, true}, inGroup, inGroup + iconW + kPictureGap, withPictures, RowPicture::Own},
        {"default picture", {true, 2, true, false}, inGroup, inGroup + iconW + kPictureGap, withPictures,
         RowPicture::Default},
        {"search result", {true, 1, false, false}, 33, -1, 33 + iconW + 4, RowPicture::None},
        {"search result, pictures on", {true, 1, true, true}, 33, 33 + iconW + kPictureGap,
         33 + iconW + kPictureGap + pictureW + 4, RowPicture::Own},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RowColumns columns = LayoutRow(c.row, tree);
        EXPECT_EQ(columns.iconX, c.iconX);
        EXPECT_EQ(columns.pictureX, c.pictureX);
        EXPECT_EQ(columns.textX, c.textX);
        EXPECT_EQ(columns.picture, c.picture);
    }

    // A heading's name starts where its rows' level above starts; the rows
    // under it start one indent further.
    for (bool pictures : {false, true}) {
        const RowColumns heading = LayoutRow({false, 1, pictures, false}, tree);
        EXPECT_EQ(LayoutRow({true, 1, pictures, false}, tree).iconX, heading.textX);
        EXPECT_EQ(LayoutRow({true, 2, pictures, false}, tree).iconX, heading.textX + tree.indent);
    }
}

TEST(ContactTreeRows, IconAndPictureCentredInTheRowImage)
{
    // Without pictures the image is just the presence icon, and pictureLeft is -1.
    const RowImage plain = ContactRowImage(false);
    EXPECT_EQ(plain.width, kPresenceSide);
    EXPECT_EQ(plain.height, kPresenceSide);
    EXPECT_EQ(plain.pictureLeft, -1);

    const RowImage image = ContactRowImage(true);
    // With pictures the image is icon, gap and picture side by side, and it is as tall as the
    // taller of the two.
    EXPECT_EQ(image.width, kPresenceSide + kPictureGap + picture::kListSide);
    EXPECT_EQ(image.height, std::max(kPresenceSide, picture::kListSide));
    EXPECT_EQ(image.iconLeft, 0);
    EXPECT_EQ(image.pictureLeft, kPresenceSide + kPictureGap);
    // Both middles on the image's middle line, both inside it.
    EXPECT_EQ(2 * image.iconTop + kPresenceSide, image.height);
    EXPECT_EQ(2 * image.pictureTop + picture::kListSide, image.height);
    // The picture ends on the image's right edge, with no space after it.
    EXPECT_EQ(image.pictureLeft + picture::kListSide, image.width);
}

TEST(ContactTreeRows, AClippedNameHasItsWholeTextAsTip)
{
    // The whole text is the tip only when the second width is larger than the third. A text that
    // fits, including one exactly at the edge, gets no tip.
    EXPECT_EQ(ClippedTextTip("Bartholomew", 260, 199), "Bartholomew");
    EXPECT_EQ(ClippedTextTip("Bob", 120, 199), "");
    EXPECT_EQ(ClippedTextTip("Exactly", 199, 199), "") << "ends on the edge: shown whole";
}

TEST(ContactPanelTexts, StatusLinkAndPopup)
{
    // The label is the name followed by the status name in brackets. An empty name with index -1
    // leaves the leading space before " (Offline)".
    EXPECT_EQ(contactpanel::StatusLinkLabel("Alice", PresenceStatus::IndexOfCode("AWY")), "Alice (Away)");
    EXPECT_EQ(contactpanel::StatusLinkLabel("", -1), " (Offline)");
    // Menu id 2004 maps to status index 4, and 2008 maps to none (-1).
    EXPECT_EQ(contactpanel::StatusIndexOfMenuId(2004), 4);
    EXPECT_EQ(contactpanel::StatusIndexOfMenuId(2008), -1);
    MsnContact blocked("dave@example.com", "Dave");
    blocked.SetStatus("NLN");
    blocked.SetLists(MsnContact::kForwardList | MsnContact::kBlockList);
    // The popup text shows a blocked contact as Offline even while its status is "NLN". Each line
    // ends with "\r\n".
    EXPECT_EQ(contactpanel::PopupText(blocked), "Dave (Offline)\r\ndave@example.com\r\n");
    blocked.SetLists(MsnContact::kForwardList);
    EXPECT_EQ(contactpanel::PopupText(blocked), "Dave (Online)\r\ndave@example.com\r\n");
}

// Enter, the menu keys, Shift+F10, F2 and Delete each have a command. Any other modifier on them,
// or any other key, gives None.
TEST(ContactTreeKeys, WhatEachKeyDoes)
{
    struct Case
    {
        const char* name;
        int key;
        bool shift, control, alt;
        KeyCommand command;
    };
    // The keypad Enter and keypad Delete act like the main keys. F10 alone does nothing, because
    // only Shift+F10 opens the menu.
    const Case cases[] = {
        {"Enter", WXK_RETURN, false, false, false, KeyCommand::Activate},
        {"keypad Enter", WXK_NUMPAD_ENTER, false, false, false, KeyCommand::Activate},
        {"Menu", WXK_MENU, false, false, false, KeyCommand::ContextMenu},
        {"Windows menu", WXK_WINDOWS_MENU, false, false, false, KeyCommand::ContextMenu},
        {"Shift+F10", WXK_F10, true, false, false, KeyCommand::ContextMenu},
        {"F10", WXK_F10, false, false, false, KeyCommand::None},
        {"F2", WXK_F2, false, false, false, KeyCommand::Rename},
        {"Delete", WXK_DELETE, false, false, false, KeyCommand::Delete},
        {"keypad Delete", WXK_NUMPAD_DELETE, false, false, false, KeyCommand::Delete},
        {"Shift+Delete", WXK_DELETE, true, false, false, KeyCommand::None},
        {"Ctrl+Enter", WXK_RETURN, false, true, false, KeyCommand::None},
        {"Alt+F2", WXK_F2, false, false, true, KeyCommand::None},
        {"a letter", 'A', false, false, false, KeyCommand::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeyCommandOf(c.key, c.shift, c.control, c.alt), c.command);
    }
}
