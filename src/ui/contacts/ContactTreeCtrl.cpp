/*
 * A wxTreeCtrl that shows contacts under group headings, or a flat list of contacts directly under
 * the hidden root (ShowContacts), and passes gestures to its presenter while serving as that
 * presenter's view. Each row carries an MsnTreeData. Contact data registers itself in an address
 * index (m_itemsByAddress) and in per-group online and total counts (m_counts), and removes itself
 * from both when it is deleted, so rows removed by any route keep these in step. Order comes from
 * contacttree::CompareItems on keys built from each row, and PlaceItem moves a single row after
 * its text or presence changes. With small pictures shown, row images are composed from a presence
 * icon and a contact picture into the tree's own image list, cached by icon and picture key and
 * filled in as decodes arrive.
 */
#include "ui/contacts/ContactTreeCtrl.h"

#include "engine/MsnContact.h"
#include "engine/MsnContactList.h"
#include "engine/MsnMessenger.h"
#include "engine/PresenceStatus.h"
#include "settings/AccountSettings.h"
#include "ui/contacts/PropertyWindow.h"
#include "ui/pictures/PictureImages.h"
#include "ui/pictures/PictureLogic.h"
#include "ui/mainwindow/AppHost.h"
#include "ui/mainwindow/StockLabels.h"
#include "util/SystemHelpers.h"

#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <unordered_map>

using contacttree::MenuItem;

namespace {

// Every context-menu command that gets its own id; Separator is not among them. CommandOfId scans
// this list in order.
constexpr MenuItem kCommands[] = {MenuItem::SendMessage,  MenuItem::SendFile,       MenuItem::SendNudge, MenuItem::Invite,
                                  MenuItem::ViewHistory,  MenuItem::SetNickname,    MenuItem::CancelNickname,
                                  MenuItem::MoveToGroup,  MenuItem::CopyToGroup,
                                  MenuItem::RemoveFromGroup, MenuItem::Block,       MenuItem::Unblock,
                                  MenuItem::DeleteContact, MenuItem::AddGroup,      MenuItem::RenameGroup,
                                  MenuItem::DeleteGroup};

// One id per command, reserved once for the program; block and unblock
// share theirs.
const std::unordered_map<int, wxWindowID>& CommandIds()
{
    // Built on the first call. Unblock gets a placeholder inside the loop and is then given
    // Block's id, so both commands share one id. Because Block comes first in kCommands,
    // CommandOfId reports that id as Block.
    static const std::unordered_map<int, wxWindowID> ids = [] {
        std::unordered_map<int, wxWindowID> made;
        for (MenuItem item : kCommands)
            made[static_cast<int>(item)] =
                item == MenuItem::Unblock ? wxWindowID(0) : wxIdManager::ReserveId();
        made[static_cast<int>(MenuItem::Unblock)] = made[static_cast<int>(MenuItem::Block)];
        return made;
    }();
    return ids;
}

// The items of the "Move to Group" and "Copy to Group" submenus, one id
// per place in the menu; more groups than this are not offered there (they
// can still be reached by dragging).
constexpr int kGroupChoiceIds = 100;

wxWindowID FirstGroupChoiceId()
{
    // A block of consecutive ids is reserved once. The submenu item at position p gets first + p.
    static const wxWindowID first = wxIdManager::ReserveId(kGroupChoiceIds);
    return first;
}

MenuItem CommandOfId(int id)
{
    for (MenuItem item : kCommands)
        if (ContactTreeCtrl::MenuId(item) == id)
            return item;
    // Ids that are not commands map to Separator.
    return MenuItem::Separator;
}

// Hit flags that count as "on a row". Clicks on the expand button or below the last row do not
// count.
constexpr int kOnItem = wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMINDENT | wxTREE_HITTEST_ONITEMLABEL |
                        wxTREE_HITTEST_ONITEMRIGHT;

} // namespace

MsnTreeData::MsnTreeData(const wxString& key, const wxString& label, const wxString& groupId,
                         std::shared_ptr<MsnContact> contact)
    : m_key(key), m_label(label), m_groupId(groupId), m_contact(std::move(contact))
{
}

// wxTreeCtrl deletes an item's data together with the item, so this runs however a row goes. It
// takes the row out of the counts and the index; an address with no rows left is erased, so
// finding an address means it still has rows.
MsnTreeData::~MsnTreeData()
{
    if (m_counts)
        m_counts->Remove(m_groupId, m_countedOnline);
    // The root's data and group headings have no contact and were never indexed.
    if (!m_index || !m_contact)
        return;
    const auto found = m_index->find(m_contact->GetAddress());
    if (found == m_index->end())
        return;
    auto& entries = found->second;
    entries.erase(std::remove(entries.begin(), entries.end(), this), entries.end());
    if (entries.empty())
        m_index->erase(found);
}

void MsnTreeData::Count(contacttree::GroupCounts* counts)
{
    // Only contact rows are counted, and only once; a second call leaves the counts unchanged.
    if (!m_contact || m_counts)
        return;
    m_counts = counts;
    // Remembers the state that was counted, so FollowPresence and the destructor adjust the same
    // online or offline total.
    m_countedOnline = m_contact->IsOnline();
    m_counts->Add(m_groupId, m_countedOnline);
}

bool MsnTreeData::FollowPresence()
{
    // Acts only when presence changed since the row was counted. A row counted offline whose
    // contact is now online flips to online and tells the counts so; a second call then returns
    // false.
    if (!m_counts || m_countedOnline == m_contact->IsOnline())
        return false;
    m_countedOnline = !m_countedOnline;
    m_counts->SetOnline(m_groupId, m_countedOnline);
    return true;
}

