#include "engine/MsnMessenger.h"

#include <wx/datetime.h>
#include <wx/intl.h>

#include "commands/MsnList.h"
#include "commands/OutCommands.h"
#include "engine/EngineClock.h"
#include "engine/MsnContact.h"
#include "engine/MsnContactList.h"
#include "engine/MsnEvent.h"
#include "engine/MsnGroup.h"
#include "engine/MsnSessionList.h"
#include "protocol/ServerConnection.h"
#include "protocol/SessionConnection.h"
#include "settings/AccountSettings.h"
#include "settings/DataPaths.h"
#include "transfer/SessionTransfers.h"
#include "util/Random.h"

namespace {

ConnectionChoice DefaultConnectionChoice()
{
    ConnectionChoice choice;
    choice.server.host = GlobalSettings::DefaultNotificationHost;
    choice.server.port = GlobalSettings::DefaultNotificationPort;
    return choice;
}

// The contact's bit of a server list.
int ContactListBit(MsnList list)
{
    switch (list) {
    case MsnList::Forward: return MsnContact::kForwardList;
    case MsnList::Allow: return MsnContact::kAllowList;
    case MsnList::Block: return MsnContact::kBlockList;
    case MsnList::Reverse: return MsnContact::kReverseList;
    }
    return 0;
}

} // namespace

MsnMessenger::MsnMessenger()
    : m_connectionChoice(DefaultConnectionChoice())
    , m_clock(MakeSystemClock(*this))
    , m_sessions(std::make_unique<MsnSessionList>(static_cast<SessionHost&>(*this)))
{
}

wxString MsnMessenger::StateText(State state)
{
    switch (state) {
    case State::Idle: return wxString();
    case State::Connecting: return wxTRANSLATE("Connecting...");
    case State::SignedIn: return wxTRANSLATE("Signed in");
    case State::SignedOut: return wxTRANSLATE("Signed out");
    case State::ConnectFailed: return wxTRANSLATE("Can not connect to MSN server");
    case State::ConnectionBroken: return wxTRANSLATE("Connection is broken");
    case State::LoginFailed: return wxTRANSLATE("Can not login MSN server");
    }
    return wxString();
}

MsnMessenger::~MsnMessenger()
{
    StopReconnecting();
    m_sessions->CloseAll();
    m_sessions.reset();
    ReleaseAccountData();
    Disconnect();
}

void MsnMessenger::PostEvent(const MsnEvent& event)
{
    if (m_eventSink)
        m_eventSink->AddPendingEvent(event);
}

void MsnMessenger::Post(const wxEventType& type, const std::shared_ptr<MsnContact>& contact, const wxString& text)
{
    MsnEvent event(type);
    event.SetContact(contact);
    event.SetString(text);
    PostEvent(event);
}

bool MsnMessenger::IsProtocolToken(const wxString& text)
{
    if (text.empty())
        return false;
    for (wxUniChar c : text) {
        if (c.GetValue() <= 0x20 || c.GetValue() == 0x7f)
            return false;
    }
    return true;
}

// ---- Sign-in and sign-out ----

void MsnMessenger::SignIn(const wxString& address, const wxString& password, const wxString& status)
{
    StopReconnecting();
    m_account = address;
    m_chosenStatus = status;
    if (m_reconnectEnabled)
        m_reconnectPassword = password;
    StartSignIn(password);
}

void MsnMessenger::StartSignIn(const wxString& password)
{
    Disconnect();
    ReleaseAccountData();
    m_state = State::Connecting;
    m_initialStatus = m_chosenStatus;
    const wxString& address = m_account;

    const GlobalSettings* settings = GlobalSettings::Get();
    m_connectionChoice = settings ? settings->GetConnectionChoice() : DefaultConnectionChoice();

    ++m_connectionGeneration;
    m_connection = std::make_unique<ServerConnection>(static_cast<NotificationHandler*>(this), m_connectionGeneration);
    m_connection->SetAccount(address);
    m_connection->SetPassword(password);
    m_connection->SetConnectionType(static_cast<int>(m_connectionChoice.type));
    m_connection->SetHostPort(m_connectionChoice.server.host, m_connectionChoice.server.port);
    if (m_connectionChoice.type == ConnectionChoice::Type::HttpGatewayViaProxy) {
        m_connection->SetProxy(m_connectionChoice.proxyAddress, m_connectionChoice.proxyPort,
                               m_connectionChoice.proxyUsername, m_connectionChoice.proxyPassword);
    }
    if (settings) {
        m_connection->SetPassportServer(settings->GetPassportUrl(), settings->GetPassportCaFile());
        m_connection->SetProduct(settings->GetProductId(), settings->GetProductKey());
    } else {
        m_connection->SetPassportServer(GlobalSettings::DefaultPassportUrl, wxString());
        m_connection->SetProduct(GlobalSettings::DefaultProductId, GlobalSettings::DefaultProductKey);
    }
    if (!m_connection->StartTransport())
        OnConnectFailed();
}

