#pragma once
// The contact list as a tree: groups at the top level with their contacts
// below, contacts in no group under the heading "Other contacts" after the
// groups (there while it has contacts), one item per contact and group it
// stands in, each with its presence icon; kept sorted (online before
// offline, then by text). The search tree holds its matches at the top
// level instead. The user acts on
// contacts and groups here: conversations, files, invitations, history,
// nicknames, blocking, deleting, groups, and moving contacts between groups
// by drag and drop. Every change goes to the engine; the tree follows when
// the engine's event comes back (MessengerPanel feeds it, see
// ContactTreeUpdates.h). The user's gestures go to its
// ContactListPresenter, which decides.
//
// Thread: GUI.
#include "ui/contacts/ContactListPresenter.h"
#include "ui/contacts/PropertyWindow.h"
#include "ui/pictures/PictureImages.h"

#include <wx/imaglist.h>
#include <wx/treectrl.h>

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class MsnContact;
class MsnMessenger;
class wxMenu;

// What each item carries. The root and group items have no contact.
class MsnTreeData;
// Contact items' data by the contact's address.
using ContactItemIndex = std::map<wxString, std::vector<MsnTreeData*>>;

class MsnTreeData : public wxTreeItemData
{
public:
    MsnTreeData(const wxString& key, const wxString& label, const wxString& groupId,
                std::shared_ptr<MsnContact> contact);
    // Leaves the index it is in and its group's count.
    ~MsnTreeData() override;
    void SetIndex(ContactItemIndex* index) { m_index = index; }
    // A contact item counts in its group's label from now on, as online
    // or not as its contact is now.
    void Count(contacttree::GroupCounts* counts);
    // The count follows the contact's presence; true when it changed.
    bool FollowPresence();

    const wxString& GetKey() const { return m_key; }
    const wxString& GetLabel() const { return m_label; }
    void SetLabel(const wxString& label) { m_label = label; }
    const wxString& GetGroupId() const { return m_groupId; }
    MsnContact* GetContact() const { return m_contact.get(); }
    const std::shared_ptr<MsnContact>& GetSharedContact() const { return m_contact; }
    bool IsContact() const { return m_contact != nullptr; }
    // The heading of the contacts in no group (key and group empty).
    bool IsOtherHeading() const { return m_otherHeading; }
    void SetOtherHeading() { m_otherHeading = true; }

private:
    wxString m_key;
    wxString m_label;
    wxString m_groupId;
    // Shared with the engine's list, so an item never points at a contact
    // the list has dropped.
    std::shared_ptr<MsnContact> m_contact;
    ContactItemIndex* m_index = nullptr;
    contacttree::GroupCounts* m_counts = nullptr;
    // Whether the item is counted online in its group.
    bool m_countedOnline = false;
    bool m_otherHeading = false;
};

class ContactTreeCtrl : public wxTreeCtrl, private ContactListView, private ContactCardOwner
{
public:
    // `owner`: the page holding the list; neither is owned.
    ContactTreeCtrl(wxWindow* parent, wxWindowID id, MsnMessenger& engine, ContactListOwner& owner);
    ~ContactTreeCtrl() override;

    // Every group and every forward-list contact of the engine's list;
    // each parent is sorted once. Group labels are not counted here.
    void Rebuild();
    void AddGroupItem(const wxString& groupId, const wxString& name);
    // The group's item; for an empty id the heading of the contacts in no
    // group (invalid while there is none).
    wxTreeItemId FindGroupItem(const wxString& groupId) const;
    // A group renamed at the server: the name its counted label is built from.
    void RenameGroupItem(const wxString& groupId, const wxString& name);
    void AddContactItems(const std::shared_ptr<MsnContact>& contact);
    void AddContactItem(const wxString& contactId, const wxString& groupId, const wxString& label,
                        const std::shared_ptr<MsnContact>& contact);
    void RemoveContactItem(const wxString& contactId, const wxString& groupId);
    // Every item of the contact (it left the forward list); the labels of
    // their groups are counted again.
    void RemoveContactItems(const MsnContact& contact);
    // The group item with its contacts.
    void RemoveGroupItem(const wxString& groupId);
    wxTreeItemId FindContactItem(const wxString& contactId) const;
    // Every item of the contact: new icon, and the item moved to its place.
    void SetContactStatus(const wxString& address, const wxString& code);
    // As SetContactStatus, for the text of items whose contact has no nickname.
    void SetContactLabel(const wxString& address, const wxString& text);
    void UpdateGroupLabel(const wxString& groupId);
    void UpdateGroupLabels(const MsnContact& contact);
    // The search tree: these contacts at the top level, sorted.
    void ShowContacts(const std::vector<std::shared_ptr<MsnContact>>& contacts);
    // Of a list of contacts (ShowContacts): the selected contact, else the
    // first one shown; null when none is shown.
    std::shared_ptr<MsnContact> SelectedOrFirstContact() const;
    // Selects the first contact shown and takes the focus.
    void SelectFirstContact();
    // After a language change: the heading of the contacts in no group.
    void RefreshTexts();
    // Deletes the items under the root (and the index of them).
    void Clear();
    // Closes the contact popup; false when none was open.
    bool ClosePopup();
    // Small pictures beside the presence icons (the account's setting).
    void SetShowPictures(bool show);
    bool ShowsPictures() const { return m_showPictures; }
    // The contact's items show its picture as stored now.
    void ShowContactPicture(const MsnContact& contact);