ContactTreeCtrl::ContactTreeCtrl(wxWindow* parent, wxWindowID id, MsnMessenger& engine, ContactListOwner& owner)
    : wxTreeCtrl(parent, id, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_NO_LINES | wxTR_EDIT_LABELS | wxTR_HIDE_ROOT, wxDefaultValidator,
                 "treeCtrl"),
      m_engine(engine), m_presenter(engine, *this, owner)
{
    // The host's presence image list is shared: SetImageList does not give the tree ownership of
    // it.
    if (AppHost* host = GetAppHost())
        if (wxImageList* icons = host->GetPresenceImageList())
            SetImageList(icons);
    // The hidden root has data with an empty key and no contact, so GetData(root) is never null.
    // For that reason OnBeginEdit and DropItem compare against GetRootItem explicitly.
    AddRoot("root", 0, -1, new MsnTreeData(wxString(), wxString(), wxString(), nullptr));
    // Without account settings, the tree keeps the presence icons set above and shows no pictures.
    if (const AccountSettings* settings = engine.GetAccountSettings())
        SetShowPictures(settings->GetShowContactPictures());
    m_pictureArrivals = PictureImages::Get().Subscribe([this](const wxString& key) { OnPictureDecoded(key); });

    Bind(wxEVT_RIGHT_DOWN, &ContactTreeCtrl::OnRightDown, this);
    Bind(wxEVT_LEFT_DOWN, &ContactTreeCtrl::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &ContactTreeCtrl::OnDoubleClick, this);
    Bind(wxEVT_KEY_DOWN, &ContactTreeCtrl::OnKeyDown, this);
    Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, &ContactTreeCtrl::OnBeginEdit, this);
    Bind(wxEVT_TREE_ITEM_GETTOOLTIP, &ContactTreeCtrl::OnToolTip, this);
    Bind(wxEVT_TREE_END_LABEL_EDIT, &ContactTreeCtrl::OnEndEdit, this);
    Bind(wxEVT_MOTION, &ContactTreeCtrl::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &ContactTreeCtrl::OnLeave, this);
    Bind(wxEVT_KILL_FOCUS, &ContactTreeCtrl::OnKillFocus, this);
    Bind(wxEVT_TREE_BEGIN_DRAG, &ContactTreeCtrl::OnBeginDrag, this);
    Bind(wxEVT_TREE_END_DRAG, &ContactTreeCtrl::OnEndDrag, this);
    for (MenuItem item : kCommands)
        Bind(wxEVT_MENU, &ContactTreeCtrl::OnMenu, this, MenuId(item));
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
        // The unsigned cast turns ids below the first into very large values, so the single check
        // against m_groupChoices.size() rejects both ends.
        const size_t index = static_cast<size_t>(event.GetId() - FirstGroupChoiceId());
        const wxTreeItemId item = GetSelection();
        if (index >= m_groupChoices.size() || !GetData(item))
            return;
        // m_groupChoices was filled by BuildContextMenu when the open menu was built; the position
        // in the menu is the index.
        const auto [submenu, groupId] = m_groupChoices[index];
        m_presenter.OnGroupChosen(ItemOf(item), submenu, groupId);
    }, FirstGroupChoiceId(), FirstGroupChoiceId() + kGroupChoiceIds - 1);
}

ContactTreeCtrl::~ContactTreeCtrl()
{
    // Closes any card and detaches the shared image list before the rows go.
    ClosePopup();
    SetImageList(nullptr);
    // The items go while the index and the counts still exist.
    m_itemsByAddress.clear();
    m_counts.Clear();
    DeleteAllItems();
}

int ContactTreeCtrl::MenuId(MenuItem item)
{
    const auto& ids = CommandIds();
    const auto found = ids.find(static_cast<int>(item));
    // Items outside kCommands, such as Separator, get wxID_SEPARATOR.
    return found == ids.end() ? wxID_SEPARATOR : found->second;
}

MsnTreeData* ContactTreeCtrl::GetData(const wxTreeItemId& item) const
{
    // An invalid id gives null, so callers may pass GetSelection() when nothing is selected.
    return item.IsOk() ? static_cast<MsnTreeData*>(GetItemData(item)) : nullptr;
}

// ---- order ----

contacttree::SortKey ContactTreeCtrl::KeyOf(const wxTreeItemId& item) const
{
    // A default key stands for a heading: not a contact, not online. Headings are ordered by text
    // and by whether they are the "other" heading.
    contacttree::SortKey key;
    if (const MsnTreeData* data = GetData(item); data && data->IsContact()) {
        key.isContact = true;
        key.online = data->GetContact()->IsOnline();
    } else if (data) {
        key.isOtherHeading = data->IsOtherHeading();
    }
    // The displayed text, which for a group includes the count added by UpdateGroupLabel.
    key.text = GetItemText(item);
    return key;
}

int ContactTreeCtrl::OnCompareItems(const wxTreeItemId& first, const wxTreeItemId& second)
{
    return contacttree::CompareItems(KeyOf(first), KeyOf(second));
}

std::vector<wxTreeItemId> ContactTreeCtrl::Children(const wxTreeItemId& parent) const
{
    std::vector<wxTreeItemId> children;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(parent, cookie); child.IsOk(); child = GetNextChild(parent, cookie))
        children.push_back(child);
    // m_visited keeps a running total of the items looked at.
    m_visited += children.size();
    return children;
}

size_t ContactTreeCtrl::SortedPosition(const std::vector<wxTreeItemId>& siblings,
                                       const contacttree::SortKey& key) const
{
    // The first sibling that sorts after the key.
    const auto place = std::upper_bound(siblings.begin(), siblings.end(), key,
                                        [this](const contacttree::SortKey& k, const wxTreeItemId& item) {
                                            return contacttree::CompareItems(k, KeyOf(item)) < 0;
                                        });
    return static_cast<size_t>(place - siblings.begin());
}