void MsnMessenger::SignOut()
{
    StopReconnecting();
    m_state = State::SignedOut;
    Disconnect();
    ReleaseAccountData();
}

void MsnMessenger::Disconnect()
{
    if (!m_connection)
        return;
    // The server learns at once that the user left (a gateway session
    // would otherwise linger for a minute); bounded for a dead network.
    m_connection->SignOffAndStop();
    m_connection.reset();
    // Whatever the old connection queued is now stale.
    ++m_connectionGeneration;
}

void MsnMessenger::ReleaseAccountData()
{
    // What the coalescing held back is written now.
    WriteCache();
    m_ownContact.reset();
    m_contactList.reset();
    m_accountSettings.reset();
    m_pendingListItems = 0;
    m_unlistedContacts.clear();
    m_unlistedGroups.clear();
    m_pendingListVersion.clear();
    m_unsavedListVersion.clear();
}

void MsnMessenger::SetClock(std::unique_ptr<EngineClock> clock)
{
    m_cacheWrite.reset();
    m_clock = std::move(clock);
}

void MsnMessenger::ScheduleCacheWrite()
{
    if (m_cacheWrite || !m_contactList || !m_contactList->HasUnsavedChanges())
        return;
    // Everything that changes within the next second goes into one write.
    m_cacheWrite = m_clock->CallLater(kCacheWriteDelayMilliseconds, [this] {
        m_cacheWrite.reset();
        WriteCache();
    });
}

void MsnMessenger::WriteCache()
{
    m_cacheWrite.reset();
    if (!m_contactList || !m_contactList->HasUnsavedChanges())
        return;
    // The list version goes into the settings only once the list it
    // belongs to is on disk: a cut-off write makes the next sign-in
    // download the list again rather than trust a stale file.
    if (m_contactList->WriteChanges() && !m_unsavedListVersion.empty() && m_accountSettings) {
        m_accountSettings->SetContactVersion(m_unsavedListVersion);
        m_unsavedListVersion.clear();
    }
}

bool MsnMessenger::IsSignedIn() const
{
    return m_connection && m_connection->IsConnected() && m_ownContact;
}

// ---- Operations ----

bool MsnMessenger::SendIfConnected(const MsnCommand& command)
{
    if (!m_connection || !m_connection->IsConnected())
        return false;
    m_connection->SendCommand(command);
    return true;
}

bool MsnMessenger::SetStatus(const wxString& code)
{
    return IsProtocolToken(code) && SendIfConnected(OutCommandCHG(code));
}

bool MsnMessenger::SetDisplayName(const wxString& name)
{
    return SendIfConnected(OutCommandPRP(name.empty() ? m_account : name));
}

bool MsnMessenger::AddContact(const wxString& address)
{
    // The address also serves as the friendly name.
    return IsProtocolToken(address) && SendIfConnected(OutCommandADC(MsnList::Forward, address, address));
}

bool MsnMessenger::AllowContact(const wxString& address)
{
    return IsProtocolToken(address) && SendIfConnected(OutCommandADC(MsnList::Allow, address));
}

bool MsnMessenger::BlockContact(const wxString& address)
{
    return IsProtocolToken(address) && SendIfConnected(OutCommandADC(MsnList::Block, address));
}

bool MsnMessenger::UnblockContact(const wxString& address)
{
    return IsProtocolToken(address) && SendIfConnected(OutCommandREM(MsnList::Block, address));
}