    // The contact item of `contactId` under the group (empty: top level).
    wxTreeItemId FindContactItemIn(const wxString& contactId, const wxString& groupId) const;
    MsnTreeData* GetData(const wxTreeItemId& item) const;
    PropertyWindow* GetPopup() const { return m_popup; }

    // ---- for tests ----
    // The menu a right click on the item would pop up (built, not shown).
    std::unique_ptr<wxMenu> BuildContextMenu(const wxTreeItemId& item);
    // Ids of the menu items.
    static int MenuId(contacttree::MenuItem item);
    // How many items the tree has walked over among the children of an
    // item (finding a contact in a group, finding a sorted place).
    size_t GetVisitedItems() const { return m_visited; }

protected:
    int OnCompareItems(const wxTreeItemId& first, const wxTreeItemId& second) override;

private:
    // ContactListView
    void EditChosenLabel() override;
    void PopUpChosenMenu() override;
    void ToggleChosenGroup() override;
    bool Confirm(const wxString& question) override;
    void ShowChosenLabel(const wxString& text) override;
    void ShowMovedContact(const ContactListItem& contact, const wxString& newGroup) override;
    wxString AskGroupName() override;
    void ShowRefusal(const wxString& text) override;
    void OpenFile(const wxString& path, std::function<void(bool opened)> done) override;

    // What the presenter is told of an item.
    ContactListItem ItemOf(const wxTreeItemId& item) const;
    void DropItem(const wxTreeItemId& dragged, const wxTreeItemId& target);
    contacttree::SortKey KeyOf(const wxTreeItemId& item) const;
    // A new contact item under the parent, at the end or (sorted) in its place.
    wxTreeItemId NewContactItem(const wxTreeItemId& parent, const wxString& contactId, const wxString& groupId,
                                const wxString& label, const std::shared_ptr<MsnContact>& contact, bool sorted);
    // Where contacts of the group go: the group's item, or for an empty id
    // the heading of the contacts in no group, made when missing.
    wxTreeItemId ParentForGroup(const wxString& groupId);
    // The children of an item, in order.
    std::vector<wxTreeItemId> Children(const wxTreeItemId& parent) const;
    // Where an item with this key goes among the (sorted) siblings.
    size_t SortedPosition(const std::vector<wxTreeItemId>& siblings, const contacttree::SortKey& key) const;
    // Moves the item into its sorted place among its siblings; the others
    // are already in order. Returns the item's id (new when it moved).
    wxTreeItemId PlaceItem(const wxTreeItemId& item);
    // The items shown for an address: every top-level item and the first
    // in each group.
    std::vector<wxTreeItemId> ItemsOfAddress(const wxString& address) const;
    // The counts of the contact's groups follow its presence.
    void FollowPresence(const wxString& address);
    void Index(const wxTreeItemId& item);
    // The image of a contact's row: the presence icon, and while pictures
    // are shown the contact's stored picture or else the default one beside
    // it, in the row's columns (contacttree::LayoutRow).
    int ContactImage(const MsnContact& contact, int statusIcon);
    void ReassignContactImages();
    // A picture the rows (or the open card) waited for was decoded.
    void OnPictureDecoded(const wxString& key);
    void DeleteItem(const wxTreeItemId& item);

    void OnRightDown(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnDoubleClick(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    // The contact card closes when the pointer leaves the contact's row
    // (not into the card), and when the tree loses the focus.
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    // ContactCardOwner
    void OnContactCardLeft() override;
    // A name cut off at the list's right edge shows whole as the tip.
    void OnToolTip(wxTreeEvent& event);
    void OnBeginEdit(wxTreeEvent& event);
    void OnEndEdit(wxTreeEvent& event);
    void OnBeginDrag(wxTreeEvent& event);
    void OnEndDrag(wxTreeEvent& event);
    void OnMenu(wxCommandEvent& event);

    MsnMessenger& m_engine;
    ContactListPresenter m_presenter;
    PropertyWindow* m_popup = nullptr;
    wxTreeItemId m_iconItem;
    wxTreeItemId m_dragItem;
    // What each item of the last menu's group submenus stands for.
    std::vector<std::pair<contacttree::MenuItem, wxString>> m_groupChoices;
    // Contact items by address, for the presence updates of thousands.
    ContactItemIndex m_itemsByAddress;
    // What the group labels count, kept as items come, go and change.
    contacttree::GroupCounts m_counts;
    mutable size_t m_visited = 0;
    // While pictures are shown: the row images (the presence icons first,
    // at their own indices with the default picture, then each icon with a
    // contact's picture), and which
    // image each pair of icon and picture has. At most kMaxPictureSlots
    // pairs; past that the list starts again from what the rows show.
    static constexpr size_t kMaxPictureSlots = 512;
    bool m_showPictures = false;
    bool m_reassigning = false;
    std::unique_ptr<wxImageList> m_pictureList;
    std::map<std::pair<int, wxString>, int> m_pictureSlots;
    int m_baseImages = 0;
    // Contacts whose rows show the default until their picture is decoded,
    // by the picture's name.
    std::map<wxString, std::set<wxString>> m_waitingPictures;
    std::unique_ptr<PictureImages::Subscription> m_pictureArrivals;
};