wxTreeItemId ContactTreeCtrl::PlaceItem(const wxTreeItemId& item)
{
    // The root has no parent and stays where it is.
    const wxTreeItemId parent = GetItemParent(item);
    if (!parent.IsOk())
        return item;
    // Most changes leave the item between its neighbours.
    const contacttree::SortKey key = KeyOf(item);
    const wxTreeItemId previous = GetPrevSibling(item);
    const wxTreeItemId next = GetNextSibling(item);
    // Ties count as in place, so neighbours that compare equal never cause a move.
    const bool afterPrevious = !previous.IsOk() || contacttree::CompareItems(KeyOf(previous), key) <= 0;
    const bool beforeNext = !next.IsOk() || contacttree::CompareItems(key, KeyOf(next)) <= 0;
    if (afterPrevious && beforeNext)
        return item;

    // A group keeps its children: its parent is sorted instead.
    if (ItemHasChildren(item)) {
        SortChildren(parent);
        return item;
    }
    // Out of place: the item goes where a sort would put it. Its data moves
    // with it; the others keep their ids.
    std::vector<wxTreeItemId> siblings = Children(parent);
    // The item is left out, so the position is computed among the other siblings.
    siblings.erase(std::remove(siblings.begin(), siblings.end(), item), siblings.end());
    const size_t position = SortedPosition(siblings, key);
    MsnTreeData* data = GetData(item);
    const int image = GetItemImage(item);
    const bool selected = IsSelected(item);
    // The old id dies with Delete, so the card and drag ids are re-pointed to the moved row.
    const bool isIconItem = m_iconItem == item;
    const bool isDragItem = m_dragItem == item;
    // The data is detached first so that Delete does not destroy it; it is then attached to the
    // new item. The index holds data pointers, and InsertItem gives the data its new id, so
    // ItemsOfAddress returns the moved row.
    SetItemData(item, nullptr);
    Delete(item);
    const wxTreeItemId moved = InsertItem(parent, position, key.text, image, -1, data);
    if (selected)
        SelectItem(moved);
    if (isIconItem)
        m_iconItem = moved;
    if (isDragItem)
        m_dragItem = moved;
    // The id can change; callers must use the returned one.
    return moved;
}

// ---- the index of contact items by address ----
//
// The index holds the items' data, which knows its item; data leaves the
// index when it is deleted, however its item goes.

void ContactTreeCtrl::Index(const wxTreeItemId& item)
{
    // Only contact rows are indexed. The data is told about the index first so that its destructor
    // can remove itself later.
    MsnTreeData* data = GetData(item);
    if (!data || !data->IsContact())
        return;
    data->SetIndex(&m_itemsByAddress);
    // One address can have several rows, one for each group its contact is in.
    m_itemsByAddress[data->GetContact()->GetAddress()].push_back(data);
    data->Count(&m_counts);
}

void ContactTreeCtrl::DeleteItem(const wxTreeItemId& item)
{
    // Stored ids are dropped before Delete, so no dead id stays in m_iconItem or m_dragItem.
    if (m_iconItem == item)
        m_iconItem = wxTreeItemId();
    if (m_dragItem == item)
        m_dragItem = wxTreeItemId();
    // Deleting a group also deletes its rows. Each row's data destructor updates the index and the
    // counts.
    Delete(item);
}

std::vector<wxTreeItemId> ContactTreeCtrl::ItemsOfAddress(const wxString& address) const
{
    std::vector<wxTreeItemId> items;
    const auto found = m_itemsByAddress.find(address);
    if (found != m_itemsByAddress.end())
        for (const MsnTreeData* data : found->second)
            items.push_back(data->GetId());
    return items;
}

void ContactTreeCtrl::FollowPresence(const wxString& address)
{
    const auto found = m_itemsByAddress.find(address);
    // Every row of the address adjusts its own group's count.
    if (found != m_itemsByAddress.end())
        for (MsnTreeData* data : found->second)
            data->FollowPresence();
}

// ---- building ----

void ContactTreeCtrl::Clear()
{
    // The card and stored ids are dropped, and the index and counts emptied, before the rows go.
    // The root and its data are kept.
    ClosePopup();
    m_iconItem = wxTreeItemId();
    m_dragItem = wxTreeItemId();
    m_itemsByAddress.clear();
    m_counts.Clear();
    DeleteChildren(GetRootItem());
}

wxTreeItemId ContactTreeCtrl::NewContactItem(const wxTreeItemId& parent, const wxString& contactId,
                                             const wxString& groupId, const wxString& label,
                                             const std::shared_ptr<MsnContact>& contact, bool sorted)
{
    auto* data = new MsnTreeData(contactId, label, groupId, contact);
    // The image depends on the contact's shown status and, with pictures on, on its picture.
    const int image = ContactImage(*contact, contacttree::StatusIcon(contacttree::ShownStatus(*contact)));
    wxTreeItemId item;
    if (sorted) {
        // Sorted insertion is used for single additions. Rebuild and ShowContacts append and then
        // sort each parent once.
        contacttree::SortKey key{true, contact->IsOnline(), label};
        item = InsertItem(parent, SortedPosition(Children(parent), key), label, image, -1, data);
    } else {
        item = AppendItem(parent, label, image, -1, data);
    }
    // Indexed after insertion, so the data already has its item id.
    Index(item);
    return item;
}

void ContactTreeCtrl::Rebuild()
{
    // Freeze and Thaw stop the tree from redrawing after every item during the rebuild.
    Freeze();
    Clear();
    const wxTreeItemId root = GetRootItem();
    if (const MsnContactList* list = m_engine.GetContactList()) {
        std::map<wxString, wxTreeItemId> groups;
        for (const auto& group : list->GetGroups()) {
            // For a repeated group id, the first entry wins.
            if (groups.count(group->GetId()))
                continue;
            groups[group->GetId()] = AppendItem(root, group->GetName(), -1, -1,
                                                new MsnTreeData(group->GetId(), group->GetName(), wxString(), nullptr));
        }
        for (const auto& entry : list->GetContacts()) {
            const std::shared_ptr<MsnContact>& contact = entry.second;
            // Only contacts on the forward list are shown.
            if (!contact->IsOnList(MsnContact::kForwardList))
                continue;
            if (contact->GetGroups().empty()) {
                if (!groups.count(wxString()))
                    groups[wxString()] = ParentForGroup(wxString());
                NewContactItem(groups[wxString()], contact->GetId(), wxString(), contact->GetLabel(), contact,
                               false);
                continue;
            }
            for (const wxString& groupId : contact->GetGroups()) {
                const auto group = groups.find(groupId);
                // Group ids that are not among the list's groups are skipped for that contact.
                if (group != groups.end())
                    NewContactItem(group->second, contact->GetId(), groupId, contact->GetLabel(), contact, false);
            }
        }
        // Each parent sorted once, not once per item.
        SortChildren(root);
        for (const auto& group : groups)
            SortChildren(group.second);
        // Every group counted from the start, not only once a contact of
        // it changes.
        for (const auto& group : groups)
            UpdateGroupLabel(group.first);
        // Which groups are open is the page's to say (as the user left
        // them).
    }
    Thaw();
}