bool MsnMessenger::DeleteContact(const wxString& address)
{
    auto contact = m_contactList ? m_contactList->FindContact(address) : nullptr;
    if (!contact || !IsProtocolToken(address))
        return false;
    if (IsProtocolToken(contact->GetId()) && !SendIfConnected(OutCommandREM(MsnList::Forward, contact->GetId())))
        return false;
    return SendIfConnected(OutCommandREM(MsnList::Allow, address));
}

bool MsnMessenger::AddContactToGroup(const wxString& contactId, const wxString& groupId)
{
    return IsProtocolToken(contactId) && IsProtocolToken(groupId)
        && SendIfConnected(OutCommandADC::ToGroup(contactId, groupId));
}

bool MsnMessenger::RemoveContactFromGroup(const wxString& contactId, const wxString& groupId)
{
    return IsProtocolToken(contactId) && IsProtocolToken(groupId)
        && SendIfConnected(OutCommandREM(MsnList::Forward, contactId, groupId));
}

bool MsnMessenger::AddGroup(const wxString& name)
{
    return !name.empty() && SendIfConnected(OutCommandADG(name));
}

bool MsnMessenger::DeleteGroup(const wxString& groupId)
{
    return IsProtocolToken(groupId) && SendIfConnected(OutCommandRMG(groupId));
}

bool MsnMessenger::RenameGroup(const wxString& groupId, const wxString& name)
{
    return IsProtocolToken(groupId) && !name.empty() && SendIfConnected(OutCommandREG(groupId, name));
}

bool MsnMessenger::SetNickname(const wxString& address, const wxString& nickname)
{
    auto contact = m_contactList ? m_contactList->FindContact(address) : nullptr;
    if (!contact)
        return false;
    if (m_contactList->SetNickname(address, nickname)) {
        ScheduleCacheWrite();
        Post(EVT_MSN_CONTACT_NAME_CHANGED, contact);
    }
    return true;
}

bool MsnMessenger::Ping()
{
    return Ping(wxDateTime::Now().GetTicks());
}

bool MsnMessenger::Ping(int64_t now)
{
    if (!m_connection || !m_connection->IsConnected())
        return false;
    if (now - m_connection->GetLastSendTime() <= kPingIdleSeconds)
        return false;
    m_connection->SendCommand(OutCommandPNG());
    return true;
}

int MsnMessenger::RequestSwitchboard()
{
    OutCommandXFR command;
    return SendIfConnected(command) ? command.GetTransactionId() : 0;
}

wxString MsnMessenger::GetContactLabel(const wxString& address) const
{
    if (m_ownContact && (address == m_account || address == m_ownContact->GetAddress()))
        return m_ownContact->GetName().empty() ? address : m_ownContact->GetName();
    if (m_contactList) {
        if (auto contact = m_contactList->FindContact(address))
            return contact->GetLabel();
    }
    return address;
}

wxString MsnMessenger::GetAccountFolder() const
{
    return DataPaths::GetAccountFolder(m_account);
}

wxString MsnMessenger::GetHistoryFolder() const
{
    if (m_accountSettings)
        return DataPaths::GetHistoryFolder(m_account, *m_accountSettings);
    return DataPaths::GetDefaultHistoryFolder(m_account);
}

wxString MsnMessenger::GetReceivedFilesFolder() const
{
    if (m_accountSettings)
        return DataPaths::GetReceivedFilesFolder(m_account, *m_accountSettings);
    return DataPaths::GetDefaultReceivedFilesFolder(m_account);
}

// ---- What the conversations read of the account ----

wxString MsnMessenger::GetContactStatus(const wxString& address) const
{
    const auto contact = m_contactList ? m_contactList->FindContact(address) : nullptr;
    return contact ? contact->GetStatus() : wxString();
}

bool MsnMessenger::KeepHistory() const
{
    return m_accountSettings && m_accountSettings->GetKeepHistory();
}

