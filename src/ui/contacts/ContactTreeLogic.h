#pragma once
// The decisions of the contact tree, apart from the control so tests can
// check them without a window: the order of two items under one parent,
// the counted group label, which contacts a search finds, which context
// menu items are offered and enabled, what a drop onto another item sends,
// and the path of a contact's history log.
#include <wx/string.h>

#include <vector>

class MsnContact;

namespace contacttree {

// What the order of two sibling items depends on.
struct SortKey
{
    bool isContact = false;
    bool online = false; // contacts only
    wxString text;       // the item's shown text
};

// Contacts before groups; among contacts, online before offline; then the
// texts compared case-insensitively, character by character, a text
// before any longer text it begins. Negative, zero or positive.
int CompareItems(const SortKey& first, const SortKey& second);

// "Friends (2/5)".
wxString GroupLabel(const wxString& name, int online, int total);

// The status code a contact is shown with ("BLK" when blocked).
wxString ShownStatus(const MsnContact& contact);
// Icon of a status code in the shared presence list.
int StatusIcon(const wxString& code);

// The search text once trimmed; empty means "no search" (the full tree).
wxString SearchText(const wxString& typed);
// A forward-list contact whose friendly name, address or nickname holds
// `search` anywhere, in any letter case.
bool MatchesSearch(const MsnContact& contact, const wxString& search);

// The context menu of one item.
enum class MenuItem
{
    SendMessage,
    SendFile,
    SendNudge,
    Invite,
    ViewHistory,
    SetNickname,
    CancelNickname,
    RemoveFromGroup,
    Block,
    Unblock,
    DeleteContact,
    AddGroup,
    RenameGroup,
    DeleteGroup,
    Separator,
};

struct MenuEntry
{
    MenuItem item;
    bool enabled;
};

// What the menu needs to know about the item and the page.
struct MenuContext
{
    bool isContact = false;
    // Contact items.
    bool online = false;
    bool hasNickname = false;
    bool inGroup = false; // the item stands under a group
    bool blocked = false;
    // The page's current conversation: present, can invite, already has
    // the contact.
    bool hasConversation = false;
    bool conversationCanInvite = false;
    bool contactInConversation = false;
    // Group items.
    bool groupHasChildren = false;
};

std::vector<MenuEntry> ContextMenu(const MenuContext& context);
// The untranslated label of a menu item (a catalog key).
wxString MenuLabel(MenuItem item);

// What a key does on the selected item.
enum class KeyCommand
{
    None,
    Activate,    // Enter: a contact's conversation, a group opened or closed
    ContextMenu, // the Menu key, Shift+F10
    Rename,      // F2: a group's name, a contact's nickname
    Delete,      // Delete: asks, then removes
};
KeyCommand KeyCommandOf(int keyCode, bool shift, bool control, bool alt);

// A contact dropped onto another item.
struct DropPlan
{
    bool moves = false;      // false: nothing changes
    wxString newGroup;       // empty: the top level
    bool sendAdd = false;    // add to newGroup (the request needs a group id)
    bool sendRemove = false; // remove from the old group
};
// `targetIsGroup`: the target is a group item whose key is `targetKey`;
// otherwise a contact item standing in `targetGroup` (empty: top level).
DropPlan PlanDrop(const wxString& oldGroup, bool targetIsGroup, const wxString& targetKey,
                  const wxString& targetGroup);

// "<folder>/<address>.log".
wxString HistoryPath(const wxString& folder, const wxString& address);

} // namespace contacttree
