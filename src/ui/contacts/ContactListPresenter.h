#pragma once
// The contact tree's presenter: which context menu items an item offers and
// enables, what each menu choice, a double click, an edited label and a
// drop do, what to ask the user (a group name, a file to send) and what to
// send to the engine. The tree is a ContactListView and only shows and
// reports; the page holding the list is its ContactListOwner. The decision
// tables are in ContactTreeLogic.h.
//
// Thread: GUI (the engine's owner thread).
#include "ui/contacts/ContactTreeLogic.h"

#include <wx/string.h>

#include <functional>
#include <memory>
#include <vector>

class ConversationPresenter;
class MsnContact;
class MsnMessenger;
class MsnSession;

// The tree item a gesture concerns.
struct ContactListItem
{
    std::shared_ptr<MsnContact> contact; // null for a group item
    wxString key;                        // the contact's id or the group's id
    wxString groupId;                    // the group a contact item stands in; empty: the top level
    bool hasChildren = false;            // a group item with contacts
    bool isOtherHeading = false;         // the heading of the contacts in no group (key empty)
};

// What the presenter asks of the tree. "The chosen item" is the one whose
// menu the user chose from.
class ContactListView
{
public:
    virtual ~ContactListView() = default;

    // Starts editing the chosen item's text in place (nickname, group
    // name), starting from EditText(item).
    virtual void EditChosenLabel() = 0;
    // The chosen item's context menu, popped up at the item.
    virtual void PopUpChosenMenu() = 0;
    // Opens the chosen group, or closes it when open.
    virtual void ToggleChosenGroup() = 0;
    // Asks a yes/no question; true for yes.
    virtual bool Confirm(const wxString& question) = 0;
    // The chosen item shows this text now.
    virtual void ShowChosenLabel(const wxString& text) = 0;
    // A dropped contact shown at once in its new group (empty: the top
    // level), before the server confirms.
    virtual void ShowMovedContact(const ContactListItem& contact, const wxString& newGroup) = 0;
    // The name of a new group; empty when cancelled.
    virtual wxString AskGroupName() = 0;
    virtual void ShowRefusal(const wxString& text) = 0;
    // Opens an existing file with the desktop's application; `done` is
    // called later with false when no application took it.
    virtual void OpenFile(const wxString& path, std::function<void(bool opened)> done) = 0;
};

// What the contact list asks of the page holding it.
class ContactListOwner
{
public:
    virtual ~ContactListOwner() = default;

    // The conversation of the tab in front, or null.
    virtual std::shared_ptr<MsnSession> GetCurrentConversation() const = 0;
    // Selects the conversation tab with the address, made when there is
    // none; its presenter, or null.
    virtual ConversationPresenter* OpenConversationWith(const wxString& address) = 0;
    // The Options dialog.
    virtual void ShowOptions() = 0;
    // Signs the account out (once the gesture's handling is over).
    virtual void RequestSignOut() = 0;
};

class ContactListPresenter
{
public:
    ContactListPresenter(MsnMessenger& engine, ContactListView& view, ContactListOwner& owner);

    // The item's context menu, in order, with what is enabled.
    std::vector<contacttree::MenuEntry> MenuFor(const ContactListItem& item) const;

    // A group a contact can be moved or copied to: its id and name.
    struct GroupChoice
    {
        wxString id;
        wxString name;
    };
    // The groups of the "Move to Group" or "Copy to Group" submenu of a
    // contact item, in the list's order.
    std::vector<GroupChoice> GroupChoices(const ContactListItem& item, contacttree::MenuItem submenu) const;

    // The user's gestures.
    void OnMenuChoice(const ContactListItem& item, contacttree::MenuItem choice);
    // A group chosen in the "Move to Group" or "Copy to Group" submenu.
    void OnGroupChosen(const ContactListItem& item, contacttree::MenuItem submenu, const wxString& groupId);
    // A double click on a contact: a conversation when it is online; true
    // when one was opened.
    bool OnActivated(const ContactListItem& item);
    // A key on the selected item; true when it did something.
    bool OnKey(const ContactListItem& item, contacttree::KeyCommand command);
    // What an in-place edit of the item starts with: a group's name
    // without its count, a contact's shown name.
    wxString EditText(const ContactListItem& item) const;
    // The item's text edited in place from `shown` to `text`; true when it
    // went to the engine (the item then takes its sorted place).
    bool OnLabelEdited(const ContactListItem& item, const wxString& shown, const wxString& text);
    // A contact dropped onto another item (null: onto no item or the root).
    void OnDrop(const ContactListItem& dragged, const ContactListItem* target);

private:
    // Asks, then deletes the contact or the empty group.
    void DeleteAfterAsking(const ContactListItem& item);

    // Opens the contact's history log, or says why it cannot.
    void ViewHistory(const MsnContact& contact);

    MsnMessenger& m_engine;
    ContactListView& m_view;
    ContactListOwner& m_owner;
    // Held while the presenter lives: an answer that comes later checks it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