ChatStyle MsnMessenger::GetChatStyle() const
{
    ChatStyle style;
    if (!m_accountSettings) {
        style.pointSize = AccountSettings::GetDefaultFontPointSize();
        return style;
    }
    const FontSpec font = m_accountSettings->GetFont();
    const TextColour colour = m_accountSettings->GetTextColour();
    style.fontName = font.faceName;
    style.pointSize = font.pointSize;
    style.bold = font.weight == FontSpec::WeightBold;
    style.italic = font.style != FontSpec::StyleNormal;
    style.red = static_cast<uint8_t>(colour.red);
    style.green = static_cast<uint8_t>(colour.green);
    style.blue = static_cast<uint8_t>(colour.blue);
    return style;
}

void MsnMessenger::PrepareConnection(SessionConnection& connection) const
{
    connection.SetAccount(m_account);
    connection.SetConnectionType(static_cast<int>(m_connectionChoice.type));
    if (m_connectionChoice.type == ConnectionChoice::Type::HttpGatewayViaProxy) {
        connection.SetProxy(m_connectionChoice.proxyAddress, m_connectionChoice.proxyPort,
                            m_connectionChoice.proxyUsername, m_connectionChoice.proxyPassword);
    }
}

bool MsnMessenger::DirectTransfersEnabled() const
{
    const GlobalSettings* settings = GlobalSettings::Get();
    return !settings || settings->GetDirectTransfers() != 0;
}

size_t MsnMessenger::CountPendingOffers() const
{
    size_t pending = 0;
    for (const auto& session : *m_sessions)
        if (const SessionTransfers* transfers = session->GetTransfers())
            pending += transfers->CountPendingOffers();
    return pending;
}

// ---- Connection outcome ----

void MsnMessenger::OnConnectFailed()
{
    m_state = State::ConnectFailed;
    ReleaseAccountData();
    Post(EVT_MSN_CONNECT_FAILED);
    ReconnectLater(false);
}

void MsnMessenger::OnConnectionBroken()
{
    const bool wasSignedIn = m_state == State::SignedIn;
    m_state = State::ConnectionBroken;
    ReleaseAccountData();
    Post(EVT_MSN_CONNECTION_BROKEN);
    ReconnectLater(wasSignedIn);
}

void MsnMessenger::OnLoginFailed()
{
    // A refused password is not tried again.
    StopReconnecting();
    m_state = State::LoginFailed;
    Post(EVT_MSN_LOGIN_FAILED);
}

// ---- Staying signed in ----

void MsnMessenger::SetReconnect(bool enabled)
{
    m_reconnectEnabled = enabled;
    if (!enabled)
        StopReconnecting();
}

int MsnMessenger::ReconnectBaseSeconds(int attempt)
{
    int seconds = 2;
    for (int i = 0; i < attempt && seconds < kReconnectMaxSeconds; ++i)
        seconds *= 2;
    return seconds < kReconnectMaxSeconds ? seconds : kReconnectMaxSeconds;
}

wxString MsnMessenger::ReconnectingText()
{
    return wxTRANSLATE("Reconnecting in %d s...");
}

void MsnMessenger::ReconnectLater(bool wasSignedIn)
{
    // Only an account that was signed in, or one already on its way back,
    // is signed in again.
    if (!m_reconnectEnabled || m_reconnectPassword.empty() || m_reconnectCall
        || (!wasSignedIn && m_reconnectAttempt == 0))
        return;
    // Spread the attempts of many clients cut off at once: +-10%.
    const int64_t base = int64_t(ReconnectBaseSeconds(m_reconnectAttempt)) * 1000;
    const int64_t spread = base / 10;
    const int delay = static_cast<int>(base - spread + RandomInRange(0, static_cast<uint32_t>(2 * spread)));
    ++m_reconnectAttempt;
    m_reconnectDue = m_clock->NowMilliseconds() + delay;
    m_reconnectCall = m_clock->CallLater(delay, [this] {
        m_reconnectCall.reset();
        // Announced first: a connection that fails at once posts its own
        // outcome after this.
        Post(EVT_MSN_RECONNECT_STARTED);
        StartSignIn(m_reconnectPassword);
    });
    MsnEvent event(EVT_MSN_RECONNECTING);
    event.SetInt((delay + 500) / 1000);
    PostEvent(event);
}

int MsnMessenger::ReconnectSecondsLeft() const
{
    if (!m_reconnectCall)
        return 0;
    const int64_t left = m_reconnectDue - m_clock->NowMilliseconds();
    return left < 500 ? 1 : static_cast<int>((left + 500) / 1000);
}