wxTreeItemId ContactTreeCtrl::ParentForGroup(const wxString& groupId)
{
    const wxTreeItemId found = FindGroupItem(groupId);
    // Only the empty id creates the "other" heading. An unknown non-empty id returns an invalid
    // id, and callers then add nothing.
    if (found.IsOk() || !groupId.empty())
        return found;
    const wxTreeItemId root = GetRootItem();
    const wxString name = contacttree::OtherContactsName();
    auto* data = new MsnTreeData(wxString(), name, wxString(), nullptr);
    data->SetOtherHeading();
    // The fourth field marks the "other" heading, which CompareItems orders apart from named
    // groups.
    contacttree::SortKey key{false, false, name, true};
    return InsertItem(root, SortedPosition(Children(root), key), name, -1, -1, data);
}

void ContactTreeCtrl::RefreshTexts()
{
    // Only the "other" heading's name depends on the language. UpdateGroupLabel puts the count
    // back and may move the heading.
    const wxTreeItemId other = FindGroupItem(wxString());
    if (MsnTreeData* data = GetData(other)) {
        data->SetLabel(contacttree::OtherContactsName());
        UpdateGroupLabel(wxString());
    }
}

void ContactTreeCtrl::AddGroupItem(const wxString& groupId, const wxString& name)
{
    const wxTreeItemId root = GetRootItem();
    auto* data = new MsnTreeData(groupId, name, wxString(), nullptr);
    // A new group has no count until its first contact arrives. Its data's key is the group id.
    InsertItem(root, SortedPosition(Children(root), contacttree::SortKey{false, false, name}), name,
               -1, -1, data);
}

wxTreeItemId ContactTreeCtrl::FindGroupItem(const wxString& groupId) const
{
    wxTreeItemIdValue cookie;
    const wxTreeItemId root = GetRootItem();
    for (wxTreeItemId child = GetFirstChild(root, cookie); child.IsOk(); child = GetNextChild(root, cookie)) {
        const MsnTreeData* data = GetData(child);
        // A heading matches only when its key equals the id and it is the "other" heading exactly
        // when the id is empty. The root is not a child, so it never matches.
        if (data && !data->IsContact() && data->GetKey() == groupId && data->IsOtherHeading() == groupId.empty())
            return child;
    }
    return wxTreeItemId();
}

void ContactTreeCtrl::RenameGroupItem(const wxString& groupId, const wxString& name)
{
    const wxTreeItemId group = FindGroupItem(groupId);
    if (MsnTreeData* data = GetData(group)) {
        data->SetLabel(name);
        // The plain name is stored in the data; the visible text is rebuilt with its count.
        UpdateGroupLabel(groupId);
    }
}

void ContactTreeCtrl::RemoveGroupItem(const wxString& groupId)
{
    const wxTreeItemId group = FindGroupItem(groupId);
    // DeleteItem takes the group's contact rows with it, and their data leaves the index and the
    // counts.
    if (group.IsOk())
        DeleteItem(group);
}

void ContactTreeCtrl::AddContactItems(const std::shared_ptr<MsnContact>& contact)
{
    if (contact->GetGroups().empty()) {
        // A contact with no groups goes under the "other" heading.
        AddContactItem(contact->GetId(), wxString(), contact->GetLabel(), contact);
        return;
    }
    for (const wxString& groupId : contact->GetGroups())
        AddContactItem(contact->GetId(), groupId, contact->GetLabel(), contact);
}

wxTreeItemId ContactTreeCtrl::FindContactItemIn(const wxString& contactId, const wxString& groupId) const
{
    const wxTreeItemId parent = FindGroupItem(groupId);
    if (!parent.IsOk())
        return wxTreeItemId();
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(parent, cookie); child.IsOk(); child = GetNextChild(parent, cookie)) {
        // Each row looked at adds to the same running total as Children.
        ++m_visited;
        const MsnTreeData* data = GetData(child);
        if (data && data->IsContact() && data->GetKey() == contactId)
            return child;
    }
    return wxTreeItemId();
}

void ContactTreeCtrl::AddContactItem(const wxString& contactId, const wxString& groupId, const wxString& label,
                                     const std::shared_ptr<MsnContact>& contact)
{
    if (!contact)
        return;
    // Uses the index instead of scanning the tree. A row with the same contact id and group
    // already present means nothing is added.
    for (const wxTreeItemId& item : ItemsOfAddress(contact->GetAddress())) {
        const MsnTreeData* data = GetData(item);
        if (data->GetKey() == contactId && data->GetGroupId() == groupId)
            return;
    }
    const wxTreeItemId parent = ParentForGroup(groupId);
    if (!parent.IsOk())
        return;
    NewContactItem(parent, contactId, groupId, label, contact, true);
    // Refresh redraws the tree so the new row appears.
    Refresh();
}

void ContactTreeCtrl::RemoveContactItem(const wxString& contactId, const wxString& groupId)
{
    const wxTreeItemId item = FindContactItemIn(contactId, groupId);
    if (item.IsOk())
        DeleteItem(item);
}

void ContactTreeCtrl::RemoveContactItems(const MsnContact& contact)
{
    // The contact's groups may be gone from it already: the labels to
    // count again are those of the items' groups.
    std::vector<wxString> groups;
    for (const wxTreeItemId& item : ItemsOfAddress(contact.GetAddress())) {
        // The group id is read before DeleteItem, while the data still exists.
        groups.push_back(GetData(item)->GetGroupId());
        DeleteItem(item);
    }
    // UpdateGroupLabel may delete the "other" heading here, once its total reaches 0.
    for (const wxString& groupId : groups)
        UpdateGroupLabel(groupId);
}

