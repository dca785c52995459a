/*
 * Keeps the contact tree's decisions as plain functions so they can be worked out without a
 * window: how siblings are ordered, how group labels are built and counted, which contacts a
 * search finds, what a key or a context menu offers, what a drop sends, and where each part of a
 * row is drawn. GroupCounts is the only type here that holds state; it has to see every Add,
 * Remove and SetOnline of a contact item for its numbers to stay right. The row layout works in
 * two steps: LayoutRow asks ContactRowImage for the image's size and then places the icon, picture
 * and text from where the row's level starts.
 */
#include "ui/contacts/ContactTreeLogic.h"

#include "engine/MsnContact.h"
#include "engine/PresenceStatus.h"

#include <wx/defs.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include <algorithm>

namespace contacttree {

int CompareItems(const SortKey& first, const SortKey& second)
{
    // The tests run from the strongest rule down, and each one returns as soon as the two items
    // differ. Online is only compared when both items are contacts.
    if (first.isContact != second.isContact)
        return first.isContact ? -1 : 1;
    if (first.isContact && first.online != second.online)
        return first.online ? -1 : 1;
    if (first.isOtherHeading != second.isOtherHeading)
        return first.isOtherHeading ? 1 : -1;
    // Only the characters both texts have are compared here. For example, "bob" against "Bobby"
    // compares three characters that are equal once lowered, so the shorter text sorts first and
    // the result is -1.
    const size_t common = std::min(first.text.length(), second.text.length());
    auto a = first.text.begin();
    auto b = second.text.begin();
    for (size_t i = 0; i < common; ++i, ++a, ++b) {
        // Each character is lowered on its own, so the order does not depend on the locale's rules
        // for whole strings.
        const wxUniChar x = wxTolower(*a);
        const wxUniChar y = wxTolower(*b);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (first.text.length() == second.text.length())
        return 0;
    return first.text.length() < second.text.length() ? -1 : 1;
}

wxString OtherContactsName()
{
    return _("Other contacts");
}

wxString GroupLabel(const wxString& name, int online, int total)
{
    return wxString::Format("%s (%d/%d)", name, online, total);
}

void GroupCounts::Add(const wxString& groupId, bool online)
{
    // The map's operator[] makes a zeroed count for a group it has not seen, so a group's first
    // contact item starts its count.
    GroupCount& count = m_counts[groupId];
    ++count.total;
    count.online += online ? 1 : 0;
}

void GroupCounts::Remove(const wxString& groupId, bool online)
{
    // A group that is not counted, for example after Clear, is left alone instead of going below
    // zero.
    const auto found = m_counts.find(groupId);
    if (found == m_counts.end())
        return;
    GroupCount& count = found->second;
    --count.total;
    count.online -= online ? 1 : 0;
    // The entry is dropped once the group has no items left, so Get returns a zero count for it
    // again.
    if (count.total <= 0)
        m_counts.erase(found);
}

void GroupCounts::SetOnline(const wxString& groupId, bool online)
{
    const auto found = m_counts.find(groupId);
    // Only the online number changes here; the total stays the same. A group that is not counted
    // is ignored.
    if (found != m_counts.end())
        found->second.online += online ? 1 : -1;
}

GroupCount GroupCounts::Get(const wxString& groupId) const
{
    const auto found = m_counts.find(groupId);
    return found == m_counts.end() ? GroupCount() : found->second;
}

wxString ShownStatus(const MsnContact& contact)
{
    return contact.GetShownStatus();
}

int StatusIcon(const wxString& code)
{
    return PresenceStatus::GetIconIndex(code);
}

wxString SearchText(const wxString& typed)
{
    wxString text = typed;
    text.Trim(true).Trim(false);
    return text;
}

wxString NoMatchText()
{
    return _("No contacts match");
}

bool MatchesSearch(const MsnContact& contact, const wxString& search)
{
    // An empty search matches nobody, so callers must treat an empty SearchText as "show the whole
    // tree" and not filter with it.
    if (!contact.IsOnList(MsnContact::kForwardList) || search.empty())
        return false;
    // Both sides are lowered, so "ANN" finds a contact named "Ann".
    const wxString wanted = search.Lower();
    for (const wxString* text : {&contact.GetName(), &contact.GetAddress(), &contact.GetNickname()})
        if (text->Lower().Contains(wanted))
            return true;
    return false;
}

KeyCommand KeyCommandOf(int keyCode, bool shift, bool control, bool alt)
{
    // Control or Alt with any key gives no command, so combinations such as Ctrl+Delete do nothing
    // here.
    if (control || alt)
        return KeyCommand::None;
    switch (keyCode) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        return shift ? KeyCommand::None : KeyCommand::Activate;
    // The Menu keys open the menu whether or not Shift is held, while F10 opens it only with
    // Shift.
    case WXK_MENU:
    case WXK_WINDOWS_MENU:
        return KeyCommand::ContextMenu;
    case WXK_F10:
        return shift ? KeyCommand::ContextMenu : KeyCommand::None;
    case WXK_F2:
        return shift ? KeyCommand::None : KeyCommand::Rename;
    case WXK_DELETE:
    case WXK_NUMPAD_DELETE:
        return shift ? KeyCommand::None : KeyCommand::Delete;
    default:
        return KeyCommand::None;
    }
}

std::vector<MenuEntry> ContextMenu(const MenuContext& c)
{
    // The heading of the contacts in no group only offers to add a group.
    if (c.isOtherHeading)
        return {{MenuItem::AddGroup, true}};
    // A group item can only be deleted while it has no children.
    if (!c.isContact)
        return {{MenuItem::AddGroup, true},
                {MenuItem::Separator, true},
                {MenuItem::RenameGroup, true},
                {MenuItem::DeleteGroup, !c.groupHasChildren}};

    // Inviting needs all of these: the contact is online, the page has a conversation, that
    // conversation can invite, and the contact is not already in it.
    const bool canInvite = c.online && c.hasConversation && c.conversationCanInvite && !c.contactInConversation;
    std::vector<MenuEntry> menu = {{MenuItem::SendMessage, c.online},
                                   {MenuItem::SendFile, c.online},
                                   {MenuItem::SendNudge, c.online},
                                   {MenuItem::Separator, true},
                                   {MenuItem::Invite, canInvite},
                                   {MenuItem::Separator, true},
                                   {MenuItem::ViewHistory, true},
                                   {MenuItem::Separator, true},
                                   {MenuItem::SetNickname, true}};
    if (c.hasNickname)
        menu.push_back({MenuItem::CancelNickname, true});
    menu.push_back({MenuItem::Separator, true});
    menu.push_back({MenuItem::MoveToGroup, c.groupsToMoveTo});
    menu.push_back({MenuItem::CopyToGroup, c.groupsToCopyTo});
    if (c.inGroup)
        menu.push_back({MenuItem::RemoveFromGroup, true});
    menu.push_back({MenuItem::Separator, true});
    // The menu holds Block or Unblock, never both, depending on the contact's state.
    menu.push_back({c.blocked ? MenuItem::Unblock : MenuItem::Block, true});
    menu.push_back({MenuItem::DeleteContact, true});
    return menu;
}

wxString MenuLabel(MenuItem item)
{
    switch (item) {
    case MenuItem::SendMessage: return wxTRANSLATE("Send &Message");
    case MenuItem::SendFile: return wxTRANSLATE(L"Send &File…");
    case MenuItem::SendNudge: return wxTRANSLATE("Send a N&udge");
    case MenuItem::Invite: return wxTRANSLATE("&Invite to This Conversation");
    case MenuItem::ViewHistory: return wxTRANSLATE("View Message &History");
    case MenuItem::SetNickname: return wxTRANSLATE("Set &Nickname");
    case MenuItem::CancelNickname: return wxTRANSLATE("&Remove Nickname");
    case MenuItem::MoveToGroup: return wxTRANSLATE("Mo&ve to Group");
    case MenuItem::CopyToGroup: return wxTRANSLATE("&Copy to Group");
    case MenuItem::RemoveFromGroup: return wxTRANSLATE("Remove from This &Group");
    case MenuItem::Block: return wxTRANSLATE("&Block");
    // Never shown beside "Block"; "Send a Nudge" has the U.
    case MenuItem::Unblock: return wxTRANSLATE("Un&block");
    case MenuItem::DeleteContact: return wxTRANSLATE("&Delete Contact");
    case MenuItem::AddGroup: return wxTRANSLATE(L"&Add Group…");
    case MenuItem::RenameGroup: return wxTRANSLATE("&Rename Group");
    case MenuItem::DeleteGroup: return wxTRANSLATE("&Delete Group");
    case MenuItem::Separator: break;
    }
    // A Separator has no label and gets an empty string.
    return wxString();
}

DropPlan PlanDrop(const wxString& oldGroup, bool targetIsGroup, const wxString& targetKey,
                  const wxString& targetGroup)
{
    DropPlan plan;
    // A drop onto a contact puts the dragged contact into that contact's group. For example,
    // moving from "g1" onto a top-level contact gives an empty newGroup with moves and sendRemove
    // true and sendAdd false.
    plan.newGroup = targetIsGroup ? targetKey : targetGroup;
    // A drop into the group the contact is already in changes nothing, and every flag stays false.
    if (plan.newGroup == oldGroup)
        return plan;
    plan.moves = true;
    plan.sendAdd = !plan.newGroup.empty();
    plan.sendRemove = !oldGroup.empty();
    return plan;
}

wxString HistoryPath(const wxString& folder, const wxString& address)
{
    // The address is used as the file name unchanged, after the platform's path separator.
    return folder + wxFileName::GetPathSeparator() + address + ".log";
}

RowImage ContactRowImage(bool picturesShown)
{
    RowImage image;
    // With pictures hidden the image is just the presence icon, 16 by 16, with no picture column.
    if (!picturesShown) {
        image.width = kPresenceSide;
        image.height = kPresenceSide;
        return image;
    }
    // With pictures shown, the width is the icon (16), the gap (3) and the picture side. Both
    // parts are centred vertically inside the taller of the two.
    image.width = kPresenceSide + kPictureGap + picture::kListSide;
    image.height = std::max(kPresenceSide, picture::kListSide);
    image.iconTop = (image.height - kPresenceSide) / 2;
    image.pictureLeft = kPresenceSide + kPictureGap;
    image.pictureTop = (image.height - picture::kListSide) / 2;
    return image;
}

RowColumns LayoutRow(const Row& row, const TreeMetrics& tree)
{
    RowColumns columns;
    // The level is treated as at least 1. For example, firstLevelX 20, indent 18 and level 3 give
    // a start of 20 + 2 × 18 = 56.
    const int start = tree.firstLevelX + (std::max(row.level, 1) - 1) * tree.indent;
    if (!row.isContact) {
        columns.textX = start;
        return columns;
    }
    const RowImage image = ContactRowImage(row.picturesShown);
    columns.iconX = start + image.iconLeft;
    if (image.pictureLeft >= 0) {
        columns.pictureX = start + image.pictureLeft;
        columns.picture = row.ownPicture ? RowPicture::Own : RowPicture::Default;
    }
    // The text starts after the whole image, so every name on one level lines up. For example, at
    // start 56 with pictures hidden and a gap of 4, the text starts at 56 + 16 + 4 = 76.
    columns.textX = start + image.width + tree.imageTextGap;
    return columns;
}

wxString ClippedTextTip(const wxString& text, int textRight, int visibleRight)
{
    // Text that ends exactly at the edge counts as shown whole and gets no tip.
    return textRight > visibleRight ? text : wxString();
}

} // namespace contacttree