void MsnMessenger::CancelReconnect()
{
    StopReconnecting();
}

void MsnMessenger::StopReconnecting()
{
    m_reconnectCall.reset();
    m_reconnectAttempt = 0;
    // Overwritten before it is released.
    for (auto it = m_reconnectPassword.begin(); it != m_reconnectPassword.end(); ++it)
        *it = wxUniChar(0);
    m_reconnectPassword.clear();
}

void MsnMessenger::OnSignedIn(const wxString& address, const wxString& name, const wxString& host, int port)
{
    m_state = State::SignedIn;
    // Back in: a later break starts again from the shortest wait.
    m_reconnectAttempt = 0;
    if (m_account.empty())
        m_account = address;

    DataPaths::PrepareAccountFolder(m_account);
    m_accountSettings = std::make_unique<AccountSettings>(DataPaths::GetAccountSettingsFile(m_account));
    DataPaths::PrepareAccountSubfolders(m_account, *m_accountSettings);

    // The server's copy of the name wins over the one stored here: it may
    // have been changed from another client.
    m_ownContact = std::make_shared<MsnContact>(address, name.empty() ? m_accountSettings->GetDisplayName() : name);
    m_contactList = std::make_unique<MsnContactList>(DataPaths::GetContactsSyncFile(m_account),
                                                     DataPaths::GetContactsLocalFile(m_account));

    SendIfConnected(OutCommandSYN(m_accountSettings->GetContactVersion()));

    Post(EVT_MSN_SIGNED_IN, m_ownContact);

    if (GlobalSettings* settings = GlobalSettings::Get()) {
        settings->WriteString(GlobalSettings::KeyUser, m_account);
        // "server" names the direct notification server; through the
        // gateway the host is the gateway's, which "server" must not take.
        if (m_connectionChoice.type == ConnectionChoice::Type::Direct) {
            wxString server = host;
            if (port != GlobalSettings::DefaultNotificationPort)
                server << wxT(":") << port;
            settings->WriteString(GlobalSettings::KeyServer, server);
        }
    }
}

void MsnMessenger::OnProfile(const wxString& clientIP, const wxString& localIP)
{
    m_clientIP = clientIP;
    m_localIP = localIP;
}

// ---- Contact list synchronisation ----

void MsnMessenger::OnSyncReply(const wxString& version, int contacts, int groups)
{
    if (!m_accountSettings || !m_contactList)
        return;
    const long long total = static_cast<long long>(contacts > 0 ? contacts : 0) + (groups > 0 ? groups : 0);
    m_pendingListItems = total > INT32_MAX ? INT32_MAX : static_cast<int>(total);
    m_unlistedContacts.clear();
    m_unlistedGroups.clear();
    if (version != m_accountSettings->GetContactVersion()) {
        // Stored only once the whole list is in, so a download cut short
        // is fetched again next time instead of trusting a partial cache.
        m_pendingListVersion = version;
        if (m_pendingListItems == 0)
            FinishListDownload();
    } else {
        // Some servers send the list anyway: the lines that follow update
        // the loaded contacts in place and announce the list once more.
        m_pendingListVersion.clear();
        m_contactList->LoadSync();
        m_contactList->LoadLocal();
        if (m_pendingListItems > 0) {
            for (const auto& entry : m_contactList->GetContacts())
                m_unlistedContacts.insert(entry.first);
            for (const auto& group : m_contactList->GetGroups())
                m_unlistedGroups.insert(group->GetId());
        }
        Post(EVT_MSN_CONTACT_LIST_READY);
    }
    SetStatus(m_initialStatus);
}

void MsnMessenger::OnGroupListed(const wxString& id, const wxString& name)
{
    if (!m_contactList || id.empty())
        return;
    m_contactList->StoreGroup(id, name);
    m_unlistedGroups.erase(id);
    OnListItemReceived();
}

void MsnMessenger::OnContactListed(const ListedContact& listed)
{
    if (!m_contactList || listed.address.empty())
        return;
    MsnContact contact(listed.address, listed.name);
    contact.SetId(listed.id);
    contact.SetLists(listed.lists);
    contact.SetGroups(listed.groups);
    m_contactList->StoreContact(contact);
    m_unlistedContacts.erase(listed.address);
    OnListItemReceived();
}