wxTreeItemId ContactTreeCtrl::FindContactItem(const wxString& contactId) const
{
    // A depth-first search over the whole tree. Children are pushed in reverse, so they are popped
    // in display order.
    std::vector<wxTreeItemId> stack = {GetRootItem()};
    while (!stack.empty()) {
        const wxTreeItemId item = stack.back();
        stack.pop_back();
        const MsnTreeData* data = GetData(item);
        if (data && data->IsContact() && data->GetKey() == contactId)
            return item;
        std::vector<wxTreeItemId> children = Children(item);
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return wxTreeItemId();
}

// ---- updates ----

void ContactTreeCtrl::SetContactStatus(const wxString& address, const wxString& code)
{
    const int icon = contacttree::StatusIcon(code);
    // The counts follow first. UpdateGroupLabels also calls FollowPresence, and then finds nothing
    // left to flip.
    FollowPresence(address);
    for (const wxTreeItemId& item : ItemsOfAddress(address)) {
        const int image = ContactImage(*GetData(item)->GetContact(), icon);
        if (GetItemImage(item) != image)
            SetItemImage(item, image);
        // Each row of an address is in a different group, so moving one leaves the ids of the
        // others in the vector valid.
        PlaceItem(item);
    }
}

void ContactTreeCtrl::SetContactLabel(const wxString& address, const wxString& text)
{
    for (const wxTreeItemId& item : ItemsOfAddress(address)) {
        // Rows of contacts with a nickname keep it, and an unchanged text is skipped.
        if (!GetData(item)->GetContact()->GetNickname().empty() || GetItemText(item) == text)
            continue;
        SetItemText(item, text);
        PlaceItem(item);
    }
}

void ContactTreeCtrl::UpdateGroupLabel(const wxString& groupId)
{
    const wxTreeItemId group = FindGroupItem(groupId);
    const MsnTreeData* groupData = GetData(group);
    if (!groupData)
        return;
    // The contacts in no group are counted under the empty id, the "other" heading's key.
    const contacttree::GroupCount count = m_counts.Get(groupId);
    if (groupData->IsOtherHeading() && count.total == 0) {
        // Nobody left outside the groups: no heading.
        DeleteItem(group);
        return;
    }
    const wxString label = contacttree::GroupLabel(groupData->GetLabel(), count.online, count.total);
    if (GetItemText(group) != label) {
        // Only a changed text is set, so PlaceItem does not run when nothing changed.
        SetItemText(group, label);
        PlaceItem(group);
    }
}

void ContactTreeCtrl::UpdateGroupLabels(const MsnContact& contact)
{
    FollowPresence(contact.GetAddress());
    // The contact's groups, and those its items stand in (the heading of
    // the contacts in no group among them).
    std::set<wxString> groups(contact.GetGroups().begin(), contact.GetGroups().end());
    for (const wxTreeItemId& item : ItemsOfAddress(contact.GetAddress()))
        groups.insert(GetData(item)->GetGroupId());
    if (contact.GetGroups().empty())
        groups.insert(wxString());
    for (const wxString& groupId : groups)
        UpdateGroupLabel(groupId);
}

void ContactTreeCtrl::ShowContacts(const std::vector<std::shared_ptr<MsnContact>>& contacts)
{
    Freeze();
    // Matches sit directly under the root with an empty group id and no headings.
    Clear();
    for (const std::shared_ptr<MsnContact>& contact : contacts)
        NewContactItem(GetRootItem(), contact->GetId(), wxString(), contact->GetLabel(), contact, false);
    SortChildren(GetRootItem());
    Thaw();
}

std::shared_ptr<MsnContact> ContactTreeCtrl::SelectedOrFirstContact() const
{
    wxTreeItemId item = GetSelection();
    // With no selection, or a heading selected, the root's first child is used instead.
    if (!item.IsOk() || !GetData(item) || !GetData(item)->IsContact()) {
        wxTreeItemIdValue cookie;
        item = GetFirstChild(GetRootItem(), cookie);
    }
    const MsnTreeData* data = item.IsOk() ? GetData(item) : nullptr;
    // A heading as first child gives null.
    return data && data->IsContact() ? data->GetSharedContact() : nullptr;
}

void ContactTreeCtrl::SelectFirstContact()
{
    wxTreeItemIdValue cookie;
    const wxTreeItemId first = GetFirstChild(GetRootItem(), cookie);
    if (!first.IsOk())
        return;
    SelectItem(first);
    EnsureVisible(first);
    // Focus moves into the tree so the arrow keys go on from the selected match.
    SetFocus();
}

bool ContactTreeCtrl::ClosePopup()
{
    if (!m_popup)
        return false;
    // Windows are closed with Destroy. Clearing m_iconItem lets a later click on the same icon
    // open the card again.
    m_popup->Destroy();
    m_popup = nullptr;
    m_iconItem = wxTreeItemId();
    return true;
}

// ---- the user's actions ----

ContactListItem ContactTreeCtrl::ItemOf(const wxTreeItemId& item) const
{
    ContactListItem described;
    if (const MsnTreeData* data = GetData(item)) {
        described.contact = data->GetSharedContact();
        described.key = data->GetKey();
        described.groupId = data->GetGroupId();
        described.isOtherHeading = data->IsOtherHeading();
    }
    // False for an invalid item.
    described.hasChildren = item.IsOk() && ItemHasChildren(item);
    return described;
}

std::unique_ptr<wxMenu> ContactTreeCtrl::BuildContextMenu(const wxTreeItemId& item)
{
    auto menu = std::make_unique<wxMenu>();
    // Rebuilt for every menu. The position of each entry maps a submenu id back to (submenu, group
    // id).
    m_groupChoices.clear();
    for (const contacttree::MenuEntry& entry : m_presenter.MenuFor(ItemOf(item))) {
        if (entry.item == MenuItem::Separator) {
            menu->AppendSeparator();
            continue;
        }
        const wxString label = wxGetTranslation(contacttree::MenuLabel(entry.item));
        if (entry.item == MenuItem::MoveToGroup || entry.item == MenuItem::CopyToGroup) {
            auto* groups = new wxMenu;
            for (const ContactListPresenter::GroupChoice& choice : m_presenter.GroupChoices(ItemOf(item), entry.item)) {
                // Groups beyond the reserved ids are left out of the submenu.
                if (m_groupChoices.size() >= static_cast<size_t>(kGroupChoiceIds))
                    break;
                // A group's name is shown as it stands, never as an access key.
                groups->Append(FirstGroupChoiceId() + static_cast<int>(m_groupChoices.size()),
                               wxControl::EscapeMnemonics(choice.name));
                m_groupChoices.emplace_back(entry.item, choice.id);
            }
            menu->Append(MenuId(entry.item), label, groups);
        } else {
            menu->Append(MenuId(entry.item), label);
        }
        // Enabled by id after appending. Block and Unblock share an id, so either entry enables
        // the same item.
        menu->Enable(MenuId(entry.item), entry.enabled);
    }
    return menu;
}

void ContactTreeCtrl::OnRightDown(wxMouseEvent& event)
{
    ClosePopup();
    int flags = 0;
    const wxTreeItemId item = HitTest(event.GetPosition(), flags);
    // A right-click outside any row keeps its default handling.
    if (!item.IsOk() || !(flags & kOnItem)) {
        event.Skip();
        return;
    }
    // The row is selected first because the menu handlers act on GetSelection().
    SelectItem(item);
    std::unique_ptr<wxMenu> menu = BuildContextMenu(item);
    // PopupMenu returns only after the menu closes, so the local menu outlives its events.
    PopupMenu(menu.get(), event.GetPosition());
}

void ContactTreeCtrl::OnLeftDown(wxMouseEvent& event)
{
    int flags = 0;
    const wxTreeItemId item = HitTest(event.GetPosition(), flags);
    // Saved before ClosePopup resets m_iconItem.
    const wxTreeItemId cardItem = m_iconItem;
    const bool hadCard = ClosePopup();
    if (!item.IsOk() || !(flags & wxTREE_HITTEST_ONITEMICON)) {
        event.Skip();
        return;
    }
    // A second click on the same icon only closes the popup.
    const MsnTreeData* data = GetData(item);
    // A second click on the same icon only closes the card. Headings never open a card.
    if ((hadCard && item == cardItem) || !data || !data->IsContact())
        return;
    m_iconItem = item;
    wxRect rect;
    GetBoundingRect(item, rect);
    // x comes from the pointer, y from just below the row, both in screen coordinates.
    const wxPoint position(wxGetMousePosition().x, ClientToScreen(rect.GetBottomLeft()).y);
    const MsnContact& contact = *data->GetContact();
    m_popup = new PropertyWindow(this, *this, position, contact,
                                 PictureImages::Get().Bitmap(picture::PictureKey(contact),
                                                             picture::ContactPicturePath(m_engine, contact),
                                                             picture::kCardSide));
    // Focus stays in the tree, so OnKillFocus can close the card when focus goes elsewhere.
    SetFocus();
}

void ContactTreeCtrl::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    if (!m_popup)
        return;
    int flags = 0;
    // Any point on the card's row keeps the card open; moving to another row or off the rows
    // closes it.
    if (HitTest(event.GetPosition(), flags) != m_iconItem)
        ClosePopup();
}

