/*
 * Turns the user's gestures on the contact tree into engine requests and view updates. Handlers
 * check the item against what the gesture needs (a contact, an online contact, a group, a
 * non-empty key). When the check fails they do nothing, or say why. GroupChoices is the one source
 * for the move and copy submenus: MenuFor uses it to enable them, and OnGroupChosen checks a pick
 * against it again. An answer that arrives later, such as the file-open result in ViewHistory,
 * checks m_alive before it touches the view.
 */
#include "ui/contacts/ContactListPresenter.h"

#include <algorithm>

#include "engine/MsnContact.h"
#include "engine/MsnContactList.h"
#include "engine/MsnGroup.h"
#include "engine/MsnMessenger.h"
#include "engine/MsnSession.h"
#include "settings/AccountSettings.h"
#include "ui/conversations/ConversationPresenter.h"

#include <wx/filename.h>
#include <wx/intl.h>

using contacttree::MenuItem;

ContactListPresenter::ContactListPresenter(MsnMessenger& engine, ContactListView& view, ContactListOwner& owner)
    : m_engine(engine), m_view(view), m_owner(owner)
{
}

std::vector<contacttree::MenuEntry> ContactListPresenter::MenuFor(const ContactListItem& item) const
{
    contacttree::MenuContext context;
    if (const MsnContact* contact = item.contact.get()) {
        context.isContact = true;
        context.online = contact->IsOnline();
        context.hasNickname = !contact->GetNickname().empty();
        context.inGroup = !item.groupId.empty();
        context.blocked = contact->IsOnList(MsnContact::kBlockList);
        // The submenus are enabled only when GroupChoices would fill them.
        context.groupsToMoveTo = !GroupChoices(item, MenuItem::MoveToGroup).empty();
        context.groupsToCopyTo = !GroupChoices(item, MenuItem::CopyToGroup).empty();
        // Conversation entries depend on the tab in front, not on a conversation with this
        // contact.
        if (const std::shared_ptr<MsnSession> conversation = m_owner.GetCurrentConversation()) {
            context.hasConversation = true;
            context.conversationCanInvite = conversation->CanInviteDirectly();
            context.contactInConversation = conversation->HasParticipant(contact->GetAddress());
        }
    } else {
        context.isOtherHeading = item.isOtherHeading;
        context.groupHasChildren = item.hasChildren;
    }
    return contacttree::ContextMenu(context);
}

std::vector<ContactListPresenter::GroupChoice> ContactListPresenter::GroupChoices(const ContactListItem& item,
                                                                                  MenuItem submenu) const
{
    std::vector<GroupChoice> choices;
    const MsnContactList* list = m_engine.GetContactList();
    if (!item.contact || !list)
        return choices;
    for (const auto& group : list->GetGroups()) {
        const wxString id = group->GetId();
        // E.g. a contact in groups A and B, shown under A, with groups A, B and C: both submenus
        // offer only C. Any other submenu gets no groups.
        const bool offered = submenu == MenuItem::MoveToGroup ? id != item.groupId && !item.contact->IsInGroup(id)
                             : submenu == MenuItem::CopyToGroup ? !item.contact->IsInGroup(id)
                                                                : false;
        if (offered)
            choices.push_back({id, group->GetName()});
    }
    return choices;
}

void ContactListPresenter::OnGroupChosen(const ContactListItem& item, MenuItem submenu, const wxString& groupId)
{
    // The list may have changed since the menu opened, so a pick that is no longer offered, or an
    // unknown id, does nothing.
    const std::vector<GroupChoice> choices = GroupChoices(item, submenu);
    const bool offered = std::any_of(choices.begin(), choices.end(),
                                     [&](const GroupChoice& choice) { return choice.id == groupId; });
    if (!offered)
        return;
    if (submenu == MenuItem::CopyToGroup) {
        m_engine.AddContactToGroup(item.key, groupId);
        return;
    }
    // A move is an add to the new group, then a removal from the old one,
    // as a drop onto the group does.
    ContactListItem target;
    target.key = groupId;
    OnDrop(item, &target);
}