void MsnMessenger::OnListItemReceived()
{
    if (m_pendingListItems <= 0)
        return;
    if (--m_pendingListItems == 0)
        FinishListDownload();
}

void MsnMessenger::FinishListDownload()
{
    if (!m_pendingListVersion.empty()) {
        m_unsavedListVersion = m_pendingListVersion;
        m_pendingListVersion.clear();
    }
    // The server sent its whole list: what the cache held beyond it is gone.
    m_contactList->Drop(m_unlistedContacts, m_unlistedGroups);
    m_unlistedContacts.clear();
    m_unlistedGroups.clear();
    m_contactList->MarkSyncChanged();
    m_contactList->LoadLocal();
    // The views get the list first; the cache file follows on a later turn.
    Post(EVT_MSN_CONTACT_LIST_READY);
    ScheduleCacheWrite();
}

// ---- Own presence and name ----

void MsnMessenger::OnOwnStatusChanged(const wxString& code)
{
    if (!m_ownContact)
        return;
    m_ownContact->SetStatus(code);
    if (!code.empty())
        m_chosenStatus = code;
    Post(EVT_MSN_OWN_STATUS_CHANGED, nullptr, code);
}

void MsnMessenger::OnOwnNameChanged(const wxString& name)
{
    if (!m_ownContact)
        return;
    m_ownContact->SetName(name);
    if (m_accountSettings)
        m_accountSettings->SetDisplayName(name);
    Post(EVT_MSN_OWN_NAME_CHANGED, nullptr, name);
}

// ---- Contacts ----

void MsnMessenger::OnContactNameChanged(const wxString& address, const wxString& name)
{
    auto contact = m_contactList ? m_contactList->FindContact(address) : nullptr;
    if (!contact)
        return;
    if (m_contactList->SetContactName(address, name))
        ScheduleCacheWrite();
    Post(EVT_MSN_CONTACT_NAME_CHANGED, contact);
}

void MsnMessenger::OnContactStatusChanged(const wxString& address, const wxString& code)
{
    auto contact = m_contactList ? m_contactList->FindContact(address) : nullptr;
    if (!contact)
        return;
    contact->SetStatus(code);
    Post(EVT_MSN_CONTACT_STATUS_CHANGED, contact);
}

void MsnMessenger::OnListChanged(const ListChange& change)
{
    if (!m_contactList)
        return;
    if (change.list == MsnList::Forward) {
        OnForwardListChanged(change);
        return;
    }
    const int bit = ContactListBit(change.list);
    auto contact = m_contactList->FindContact(change.address);
    if (change.kind == ListChange::Kind::Removed) {
        if (!contact)
            return;
        contact->RemoveFromList(bit);
        if (change.list == MsnList::Block)
            Post(EVT_MSN_CONTACT_UNBLOCKED, contact);
        return;
    }
    if (change.address.empty())
        return;
    const bool known = contact != nullptr;
    if (known) {
        contact->AddToList(bit);
    } else {
        // Only the reverse list names the contact.
        MsnContact added(change.address, change.list == MsnList::Reverse ? change.name : wxString());
        added.SetLists(bit);
        contact = m_contactList->StoreContact(added);
    }
    if (change.list == MsnList::Block)
        Post(EVT_MSN_CONTACT_BLOCKED, contact);
    else if (change.list == MsnList::Reverse && !known)
        Post(EVT_MSN_ADDED_BY_CONTACT, contact);
}

void MsnMessenger::OnForwardListChanged(const ListChange& change)
{
    if (change.kind == ListChange::Kind::Added && change.address.empty()) {
        OnContactAddedToGroup(change.id, change.groupId);
        return;
    }
    if (change.kind == ListChange::Kind::Removed && !change.groupId.empty()) {
        OnContactRemovedFromGroup(change.id, change.groupId);
        return;
    }
    if (change.kind == ListChange::Kind::Added) {
        auto contact = m_contactList->FindContact(change.address);
        if (!contact)
            contact = m_contactList->StoreContact(MsnContact(change.address, change.name));
        contact->SetId(change.id);
        contact->AddToList(MsnContact::kForwardList);
        Post(EVT_MSN_CONTACT_ADDED, contact);
        return;
    }
    auto contact = m_contactList->FindContactById(change.id);
    if (!contact)
        return;
    contact->RemoveFromList(MsnContact::kForwardList);
    // The server drops the group memberships with the forward-list entry.
    contact->SetGroups({});
    Post(EVT_MSN_CONTACT_REMOVED, contact);
}