void ContactTreeCtrl::OnLeave(wxMouseEvent& event)
{
    event.Skip();
    // Leaving the tree into the card keeps it open.
    if (m_popup && !m_popup->GetScreenRect().Contains(wxGetMousePosition()))
        ClosePopup();
}

void ContactTreeCtrl::OnKillFocus(wxFocusEvent& event)
{
    event.Skip();
    const wxWindow* next = event.GetWindow();
    // Focus moving to the card or into it keeps the card. Otherwise it is closed after the focus
    // event, not during it.
    if (m_popup && !(next && (next == m_popup || m_popup->IsDescendant(const_cast<wxWindow*>(next)))))
        CallAfter([this] { ClosePopup(); });
}

void ContactTreeCtrl::OnContactCardLeft()
{
    // Not from inside the card's own event.
    CallAfter([this] {
        // Checked when the call runs: a pointer back over the tree keeps the card open.
        if (m_popup && !GetScreenRect().Contains(wxGetMousePosition()))
            ClosePopup();
    });
}

void ContactTreeCtrl::OnDoubleClick(wxMouseEvent& event)
{
    int flags = 0;
    const wxTreeItemId item = HitTest(event.GetPosition(), flags);
    if (!item.IsOk() || !(flags & kOnItem))
        return;
    const MsnTreeData* data = GetData(item);
    // Only a double-click on a contact's icon or label goes to the presenter. Anything else, or an
    // activation it declines, gets the default handling, such as a heading opening or closing.
    if ((flags & (wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMLABEL)) && data && data->IsContact() &&
        m_presenter.OnActivated(ItemOf(item)))
        return;
    event.Skip();
}

void ContactTreeCtrl::OnKeyDown(wxKeyEvent& event)
{
    // RawControlDown is included for the same reason as in the panel's HandleKey.
    const contacttree::KeyCommand command = contacttree::KeyCommandOf(
        event.GetKeyCode(), event.ShiftDown(), event.ControlDown() || event.RawControlDown(), event.AltDown());
    const wxTreeItemId item = GetSelection();
    // Keys the presenter does not handle keep the tree's normal navigation.
    if (command == contacttree::KeyCommand::None || !GetData(item) || !m_presenter.OnKey(ItemOf(item), command))
        event.Skip();
}

void ContactTreeCtrl::OnToolTip(wxTreeEvent& event)
{
    wxRect text;
    if (!event.GetItem().IsOk() || !GetBoundingRect(event.GetItem(), text, true))
        return;
    // ClippedTextTip is given the text's right edge and the last visible pixel, so a tip comes
    // only when the text runs past the window.
    event.SetToolTip(contacttree::ClippedTextTip(GetItemText(event.GetItem()), text.GetRight(),
                                                 GetClientSize().GetWidth() - 1));
}

