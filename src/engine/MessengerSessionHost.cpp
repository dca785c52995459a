/*
 * Implements the session host interface for one account by forwarding nearly every query to the
 * messenger, which is held only by reference and so must outlive this object. A few methods
 * combine data: the contact status goes through the contact list, the chat style comes from the
 * account settings, the connection is prepared from the connection settings, and pending file
 * offers are counted over all sessions. When settings or the contact list are absent, each method
 * returns a default value instead of failing.
 */
#include "engine/MessengerSessionHost.h"

#include "engine/MsnContact.h"
#include "engine/MsnContactList.h"
#include "engine/MsnMessenger.h"
#include "engine/MsnSessionList.h"
#include "protocol/SessionConnection.h"
#include "settings/AccountSettings.h"
#include "transfer/SessionTransfers.h"

wxString MessengerSessionHost::GetAccount() const
{
    return m_messenger.GetAccount();
}

wxString MessengerSessionHost::GetContactLabel(const wxString& address) const
{
    return m_messenger.GetContactLabel(address);
}

bool MessengerSessionHost::IsSignedIn() const
{
    return m_messenger.IsSignedIn();
}

wxString MessengerSessionHost::GetContactStatus(const wxString& address) const
{
    // Without a contact list or a matching contact the status is empty, which MsnContact treats as
    // offline.
    const MsnContactList* contacts = m_messenger.GetContactList();
    if (!contacts)
        return wxString();
    const auto contact = contacts->FindContact(address);
    return contact ? contact->GetStatus() : wxString();
}

int MessengerSessionHost::RequestSwitchboard()
{
    return m_messenger.RequestSwitchboard();
}

bool MessengerSessionHost::KeepHistory() const
{
    const AccountSettings* settings = m_messenger.GetAccountSettings();
    // History is kept only when account settings exist and enable it.
    return settings && settings->GetKeepHistory();
}

ChatStyle MessengerSessionHost::GetChatStyle() const
{
    ChatStyle style;
    const AccountSettings* settings = m_messenger.GetAccountSettings();
    // Without settings only the point size is filled in, from the default; every other field keeps
    // ChatStyle's own defaults.
    if (!settings) {
        style.pointSize = AccountSettings::GetDefaultFontPointSize();
        return style;
    }
    const FontSpec font = settings->GetFont();
    const TextColour colour = settings->GetTextColour();
    style.fontName = font.faceName;
    style.pointSize = font.pointSize;
    style.bold = font.weight == FontSpec::WeightBold;
    // Any style value other than StyleNormal sets italic.
    style.italic = font.style != FontSpec::StyleNormal;
    style.red = static_cast<uint8_t>(colour.red);
    style.green = static_cast<uint8_t>(colour.green);
    style.blue = static_cast<uint8_t>(colour.blue);
    return style;
}

wxString MessengerSessionHost::GetHistoryFolder() const
{
    return m_messenger.GetHistoryFolder();
}

void MessengerSessionHost::PrepareConnection(SessionConnection& connection) const
{
    const ConnectionChoice& choice = m_messenger.GetConnectionSettings();
    connection.SetAccount(m_messenger.GetAccount());
    // The connection receives the enum's integer value, not the enum itself.
    connection.SetConnectionType(static_cast<int>(choice.type));
    // Proxy details are applied only for this type; for every other type the connection's proxy is
    // left as it was.
    if (choice.type == ConnectionChoice::Type::HttpGatewayViaProxy)
        connection.SetProxy(choice.proxyAddress, choice.proxyPort, choice.proxyUsername, choice.proxyPassword);
}

void MessengerSessionHost::PostEvent(const MsnEvent& event)
{
    m_messenger.PostEvent(event);
}

wxString MessengerSessionHost::GetReceivedFilesFolder() const
{
    return m_messenger.GetReceivedFilesFolder();
}

wxString MessengerSessionHost::GetClientIP() const
{
    return m_messenger.GetClientIP();
}

wxString MessengerSessionHost::GetLocalIP() const
{
    return m_messenger.GetLocalIP();
}

size_t MessengerSessionHost::CountPendingOffers() const
{
    size_t pending = 0;
    // Sessions without a transfers object add nothing: sessions with 2 pending offers, no
    // transfers and 1 pending offer give 3.
    for (const auto& session : m_messenger.GetSessions())
        if (const SessionTransfers* transfers = session->GetTransfers())
            pending += transfers->CountPendingOffers();
    return pending;
}

bool MessengerSessionHost::DirectTransfersEnabled() const
{
    const GlobalSettings* settings = GlobalSettings::Get();
    // With no global settings, direct transfers count as enabled; otherwise any nonzero value
    // enables them.
    return !settings || settings->GetDirectTransfers() != 0;
}