void MsnMessenger::OnContactAddedToGroup(const wxString& id, const wxString& groupId)
{
    auto contact = m_contactList->FindContactById(id);
    // Joining a group it is already in would show the contact twice.
    if (!contact || groupId.empty() || contact->IsInGroup(groupId))
        return;
    const bool hadNoGroup = contact->GetGroups().empty();
    contact->AddGroup(groupId);
    if (hadNoGroup)
        Post(EVT_MSN_CONTACT_LEFT_GROUP, contact, wxString());
    Post(EVT_MSN_CONTACT_JOINED_GROUP, contact, groupId);
}

void MsnMessenger::OnContactRemovedFromGroup(const wxString& id, const wxString& groupId)
{
    auto contact = m_contactList->FindContactById(id);
    if (!contact || !contact->RemoveGroup(groupId))
        return;
    Post(EVT_MSN_CONTACT_LEFT_GROUP, contact, groupId);
    if (contact->GetGroups().empty())
        Post(EVT_MSN_CONTACT_JOINED_GROUP, contact, wxString());
}

// ---- Groups ----

void MsnMessenger::OnGroupAdded(const wxString& id, const wxString& name)
{
    if (!m_contactList || id.empty())
        return;
    MsnEvent event(EVT_MSN_GROUP_ADDED);
    event.SetGroup(m_contactList->StoreGroup(id, name));
    event.SetString(id);
    PostEvent(event);
}

void MsnMessenger::OnGroupRemoved(const wxString& id)
{
    auto group = m_contactList ? m_contactList->RemoveGroup(id) : nullptr;
    if (!group)
        return;
    // Members leave the group before it goes, so views never show a
    // contact under a group that no longer exists.
    for (const auto& entry : m_contactList->GetContacts()) {
        const auto& contact = entry.second;
        if (!contact->RemoveGroup(id))
            continue;
        Post(EVT_MSN_CONTACT_LEFT_GROUP, contact, id);
        if (contact->GetGroups().empty())
            Post(EVT_MSN_CONTACT_JOINED_GROUP, contact, wxString());
    }
    MsnEvent event(EVT_MSN_GROUP_REMOVED);
    event.SetGroup(group);
    event.SetString(id);
    PostEvent(event);
}

void MsnMessenger::OnGroupRenamed(const wxString& first, const wxString& second)
{
    if (!m_contactList)
        return;
    // Servers differ in the order of id and name; the one that names a
    // known group is the id. Both or neither known: the reply is ambiguous
    // and ignored.
    const bool firstKnown = m_contactList->FindGroup(first) != nullptr;
    const bool secondKnown = m_contactList->FindGroup(second) != nullptr;
    if (firstKnown == secondKnown)
        return;
    const wxString& id = firstKnown ? first : second;
    const wxString& name = firstKnown ? second : first;
    m_contactList->RenameGroup(id, name);
    MsnEvent event(EVT_MSN_GROUP_RENAMED);
    event.SetGroup(m_contactList->FindGroup(id));
    event.SetString(id);
    PostEvent(event);
}

// ---- Switchboards ----

void MsnMessenger::OnSwitchboardGranted(int trid, const wxString& host, int port, const wxString& cookie)
{
    if (auto session = m_sessions->FindByTrid(trid))
        session->StartSwitchboard(false, host, port, cookie, wxString());
}

void MsnMessenger::OnSwitchboardInvitation(const wxString& sessionId, const wxString& host, int port,
                                           const wxString& cookie, const wxString& caller,
                                           const wxString& callerName)
{
    if (!IsSignedIn() || caller.empty())
        return;
    // Past the caps the invitation is ignored (as a missed one would be);
    // the caller's client gives up on it by itself.
    if (!m_sessions->CanAnswerInvitation(caller))
        return;
    m_sessions->GetOrCreate(caller)->StartSwitchboard(true, host, port, cookie, sessionId);
}
