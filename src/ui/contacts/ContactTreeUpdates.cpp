/*
 * Connects the engine's contact-list events on the page to matching calls on the contact tree.
 * Forward binds one handler for each event type. Each time an event arrives, the handler lets the
 * event go on, looks up the page's current tree, and calls the tree only if there is a tree and,
 * where it is needed, a contact on the event. Most contact changes update the contact's items
 * first and then recount the group labels they touch.
 */
#include "ui/contacts/ContactTreeUpdates.h"

#include "engine/MsnContact.h"
#include "engine/MsnEvent.h"
#include "engine/MsnGroup.h"
#include "ui/contacts/ContactTreeCtrl.h"

namespace {

using TreeCall = std::function<void(ContactTreeCtrl&, MsnEvent&)>;

void Forward(wxEvtHandler& page, const wxEventTypeTag<MsnEvent>& type, const std::function<ContactTreeCtrl*()>& tree,
             TreeCall call, bool needsContact = true)
{
    // The lambda copies the tree getter and calls it on every event, so a tree created or replaced
    // after binding is still reached.
    page.Bind(type, [tree, call, needsContact](MsnEvent& event) {
        // Skip is called before anything else, so other handlers on the page get the event even
        // when no tree exists yet.
        event.Skip();
        ContactTreeCtrl* target = tree();
        // needsContact is false for the list-ready and group events, which carry no contact.
        if (target && (!needsContact || event.GetContact()))
            call(*target, event);
    });
}

} // namespace

void ForwardContactListEvents(wxEvtHandler& page, std::function<ContactTreeCtrl*()> tree)
{
    Forward(page, EVT_MSN_CONTACT_LIST_READY, tree, [](ContactTreeCtrl& t, MsnEvent&) { t.Rebuild(); }, false);
    Forward(page, EVT_MSN_CONTACT_NAME_CHANGED, tree, [](ContactTreeCtrl& t, MsnEvent& e) {
        t.SetContactLabel(e.GetContact()->GetAddress(), e.GetContact()->GetLabel());
    });
    Forward(page, EVT_MSN_CONTACT_STATUS_CHANGED, tree, [](ContactTreeCtrl& t, MsnEvent& e) {
        t.SetContactStatus(e.GetContact()->GetAddress(), contacttree::ShownStatus(*e.GetContact()));
        t.UpdateGroupLabels(*e.GetContact());
    });
    Forward(page, EVT_MSN_CONTACT_ADDED, tree, [](ContactTreeCtrl& t, MsnEvent& e) {
        t.AddContactItems(e.GetContact());
        t.UpdateGroupLabels(*e.GetContact());
    });
    Forward(page, EVT_MSN_CONTACT_REMOVED, tree, [](ContactTreeCtrl& t, MsnEvent& e) {
        t.RemoveContactItems(*e.GetContact());
        t.UpdateGroupLabels(*e.GetContact());
    });
    Forward(page, EVT_MSN_CONTACT_BLOCKED, tree,
            [](ContactTreeCtrl& t, MsnEvent& e) { t.SetContactStatus(e.GetContact()->GetAddress(), "BLK"); });
    Forward(page, EVT_MSN_CONTACT_UNBLOCKED, tree, [](ContactTreeCtrl& t, MsnEvent& e) {
        t.SetContactStatus(e.GetContact()->GetAddress(), contacttree::ShownStatus(*e.GetContact()));
    });
    // A contact in a group leaves "Other contacts"; one that left its last
    // group goes there.
    Forward(page, EVT_MSN_CONTACT_JOINED_GROUP, tree, [](ContactTreeCtrl& t, MsnEvent& e) {
        const MsnContact& contact = *e.GetContact();
        // The group being joined comes from the event's string.
        t.AddContactItem(contact.GetId(), e.GetString(), contact.GetLabel(), e.GetContact());
        if (!contact.GetGroups().empty())
            t.RemoveContactItem(contact.GetId(), wxString());
        t.UpdateGroupLabels(contact);
        t.UpdateGroupLabel(wxString());
    });
    Forward(page, EVT_MSN_CONTACT_LEFT_GROUP, tree, [](ContactTreeCtrl& t, MsnEvent& e) {
        const MsnContact& contact = *e.GetContact();
        // The event's string is the group that was left. Only a contact still on the forward list
        // goes back under "Other contacts".
        t.RemoveContactItem(contact.GetId(), e.GetString());
        if (contact.GetGroups().empty() && contact.IsOnList(MsnContact::kForwardList))
            t.AddContactItem(contact.GetId(), wxString(), contact.GetLabel(), e.GetContact());
        t.UpdateGroupLabel(e.GetString());
        t.UpdateGroupLabel(wxString());
    });
    Forward(page, EVT_MSN_GROUP_ADDED, tree, [](ContactTreeCtrl& t, MsnEvent& e) {
        if (e.GetGroup())
            t.AddGroupItem(e.GetGroup()->GetId(), e.GetGroup()->GetName());
    }, false);
    Forward(page, EVT_MSN_GROUP_REMOVED, tree,
            [](ContactTreeCtrl& t, MsnEvent& e) { t.RemoveGroupItem(e.GetString()); }, false);
    // The counted label follows the new name once the server confirms it.
    Forward(page, EVT_MSN_GROUP_RENAMED, tree, [](ContactTreeCtrl& t, MsnEvent& e) {
        if (e.GetGroup())
            t.RenameGroupItem(e.GetString(), e.GetGroup()->GetName());
    }, false);
}