void ContactTreeCtrl::OnBeginEdit(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    // The root and the "other" heading cannot be renamed.
    if (!GetData(item) || item == GetRootItem() || GetData(item)->IsOtherHeading()) {
        event.Veto();
        return;
    }
    // The edit starts from the name alone (a group's count is not part of it).
    SetItemText(item, m_presenter.EditText(ItemOf(item)));
}

void ContactTreeCtrl::OnEndEdit(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    MsnTreeData* data = GetData(item);
    if (!data)
        return;
    // True only when the edit was not cancelled and the presenter accepted the text.
    const bool sent =
        !event.IsEditCancelled() && m_presenter.OnLabelEdited(ItemOf(item), GetItemText(item), event.GetLabel());
    if (!data->IsContact()) {
        // A group shows its new name with its count again, at once.
        event.Veto();
        if (sent)
            data->SetLabel(event.GetLabel());
        // The text is emptied so that UpdateGroupLabel sees a difference and sets the label even
        // when it is unchanged.
        SetItemText(item, wxString());
        UpdateGroupLabel(data->GetKey());
        return;
    }
    if (!sent)
        return;
    // The control sets the text once this returns; the item then takes
    // its sorted place.
    const wxString address = data->GetContact()->GetAddress();
    // The address is captured by value and the rows are looked up again when the call runs, after
    // the control has set the new text.
    CallAfter([this, address] {
        for (const wxTreeItemId& edited : ItemsOfAddress(address))
            PlaceItem(edited);
    });
}

void ContactTreeCtrl::OnBeginDrag(wxTreeEvent& event)
{
    const MsnTreeData* data = GetData(event.GetItem());
    // Without Allow the drag does not start, so only contact rows can be dragged.
    if (!data || !data->IsContact())
        return;
    m_dragItem = event.GetItem();
    event.Allow();
}

void ContactTreeCtrl::OnEndDrag(wxTreeEvent& event)
{
    // During the drag, PlaceItem may have re-pointed m_dragItem and DeleteItem may have cleared
    // it.
    DropItem(m_dragItem, event.GetItem());
    m_dragItem = wxTreeItemId();
}

void ContactTreeCtrl::DropItem(const wxTreeItemId& dragged, const wxTreeItemId& target)
{
    // A drop on empty space or on the root gives no target.
    const bool onItem = GetData(target) && target != GetRootItem();
    const ContactListItem onto = ItemOf(target);
    m_presenter.OnDrop(ItemOf(dragged), onItem ? &onto : nullptr);
}

void ContactTreeCtrl::OnMenu(wxCommandEvent& event)
{
    const wxTreeItemId item = GetSelection();
    if (!GetData(item))
        return;
    m_presenter.OnMenuChoice(ItemOf(item), CommandOfId(event.GetId()));
}

void ContactTreeCtrl::EditChosenLabel()
{
    EditLabel(GetSelection());
}

void ContactTreeCtrl::PopUpChosenMenu()
{
    const wxTreeItemId item = GetSelection();
    wxRect rect;
    if (!item.IsOk() || !GetBoundingRect(item, rect, true))
        return;
    std::unique_ptr<wxMenu> menu = BuildContextMenu(item);
    // Opened from the keyboard: the menu appears under the selected row's text.
    PopupMenu(menu.get(), rect.GetLeft(), rect.GetBottom());
}

void ContactTreeCtrl::ToggleChosenGroup()
{
    const wxTreeItemId item = GetSelection();
    if (item.IsOk() && ItemHasChildren(item))
        Toggle(item);
}

