/*
 * Adapts the notification connection's NotificationHandler interface to one MsnMessenger: each
 * report is overridden here and forwarded to that messenger, which owns this object. It holds no
 * state of its own besides the messenger reference, so it is usable as soon as it is constructed
 * and needs no setup calls.
 */
#pragma once
// NotificationHandler backed by an account's MsnMessenger: the reports of
// the notification connection become calls of the messenger's callbacks.
// The messenger owns it. Owner thread only, like the messenger.
#include "protocol/NotificationHandler.h"

// A forward declaration is enough here because only a reference is held; the .cpp includes the
// full class because it calls its members.
class MsnMessenger;

class MessengerNotifications : public NotificationHandler
{
public:
    // Binds to the messenger without owning it. The messenger owns this handler, so the reference
    // stays valid for as long as the handler exists.
    explicit MessengerNotifications(MsnMessenger& messenger) : m_messenger(messenger) {}

    // Names the handler on whose thread the reports run; the messenger plays that role.
    wxEvtHandler& GetOwnerThread() override;
    // Lets reports from a replaced connection be told apart from those of the current one.
    bool IsCurrentConnection(unsigned generation) const override;

    void OnConnectFailed() override;
    void OnConnectionBroken() override;
    void OnLoginFailed() override;
    void OnSignedIn(const wxString& address, const wxString& name, const wxString& host, int port) override;
    void OnProfile(const wxString& clientIP, const wxString& localIP) override;
    void OnSyncReply(const wxString& version, int contacts, int groups) override;
    void OnGroupListed(const wxString& id, const wxString& name) override;
    void OnContactListed(const ListedContact& contact) override;
    void OnOwnStatusChanged(const wxString& code) override;
    void OnOwnNameChanged(const wxString& name) override;
    void OnContactNameChanged(const wxString& address, const wxString& name) override;
    void OnContactStatusChanged(const wxString& address, const wxString& code) override;
    void OnContactAddedToForwardList(const wxString& address, const wxString& id, const wxString& name) override;
    void OnContactAddedToGroup(const wxString& id, const wxString& groupId) override;
    void OnContactAddedToAllowList(const wxString& address) override;
    void OnContactAddedToBlockList(const wxString& address) override;
    void OnContactAddedToReverseList(const wxString& address, const wxString& name) override;
    void OnContactRemovedFromForwardList(const wxString& id) override;
    void OnContactRemovedFromGroup(const wxString& id, const wxString& groupId) override;
    void OnContactRemovedFromAllowList(const wxString& address) override;
    void OnContactRemovedFromBlockList(const wxString& address) override;
    void OnContactRemovedFromReverseList(const wxString& address) override;
    void OnGroupAdded(const wxString& id, const wxString& name) override;
    void OnGroupRemoved(const wxString& id) override;
    void OnGroupRenamed(const wxString& id, const wxString& name) override;
    void OnSwitchboardGranted(int trid, const wxString& host, int port, const wxString& cookie) override;
    void OnSwitchboardInvitation(const wxString& sessionId, const wxString& host, int port,
                                 const wxString& cookie, const wxString& caller,
                                 const wxString& callerName) override;

private:
    // Never null and never reseated; every forwarded call goes through it.
    MsnMessenger& m_messenger;
};
