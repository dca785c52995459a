/*
 * Turns each report of the notification connection into the matching call on the account's
 * MsnMessenger and passes the arguments through unchanged. Only a listed contact is first built
 * into an MsnContact. The connection code asks GetOwnerThread where its reports run and
 * IsCurrentConnection whether a report still belongs to the messenger's current connection.
 */
#include "engine/MessengerNotifications.h"

#include "engine/MsnContact.h"
#include "engine/MsnMessenger.h"

// The messenger is itself the event handler whose thread runs the reports, so it must be a
// wxEvtHandler for this conversion to compile.
wxEvtHandler& MessengerNotifications::GetOwnerThread()
{
    return m_messenger;
}

// True only when `generation` equals the messenger's current connection generation. A report
// tagged 2 while the messenger is at 3 compares unequal, which marks it as left over from an
// earlier connection.
bool MessengerNotifications::IsCurrentConnection(unsigned generation) const
{
    return m_messenger.GetConnectionGeneration() == generation;
}

// The listed record is copied field by field (address, name, id, lists, groups) into a local
// MsnContact, which lives only until this call returns.
void MessengerNotifications::OnContactListed(const ListedContact& listed)
{
    MsnContact contact(listed.address, listed.name);
    contact.SetId(listed.id);
    contact.SetLists(listed.lists);
    contact.SetGroups(listed.groups);
    // The contact is passed by reference, so anything the messenger wants to keep from it has to
    // be copied during this call.
    m_messenger.OnContactListed(contact);
}

// This and every method below forward the report exactly as it came, with no check or change, so
// any filtering happens in the messenger.
void MessengerNotifications::OnConnectFailed()
{
    m_messenger.OnConnectFailed();
}

void MessengerNotifications::OnConnectionBroken()
{
    m_messenger.OnConnectionBroken();
}

void MessengerNotifications::OnLoginFailed()
{
    m_messenger.OnLoginFailed();
}

void MessengerNotifications::OnSignedIn(const wxString& address, const wxString& name, const wxString& host, int port)
{
    m_messenger.OnSignedIn(address, name, host, port);
}

void MessengerNotifications::OnProfile(const wxString& clientIP, const wxString& localIP)
{
    m_messenger.OnProfile(clientIP, localIP);
}

void MessengerNotifications::OnSyncReply(const wxString& version, int contacts, int groups)
{
    m_messenger.OnSyncReply(version, contacts, groups);
}

void MessengerNotifications::OnGroupListed(const wxString& id, const wxString& name)
{
    m_messenger.OnGroupListed(id, name);
}

void MessengerNotifications::OnOwnStatusChanged(const wxString& code)
{
    m_messenger.OnOwnStatusChanged(code);
}

void MessengerNotifications::OnOwnNameChanged(const wxString& name)
{
    m_messenger.OnOwnNameChanged(name);
}

void MessengerNotifications::OnContactNameChanged(const wxString& address, const wxString& name)
{
    m_messenger.OnContactNameChanged(address, name);
}

void MessengerNotifications::OnContactStatusChanged(const wxString& address, const wxString& code)
{
    m_messenger.OnContactStatusChanged(address, code);
}

void MessengerNotifications::OnContactAddedToForwardList(const wxString& address, const wxString& id, const wxString& name)
{
    m_messenger.OnContactAddedToForwardList(address, id, name);
}

void MessengerNotifications::OnContactAddedToGroup(const wxString& id, const wxString& groupId)
{
    m_messenger.OnContactAddedToGroup(id, groupId);
}

void MessengerNotifications::OnContactAddedToAllowList(const wxString& address)
{
    m_messenger.OnContactAddedToAllowList(address);
}

void MessengerNotifications::OnContactAddedToBlockList(const wxString& address)
{
    m_messenger.OnContactAddedToBlockList(address);
}

void MessengerNotifications::OnContactAddedToReverseList(const wxString& address, const wxString& name)
{
    m_messenger.OnContactAddedToReverseList(address, name);
}

void MessengerNotifications::OnContactRemovedFromForwardList(const wxString& id)
{
    m_messenger.OnContactRemovedFromForwardList(id);
}

void MessengerNotifications::OnContactRemovedFromGroup(const wxString& id, const wxString& groupId)
{
    m_messenger.OnContactRemovedFromGroup(id, groupId);
}

void MessengerNotifications::OnContactRemovedFromAllowList(const wxString& address)
{
    m_messenger.OnContactRemovedFromAllowList(address);
}

void MessengerNotifications::OnContactRemovedFromBlockList(const wxString& address)
{
    m_messenger.OnContactRemovedFromBlockList(address);
}

void MessengerNotifications::OnContactRemovedFromReverseList(const wxString& address)
{
    m_messenger.OnContactRemovedFromReverseList(address);
}

void MessengerNotifications::OnGroupAdded(const wxString& id, const wxString& name)
{
    m_messenger.OnGroupAdded(id, name);
}

void MessengerNotifications::OnGroupRemoved(const wxString& id)
{
    m_messenger.OnGroupRemoved(id);
}

void MessengerNotifications::OnGroupRenamed(const wxString& id, const wxString& name)
{
    m_messenger.OnGroupRenamed(id, name);
}

void MessengerNotifications::OnSwitchboardGranted(int trid, const wxString& host, int port, const wxString& cookie)
{
    m_messenger.OnSwitchboardGranted(trid, host, port, cookie);
}

void MessengerNotifications::OnSwitchboardInvitation(const wxString& sessionId, const wxString& host, int port, const wxString& cookie, const wxString& caller, const wxString& callerName)
{
    m_messenger.OnSwitchboardInvitation(sessionId, host, port, cookie, caller, callerName);
}