void ContactListPresenter::OnMenuChoice(const ContactListItem& item, MenuItem choice)
{
    MsnContact* contact = item.contact.get();
    // Group items have no contact: the address stays empty and online stays false, so the
    // contact-only choices below do nothing for them.
    const wxString address = contact ? contact->GetAddress() : wxString();
    const bool online = contact && contact->IsOnline();
    switch (choice) {
    case MenuItem::SendMessage:
        if (online)
            m_owner.OpenConversationWith(address);
        break;
    // Opens or selects the tab first; that conversation's presenter then asks for the file.
    case MenuItem::SendFile:
        if (online)
            if (ConversationPresenter* conversation = m_owner.OpenConversationWith(address))
                conversation->SendFile();
        break;
    case MenuItem::SendNudge:
        if (online)
            if (ConversationPresenter* conversation = m_owner.OpenConversationWith(address))
                conversation->SendNudge();
        break;
    // The invitation goes into the conversation in front, not into one with the contact.
    case MenuItem::Invite:
        if (online)
            if (const std::shared_ptr<MsnSession> conversation = m_owner.GetCurrentConversation())
                conversation->Invite(address);
        break;
    case MenuItem::ViewHistory:
        if (contact)
            ViewHistory(*contact);
        break;
    case MenuItem::SetNickname:
    case MenuItem::RenameGroup:
        // The heading of contacts in no group has nothing to rename.
        if (!item.isOtherHeading)
            m_view.EditChosenLabel();
        break;
    case MenuItem::CancelNickname:
        if (contact) {
            // An empty nickname clears it; the chosen item then shows the contact's label.
            m_engine.SetNickname(address, wxString());
            m_view.ShowChosenLabel(contact->GetLabel());
        }
        break;
    case MenuItem::RemoveFromGroup:
        if (contact)
            m_engine.RemoveContactFromGroup(item.key, item.groupId);
        break;
    case MenuItem::Block:
    case MenuItem::Unblock:
        if (contact) {
            // Block and Unblock both toggle on the contact's current block-list state, not on
            // which entry was picked.
            if (contact->IsOnList(MsnContact::kBlockList))
                m_engine.UnblockContact(address);
            else
                m_engine.BlockContact(address);
        }
        break;
    case MenuItem::DeleteContact:
        // Unlike the Delete key, the menu deletes without asking.
        if (contact)
            m_engine.DeleteContact(address);
        break;
    case MenuItem::AddGroup: {
        const wxString name = m_view.AskGroupName();
        if (!name.empty())
            m_engine.AddGroup(name);
        break;
    }
    case MenuItem::DeleteGroup:
        // Only a real group counts: contact items and the heading are ignored, and a group with
        // contacts is refused.
        if (contact || item.isOtherHeading)
            break;
        if (!item.hasChildren)
            m_engine.DeleteGroup(item.key);
        else
            m_view.ShowRefusal(_("The group is not empty."));
        break;
    // A group picked in these submenus arrives through OnGroupChosen.
    case MenuItem::MoveToGroup:
    case MenuItem::CopyToGroup:
    case MenuItem::Separator:
        break;
    }
}

void ContactListPresenter::ViewHistory(const MsnContact& contact)
{
    const wxString name = contact.GetLabel();
    const wxString path = contacttree::HistoryPath(m_engine.GetHistoryFolder(), contact.GetAddress());
    // The account's history setting explains a missing log. When history is kept, nothing has been
    // written yet; when it is off, or there are no settings, nothing is kept.
    if (!wxFileName::FileExists(path)) {
        const AccountSettings* settings = m_engine.GetAccountSettings();
        m_view.ShowRefusal(settings && settings->GetKeepHistory()
                               ? wxString::Format(_("There is no message history with %s yet."), name)
                               : wxString(_("Message history is off. Turn it on in Options to keep your "
                                            "conversations.")));
        return;
    }
    // The answer can come after the presenter is gone; the weak pointer then fails to lock and the
    // view is left alone.
    std::weak_ptr<bool> alive = m_alive;
    m_view.OpenFile(path, [this, alive, path](bool opened) {
        if (!opened && alive.lock())
            m_view.ShowRefusal(wxString::Format(
                _("No application on this computer opens the message history file %s."), path));
    });
}

