#pragma once
// The decisions of the contact tree, apart from the control so tests can
// check them without a window: the order of two items under one parent,
// the counted group label, which contacts a search finds, which context
// menu items are offered and enabled, what a drop onto another item sends,
// the path of a contact's history log, and where each part of a row is
// drawn.
#include "ui/pictures/PictureLogic.h"

#include <wx/string.h>

#include <map>
#include <vector>

class MsnContact;

namespace contacttree {

// What the order of two sibling items depends on.
struct SortKey
{
    bool isContact = false;
    bool online = false; // contacts only
    wxString text;       // the item's shown text
    bool isOtherHeading = false; // the heading of the contacts in no group
};

// Contacts before groups, groups before the heading of the contacts in no
// group; among contacts, online before offline; then the texts compared
// case-insensitively, character by character, a text before any longer
// text it begins. Negative, zero or positive.
int CompareItems(const SortKey& first, const SortKey& second);

// The name of the heading the contacts in no group stand under, after the
// groups (translated).
wxString OtherContactsName();

// "Friends (2/5)".
wxString GroupLabel(const wxString& name, int online, int total);

// The numbers of each group's label, kept as its contact items come, go
// and change presence, so that no change counts the group again. Groups
// by id; the contacts in no group under the empty id.
struct GroupCount
{
    int online = 0;
    int total = 0;
};
class GroupCounts
{
public:
    void Add(const wxString& groupId, bool online);
    // Nothing for a group not counted (after Clear).
    void Remove(const wxString& groupId, bool online);
    // A contact item of the group went online or offline.
    void SetOnline(const wxString& groupId, bool online);
    GroupCount Get(const wxString& groupId) const;
    void Clear() { m_counts.clear(); }

private:
    std::map<wxString, GroupCount> m_counts;
};

// The status code a contact is shown with ("BLK" when blocked).
wxString ShownStatus(const MsnContact& contact);
// Icon of a status code in the shared presence list.
int StatusIcon(const wxString& code);

// The search text once trimmed; empty means "no search" (the full tree).
wxString SearchText(const wxString& typed);
// The line shown instead of results when a search finds nobody.
wxString NoMatchText();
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
    // Submenus of the groups (GroupChoices).
    MoveToGroup,
    CopyToGroup,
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
    // The heading of the contacts in no group: only "Add Group".
    bool isOtherHeading = false;
    // Contact items.
    bool online = false;
    bool hasNickname = false;
    bool inGroup = false; // the item stands under a group
    bool blocked = false;
    // Groups the contact could be moved to (any but the item's own) and
    // copied to (those it is not in yet).
    bool groupsToMoveTo = false;
    bool groupsToCopyTo = false;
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

// ---- the columns of a row ----
//
// A contact row is its presence icon, with pictures shown its picture (its
// own, else the default one), then its name, each in a column of its own:
// every name of one level starts at the same x, picture or not. The tree
// draws a row's image and text from where the row's level starts, each
// level `indent` further than the one above (as a GTK tree indents), so a
// heading's name starts where the rows of the level above it start, and
// the rows under it start one indent further. Headings (the groups and the
// contacts in no group) have no image.

// What the tree gives a row to draw in: where a top-level row starts, how
// much further each level starts, and the space it leaves between a row's
// image and its text.
struct TreeMetrics
{
    int firstLevelX = 0;
    int indent = 0;
    int imageTextGap = 0;
};

// The parts of a contact row's image.
constexpr int kPresenceSide = 16;
constexpr int kPictureGap = 3;      // between the presence icon and the picture

enum class RowPicture
{
    None,    // pictures not shown, or a heading
    Own,     // the contact's stored picture
    Default, // the default picture, for a contact without one
};

struct Row
{
    bool isContact = false; // else a heading
    int level = 1;          // 1: the top level
    bool picturesShown = false;
    bool ownPicture = false; // the contact has a stored picture
};

// Where a row's parts start (x in the tree's window; -1: not drawn).
struct RowColumns
{
    int iconX = -1;
    int pictureX = -1;
    int textX = 0;
    RowPicture picture = RowPicture::None;
};
RowColumns LayoutRow(const Row& row, const TreeMetrics& tree);

// The one image a contact row shows: its size and where the icon and the
// picture stand in it, both centred on its middle line (the tree centres
// the image in the row).
struct RowImage
{
    int width = 0;
    int height = 0;
    int iconLeft = 0;
    int iconTop = 0;
    int pictureLeft = -1; // -1: no picture
    int pictureTop = -1;
};
RowImage ContactRowImage(bool picturesShown);

// The tip of a row whose text runs past the list's right edge (x of the
// text's end and of the edge): the whole text; empty for a row shown whole.
wxString ClippedTextTip(const wxString& text, int textRight, int visibleRight);

} // namespace contacttree
