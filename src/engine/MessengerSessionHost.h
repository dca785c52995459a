#pragma once
// SessionHost backed by an account's MsnMessenger: the conversations of
// that account reach its settings, contacts, notification connection and
// event sink through it. Owner thread only, like the messenger.

#include "engine/SessionHost.h"

class MsnMessenger;

class MessengerSessionHost : public SessionHost
{
public:
    explicit MessengerSessionHost(MsnMessenger& messenger) : m_messenger(messenger) {}

    wxString GetAccount() const override;
    wxString GetContactLabel(const wxString& address) const override;
    bool IsSignedIn() const override;
    wxString GetContactStatus(const wxString& address) const override;
    int RequestSwitchboard() override;
    bool KeepHistory() const override;
    ChatStyle GetChatStyle() const override;
    wxString GetHistoryFolder() const override;
    void PrepareConnection(SessionConnection& connection) const override;
    void PostEvent(const MsnEvent& event) override;
    wxString GetReceivedFilesFolder() const override;
    wxString GetClientIP() const override;
    wxString GetLocalIP() const override;
    bool DirectTransfersEnabled() const override;
    size_t CountPendingOffers() const override;

private:
    MsnMessenger& m_messenger;
};