bool ContactListPresenter::OnActivated(const ContactListItem& item)
{
    // Group items and offline contacts open nothing; false tells the caller so.
    if (!item.contact || !item.contact->IsOnline())
        return false;
    m_owner.OpenConversationWith(item.contact->GetAddress());
    return true;
}

bool ContactListPresenter::OnKey(const ContactListItem& item, contacttree::KeyCommand command)
{
    // The heading is handled before the empty-key check below, since its key is empty.
    if (item.isOtherHeading) {
        // A heading to open and close, with nothing to rename or delete.
        if (command == contacttree::KeyCommand::Activate)
            m_view.ToggleChosenGroup();
        else if (command == contacttree::KeyCommand::ContextMenu)
            m_view.PopUpChosenMenu();
        else
            return false;
        return true;
    }
    // Any other item without a key does nothing.
    if (item.key.empty())
        return false;
    switch (command) {
    case contacttree::KeyCommand::Activate:
        // Activate opens a conversation for a contact (only when it is online) and toggles a
        // group.
        if (item.contact)
            return OnActivated(item);
        m_view.ToggleChosenGroup();
        return true;
    case contacttree::KeyCommand::ContextMenu:
        m_view.PopUpChosenMenu();
        return true;
    case contacttree::KeyCommand::Rename:
        m_view.EditChosenLabel();
        return true;
    case contacttree::KeyCommand::Delete:
        DeleteAfterAsking(item);
        return true;
    case contacttree::KeyCommand::None:
        break;
    }
    return false;
}

void ContactListPresenter::DeleteAfterAsking(const ContactListItem& item)
{
    if (item.contact) {
        const wxString address = item.contact->GetAddress();
        if (m_view.Confirm(wxString::Format(_("Delete %s from your contacts?"), address)))
            m_engine.DeleteContact(address);
        return;
    }
    // A group with contacts is refused without asking.
    if (item.hasChildren) {
        m_view.ShowRefusal(_("The group is not empty."));
        return;
    }
    // The question names the group by its name from the contact list.
    if (m_view.Confirm(wxString::Format(_("Delete the group %s?"), EditText(item))))
        m_engine.DeleteGroup(item.key);
}

wxString ContactListPresenter::EditText(const ContactListItem& item) const
{
    if (item.contact)
        return item.contact->GetLabel();
    const MsnContactList* list = m_engine.GetContactList();
    // Without a contact list, or with an unknown group id, the text is empty.
    const std::shared_ptr<MsnGroup> group = list ? list->FindGroup(item.key) : nullptr;
    return group ? group->GetName() : wxString();
}

bool ContactListPresenter::OnLabelEdited(const ContactListItem& item, const wxString& shown, const wxString& text)
{
    // Nothing goes to the engine for an empty or unchanged text, or for the heading; e.g. shown
    // "Friends" and text "Friends" gives false.
    if (text.empty() || text == shown || item.isOtherHeading)
        return false;
    if (item.contact)
        m_engine.SetNickname(item.contact->GetAddress(), text);
    else
        m_engine.RenameGroup(item.key, text);
    return true;
}

void ContactListPresenter::OnDrop(const ContactListItem& dragged, const ContactListItem* target)
{
    if (!dragged.contact || !target)
        return;
    // PlanDrop decides from the dragged contact's group and whether the target is a group; a drop
    // that moves nothing changes nothing.
    const contacttree::DropPlan plan =
        contacttree::PlanDrop(dragged.groupId, !target->contact, target->key, target->groupId);
    if (!plan.moves)
        return;
    // The tree shows the move before the engine is asked, and the add goes out before the removal.
    m_view.ShowMovedContact(dragged, plan.newGroup);
    if (plan.sendAdd)
        m_engine.AddContactToGroup(dragged.key, plan.newGroup);
    if (plan.sendRemove)
        m_engine.RemoveContactFromGroup(dragged.key, dragged.groupId);
}