bool ContactTreeCtrl::Confirm(const wxString& question)
{
    // No is the default button.
    return MessageBoxInInterfaceLanguage(question, wxT("Wrenlix"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) == wxYES;
}

void ContactTreeCtrl::ShowChosenLabel(const wxString& text)
{
    const wxTreeItemId item = GetSelection();
    if (!item.IsOk())
        return;
    SetItemText(item, text);
    // The new label is shown at once and the row moves to its sorted place.
    PlaceItem(item);
}

void ContactTreeCtrl::ShowMovedContact(const ContactListItem& contact, const wxString& newGroup)
{
    // The new item first: the contact never leaves the tree.
    AddContactItem(contact.key, newGroup, contact.contact->GetLabel(), contact.contact);
    RemoveContactItem(contact.key, contact.groupId);
    // Both groups' counts change, so both labels are updated.
    UpdateGroupLabel(newGroup);
    UpdateGroupLabel(contact.groupId);
}

wxString ContactTreeCtrl::AskGroupName()
{
    wxTextEntryDialog dialog(this, _("Name of the new group:"), wxString(), wxString(), wxOK | wxCANCEL);
    UseInterfaceLanguageOnStockButtons(dialog);
    // Cancel gives an empty string.
    return dialog.ShowModal() == wxID_OK ? dialog.GetValue() : wxString();
}

void ContactTreeCtrl::ShowRefusal(const wxString& text)
{
    MessageBoxInInterfaceLanguage(text, _("Message"), wxOK | wxCENTRE, this);
}

void ContactTreeCtrl::OpenFile(const wxString& path, std::function<void(bool opened)> done)
{
    OpenWithDefaultApplication(path, std::move(done));
}

// ---- small pictures ----

namespace {

// A contact row's image: the presence icon and the picture where the row's
// columns put them (ContactTreeLogic.h); transparent elsewhere.
wxBitmap ComposeRowImage(const wxBitmap& icon, const wxBitmap& picture, const contacttree::RowImage& layout)
{
    const int width = layout.width;
    const int height = layout.height;
    // The canvas starts fully transparent; every pixel not pasted stays transparent.
    wxImage canvas(width, height);
    canvas.InitAlpha();
    memset(canvas.GetAlpha(), 0, static_cast<size_t>(width) * height);
    // Pixels falling outside the canvas are skipped.
    const auto paste = [&canvas, width, height](const wxBitmap& bitmap, int left, int top) {
        if (!bitmap.IsOk())
            return;
        wxImage image = bitmap.ConvertToImage();
        if (!image.HasAlpha())
            image.InitAlpha(); // the mask, if any, becomes transparency
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x) {
                const int cx = left + x;
                const int cy = top + y;
                if (cx < 0 || cy < 0 || cx >= width || cy >= height)
                    continue;
                // Colour and alpha are copied as they are, not blended, so a later paste
                // overwrites an earlier one.
                canvas.SetRGB(cx, cy, image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
                canvas.SetAlpha(cx, cy, image.GetAlpha(x, y));
            }
    };
    paste(icon, layout.iconLeft, layout.iconTop);
    // A negative pictureLeft means the layout has no picture column.
    if (layout.pictureLeft >= 0)
        paste(picture, layout.pictureLeft, layout.pictureTop);
    return wxBitmap(canvas);
}

} // namespace

void ContactTreeCtrl::SetShowPictures(bool show)
{
    wxImageList* shared = nullptr;
    if (AppHost* host = GetAppHost())
        shared = host->GetPresenceImageList();
    // Indices from the old list are meaningless after a rebuild, so the cached slots go with it.
    m_pictureSlots.clear();
    m_pictureList.reset();
    // Pictures need the shared presence list; without a host, rows show icons only.
    m_showPictures = show && shared;
    if (!m_showPictures) {
        SetImageList(shared);
    } else {
        // The presence icons keep their indices, each with the default
        // picture beside it (contacts without a picture of their own).
        const contacttree::RowImage layout = contacttree::ContactRowImage(true);
        m_pictureList = std::make_unique<wxImageList>(layout.width, layout.height, false);
        // The first m_baseImages indices line up with the presence icons, so a row without its own
        // picture keeps its status icon's index.
        m_baseImages = shared->GetImageCount();
        const wxBitmap standIn = PictureImages::Get().Default(picture::kListSide);
        for (int i = 0; i < m_baseImages; ++i)
            m_pictureList->Add(ComposeRowImage(shared->GetBitmap(i), standIn, layout));
        SetImageList(m_pictureList.get());
    }
    // Every indexed row gets its image again from the new list.
    ReassignContactImages();
}

int ContactTreeCtrl::ContactImage(const MsnContact& contact, int statusIcon)
{
    // Indices outside the presence icons are returned as they are.
    if (!m_showPictures || statusIcon < 0 || statusIcon >= m_baseImages)
        return statusIcon;
    const wxString key = picture::PictureKey(contact);
    // Without a picture key, the row uses the composed default at the status index.
    if (key.empty())
        return statusIcon;
    const auto slot = m_pictureSlots.find({statusIcon, key});
    if (slot != m_pictureSlots.end())
        return slot->second;
    const wxString path = picture::ContactPicturePath(m_engine, contact);
    if (path.empty())
        return statusIcon;
    // The decode is requested and the address remembered, so OnPictureDecoded can update the row
    // later.
    if (!PictureImages::Get().IsDecoded(key)) {
        // The default until the decode comes back (OnPictureDecoded).
        PictureImages::Get().Bitmap(key, path, picture::kListSide);
        m_waitingPictures[key].insert(contact.GetAddress());
        return statusIcon;
    }
    // When the list is full, SetShowPictures(true) empties the slots and sets every row's image
    // again, then this call retries. During that pass m_reassigning is set, so a nested full list
    // only gives the status icon and does not start another rebuild.
    if (m_pictureSlots.size() >= kMaxPictureSlots) {
        // Full: start again with the pictures the rows show now.
        if (m_reassigning)
            return statusIcon;
        SetShowPictures(true);
        return ContactImage(contact, statusIcon);
    }
    // m_showPictures is true only when a host with a presence list was found, so the host exists
    // here.
    wxImageList* shared = GetAppHost()->GetPresenceImageList();
    const int index = m_pictureList->Add(
        ComposeRowImage(shared->GetBitmap(statusIcon), PictureImages::Get().Bitmap(key, path, picture::kListSide),
                        contacttree::ContactRowImage(true)));
    // Slots are keyed by icon and picture key, so a contact in several groups shares one image.
    m_pictureSlots[{statusIcon, key}] = index;
    return index;
}

void ContactTreeCtrl::ReassignContactImages()
{
    // Set for the whole pass, so ContactImage never rebuilds the list from inside it.
    m_reassigning = true;
    for (const auto& [address, items] : m_itemsByAddress)
        for (MsnTreeData* data : items)
            if (data->GetId().IsOk() && data->GetContact())
                SetItemImage(data->GetId(), ContactImage(*data->GetContact(), contacttree::StatusIcon(
                                                               contacttree::ShownStatus(*data->GetContact()))));
    m_reassigning = false;
}

void ContactTreeCtrl::OnPictureDecoded(const wxString& key)
{
    const MsnContactList* list = m_engine.GetContactList();
    const auto waiting = m_waitingPictures.find(key);
    if (waiting != m_waitingPictures.end()) {
        // The entry is moved out and erased first, so an address that asks again starts a new
        // entry.
        const std::set<wxString> addresses = std::move(waiting->second);
        m_waitingPictures.erase(waiting);
        // With every image slot taken the rows keep the default: an arrival
        // never starts the list's images again (which would ask for the
        // pictures again, and so on).
        m_reassigning = true;
        for (const wxString& address : addresses)
            if (const auto contact = list ? list->FindContact(address) : nullptr)
                ShowContactPicture(*contact);
        m_reassigning = false;
    }
    const MsnTreeData* card = m_popup && m_iconItem.IsOk() ? GetData(m_iconItem) : nullptr;
    // An open card showing this picture gets the larger card-size bitmap.
    if (card && card->GetContact() && picture::PictureKey(*card->GetContact()) == key)
        m_popup->GetPicture()->SetBitmap(PictureImages::Get().Bitmap(
            key, picture::ContactPicturePath(m_engine, *card->GetContact()), picture::kCardSide));
}

void ContactTreeCtrl::ShowContactPicture(const MsnContact& contact)
{
    // At most one row each, and none when the image stays (a picture not
    // fetched yet shows the default as before).
    const int icon = contacttree::StatusIcon(contacttree::ShownStatus(contact));
    for (const wxTreeItemId& item : ItemsOfAddress(contact.GetAddress())) {
        const int image = ContactImage(*GetData(item)->GetContact(), icon);
        if (GetItemImage(item) != image)
            SetItemImage(item, image);
    }
}
