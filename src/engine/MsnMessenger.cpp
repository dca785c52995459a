/*
 * Runs one MSN account: it signs in through a ServerConnection, answers that connection's
 * notification callbacks, keeps the own contact, contact list, groups and account settings, and
 * reports everything to the UI as MsnEvents posted to the event sink. SignIn claims the address
 * and may arm the reconnect policy. StartSignIn then builds a fresh connection. OnSignedIn opens
 * the account data and sends SYN, and OnSyncReply announces the first status. Every failure goes
 * through Fail, which drops the account data, posts the failure, may schedule a new attempt and
 * releases the claim unless one is pending. Old connections are handed to a shared closing store,
 * and m_connectionGeneration is bumped whenever the current connection is replaced, so anything it
 * still queues counts as stale.
 */
#include "engine/MsnMessenger.h"

#include <wx/datetime.h>
#include <wx/intl.h>

#include "commands/MsnList.h"
#include "engine/AccountClaims.h"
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
#include "util/UrlCoding.h"

namespace {

// Used when no global settings exist: only the notification host and port are filled in, and every
// other field keeps ConnectionChoice's own defaults.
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
    // Maps a server list to the matching MsnContact bit, so list changes can set or clear that bit
    // on the contact.
    switch (list) {
    case MsnList::Forward: return MsnContact::kForwardList;
    case MsnList::Allow: return MsnContact::kAllowList;
    case MsnList::Block: return MsnContact::kBlockList;
    case MsnList::Reverse: return MsnContact::kReverseList;
    }
    // Reached only for a value outside the four cases; 0 sets no bit.
    return 0;
}

} // namespace

// m_listSync keeps a reference to the clock object itself, which SetClock rebinds. m_reconnect's
// lambda reads m_clock on each call, so it follows a replaced clock by itself.
MsnMessenger::MsnMessenger()
    : m_connectionChoice(DefaultConnectionChoice())
    , m_clock(MakeSystemClock(*this))
    , m_listSync(*m_clock, [this] { OnContactListReady(); })
    , m_reconnect([this] { return m_clock->NowMilliseconds(); })
    , m_sessions(std::make_unique<MsnSessionList>(static_cast<SessionHost&>(*this)))
    , m_pictures(static_cast<DisplayPicturesHost&>(*this))
{
    // Each engine starts with a store of its own; a later ShareClosingConnections call can swap in
    // one shared with other engines.
    ShareClosingConnections(std::make_shared<ClosingConnections>());
}

void MsnMessenger::ShareClosingConnections(std::shared_ptr<ClosingConnections> store)
{
    // The engine and its session list must use the same store, so both are pointed at it together.
    // The previous store lives on only while others hold it.
    m_closing = std::move(store);
    m_sessions->ShareClosingConnections(m_closing);
}

wxString MsnMessenger::StateText(State state)
{
    // The strings are only marked with wxTRANSLATE and come back untranslated; the caller
    // translates them for display.
    switch (state) {
    case State::Idle: return wxString();
    case State::Connecting: return wxTRANSLATE("Connecting...");
    case State::SignedIn: return wxTRANSLATE("Signed in");
    case State::SignedOut: return wxTRANSLATE("Signed out");
    case State::ConnectFailed: return wxTRANSLATE("Cannot connect to the MSN server.");
    case State::ConnectionBroken: return wxTRANSLATE("The connection was lost.");
    case State::LoginFailed: return wxTRANSLATE("Cannot sign in to the MSN server.");
    }
    return wxString();
}

MsnMessenger::~MsnMessenger()
{
    // Teardown order: the pending reconnect goes first so it cannot start a sign-in midway.
    // Sessions close before the account data they read is released, and Disconnect hands the live
    // connection to the closing store before that store is dropped.
    StopReconnecting();
    AccountClaims::Release(this);
    m_sessions->CloseAll();
    ReleaseAccountData();
    Disconnect();
    // Every connection signs off at the same time, so a store this engine
    // alone holds waits at most one sign-off time in all when it goes.
    m_sessions.reset();
    m_closing.reset();
}

void MsnMessenger::PostEvent(const MsnEvent& event)
{
    // Without a sink, events are dropped. AddPendingEvent queues a copy for the sink's event loop,
    // so handlers run later, not inside this call.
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

// Accepts only non-empty text without space, control characters (up to 0x20) or DEL. Characters
// above 0x7f pass. For example, "NLN" passes and "a b" fails. This keeps each argument a single
// word of a command line.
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
    // Reaps connections that have finished signing off before a new one is made.
    JoinEndedConnections();
    StopReconnecting();
    // Cleared so that any failure reported from here on carries only fresh details.
    m_failure = SignInFailureInfo();
    if (!AccountClaims::Claim(address, this)) {
        // Another engine of this program has the address; it stays as it is.
        Disconnect();
        ReleaseAccountData();
        AccountClaims::Release(this);
        // The address and failure are still recorded so that the failure event names the address
        // that was refused.
        m_account = address;
        m_state = State::LoginFailed;
        m_failure.kind = SignInFailure::AddressInUse;
        m_failure.where = address;
        PostFailure(EVT_MSN_LOGIN_FAILED);
        return;
    }
    m_account = address;
    m_chosenStatus = status;
    // Reconnecting is armed only when it is enabled and there is a password to reuse. The copy is
    // kept for later attempts and wiped in StopReconnecting.
    if (m_reconnect.IsEnabled() && !password.empty()) {
        m_reconnectPassword = password;
        m_reconnect.Start();
    }
    StartSignIn(password);
}

// Shared by SignIn and each reconnect attempt. It always starts from no connection and no account
// data, and copies the chosen status so that OnSyncReply announces it.
void MsnMessenger::StartSignIn(const wxString& password)
{
    Disconnect();
    ReleaseAccountData();
    m_state = State::Connecting;
    m_initialStatus = m_chosenStatus;
    const wxString& address = m_account;

    const GlobalSettings* settings = GlobalSettings::Get();
    m_connectionChoice = settings ? settings->GetConnectionChoice() : DefaultConnectionChoice();

    // The new connection gets a generation number that no earlier connection had, since Disconnect
    // and DropConnection also bump it.
    ++m_connectionGeneration;
    m_connection = std::make_unique<ServerConnection>(static_cast<NotificationHandler*>(this), m_connectionGeneration);
    m_connection->SetAccount(address);
    m_connection->SetPassword(password);
    m_connection->SetConnectionType(static_cast<int>(m_connectionChoice.type));
    m_connection->SetHostPort(m_connectionChoice.server.host, m_connectionChoice.server.port);
    // Proxy details are passed only for the gateway-through-proxy type; the other types ignore
    // them.
    if (m_connectionChoice.type == ConnectionChoice::Type::HttpGatewayViaProxy) {
        m_connection->SetProxy(m_connectionChoice.proxyAddress, m_connectionChoice.proxyPort,
                               m_connectionChoice.proxyUsername, m_connectionChoice.proxyPassword);
    }
    if (settings) {
        m_connection->SetPassportServer(settings->GetPassportUrl(), settings->GetPassportCaFile());
        m_connection->SetProduct(settings->GetProductId(), settings->GetProductKey());
    } else {
        // Without settings, the default passport URL is used with an empty CA file.
        m_connection->SetPassportServer(GlobalSettings::DefaultPassportUrl, wxString());
        m_connection->SetProduct(GlobalSettings::DefaultProductId, GlobalSettings::DefaultProductKey);
    }
    // A transport that cannot start is reported at once, like an unreachable server with an empty
    // reason, so Fail may schedule another attempt.
    if (!m_connection->StartTransport())
        OnConnectFailed(m_connectionChoice.server.host, m_connectionChoice.server.port, wxString());
}

void MsnMessenger::SignOut()
{
    JoinEndedConnections();
    StopReconnecting();
    // The state changes before the connection goes, and the address claim is released last, after
    // the account data is written.
    m_state = State::SignedOut;
    Disconnect();
    ReleaseAccountData();
    AccountClaims::Release(this);
}

void MsnMessenger::Disconnect()
{
    // With no connection there is nothing to sign off, so a second call does nothing and does not
    // bump the generation.
    if (!m_connection)
        return;
    // The server learns at once that the user left (a gateway session
    // would otherwise linger for a minute). Waiting for it to close is the
    // connection's own thread's business, bounded for a dead network.
    m_closing->SignOff(std::move(m_connection));
    // Whatever the old connection queued is now stale.
    ++m_connectionGeneration;
}

void MsnMessenger::JoinEndedConnections()
{
    m_closing->JoinEnded();
}

size_t MsnMessenger::CountClosingConnections() const
{
    return m_closing->GetCount();
}

void MsnMessenger::DropConnection()
{
    // Unlike Disconnect, the transport is stopped here and the connection destroyed at once, with
    // no sign-off through the closing store.
    if (!m_connection)
        return;
    m_connection->StopTransport();
    m_connection.reset();
    // Whatever the old connection queued is now stale.
    ++m_connectionGeneration;
}

void MsnMessenger::ReleaseAccountData()
{
    // Writes what the coalescing held back.
    m_listSync.Close();
    // Once m_ownContact and m_contactList are gone, IsSignedIn is false and the contact callbacks
    // ignore what arrives. Groups still awaiting an ADC reply are forgotten.
    m_pictures.Forget();
    m_ownContact.reset();
    m_contactList.reset();
    m_accountSettings.reset();
    m_groupsOfAdded.clear();
}

void MsnMessenger::SetClock(std::unique_ptr<EngineClock> clock)
{
    // The list sync is rebound before the move, while the old clock still exists. The new clock
    // must be non-null because it is dereferenced.
    m_listSync.SetClock(*clock);
    m_clock = std::move(clock);
}

bool MsnMessenger::IsSignedIn() const
{
    // The own contact is set only between OnSignedIn and ReleaseAccountData, so a connected socket
    // before the sign-in reply does not count.
    return m_connection && m_connection->IsConnected() && m_ownContact;
}

// ---- Operations ----

bool MsnMessenger::SendIfConnected(const MsnCommand& command)
{
    // Nothing is buffered: when not connected, the command is dropped and the caller gets false.
    if (!m_connection || !m_connection->IsConnected())
        return false;
    m_connection->SendCommand(command);
    return true;
}

bool MsnMessenger::SetStatus(const wxString& code)
{
    // An invalid code is refused before anything is sent.
    return IsProtocolToken(code) && AnnounceStatus(code);
}

void MsnMessenger::AnnounceCurrentStatus()
{
    // Before the server confirmed the first status, the one chosen.
    const wxString code = m_ownContact && !m_ownContact->GetStatus().empty() ? m_ownContact->GetStatus()
                                                                             : m_chosenStatus;
    if (IsSignedIn() && IsProtocolToken(code))
        AnnounceStatus(code);
}

bool MsnMessenger::AnnounceStatus(const wxString& code)
{
    const MsnObject* picture = m_pictures.GetOwnObject();
    // The own picture object's XML is URL-encoded into CHG. Without a picture, the argument is
    // empty.
    return SendIfConnected(OutCommandCHG(code, picture ? UrlEncode(picture->xml) : wxString()));
}

bool MsnMessenger::SetDisplayName(const wxString& name)
{
    // An empty name is replaced by the account address.
    return SendIfConnected(OutCommandPRP(name.empty() ? m_account : name));
}

bool MsnMessenger::AddContact(const wxString& address)
{
    return AddContactInGroup(address, wxString());
}

bool MsnMessenger::AddContactInGroup(const wxString& address, const wxString& groupId)
{
    // The address also serves as the friendly name.
    if (!IsProtocolToken(address) || (!groupId.empty() && !IsProtocolToken(groupId)))
        return false;
    // The group is remembered only after the ADC was sent, keyed by lower-case address, until the
    // server's forward-list reply arrives. For example, "Bob@x" in group "3" is stored as "bob@x"
    // → "3".
    if (!SendIfConnected(OutCommandADC(MsnList::Forward, address, address)))
        return false;
    if (!groupId.empty())
        m_groupsOfAdded[address.Lower()] = groupId;
    return true;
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
    // Deletion needs a contact known locally. The forward entry is removed by server id, but only
    // if that id is a valid token. The allow entry is removed by address. A failed forward send
    // stops before the allow removal.
    auto contact = m_contactList ? m_contactList->FindContact(address) : nullptr;
    if (!contact || !IsProtocolToken(address))
        return false;
    if (IsProtocolToken(contact->GetId()) && !SendIfConnected(OutCommandREM(MsnList::Forward, contact->GetId())))
        return false;
    return SendIfConnected(OutCommandREM(MsnList::Allow, address));
}

bool MsnMessenger::AddContactToGroup(const wxString& contactId, const wxString& groupId)
{
    // Both ids must be tokens; the ADC form that puts an existing contact into a group is used.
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
    // Group names are checked only for emptiness, since they may contain spaces.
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
    // A nickname is local only and no command is sent. The result is true for any known contact,
    // even when the nickname did not change. The write and the event happen only on a real change.
    auto contact = m_contactList ? m_contactList->FindContact(address) : nullptr;
    if (!contact)
        return false;
    if (m_contactList->SetNickname(address, nickname)) {
        m_listSync.ScheduleWrite();
        Post(EVT_MSN_CONTACT_NAME_CHANGED, contact);
    }
    return true;
}

bool MsnMessenger::Ping()
{
    // Uses wall-clock seconds, the same unit as the connection's last send time.
    return Ping(wxDateTime::Now().GetTicks());
}

bool MsnMessenger::Ping(int64_t now)
{
    JoinEndedConnections();
    if (!m_connection || !m_connection->IsConnected())
        return false;
    // PNG goes out only after more than kPingIdleSeconds without any send. Exactly
    // kPingIdleSeconds after the last send, it is skipped; one second later, it is sent.
    if (now - m_connection->GetLastSendTime() <= kPingIdleSeconds)
        return false;
    m_connection->SendCommand(OutCommandPNG());
    return true;
}

int MsnMessenger::RequestSwitchboard()
{
    OutCommandXFR command;
    // The transaction id lets the caller match the later OnSwitchboardGranted trid; 0 means
    // nothing was sent.
    return SendIfConnected(command) ? command.GetTransactionId() : 0;
}

wxString MsnMessenger::GetContactLabel(const wxString& address) const
{
    // The own account, by either of its addresses, shows its name or its address if it has none. A
    // listed contact shows its label, and any other address is shown as it is.
    if (m_ownContact && (address == m_account || address == m_ownContact->GetAddress()))
        return m_ownContact->GetName().empty() ? address : m_ownContact->GetName();
    if (m_contactList) {
        if (auto contact = m_contactList->FindContact(address))
            return contact->GetLabel();
    }
    return address;
}

wxString MsnMessenger::GetHistoryFolder() const
{
    // Passes a null settings pointer while no account is open.
    return DataPaths::GetHistoryFolder(m_account, m_accountSettings.get());
}

wxString MsnMessenger::GetReceivedFilesFolder() const
{
    return DataPaths::GetReceivedFilesFolder(m_account, m_accountSettings.get());
}

// ---- What the conversations read of the account ----

wxString MsnMessenger::GetContactStatus(const wxString& address) const
{
    const auto contact = m_contactList ? m_contactList->FindContact(address) : nullptr;
    return contact ? contact->GetStatus() : wxString();
}

bool MsnMessenger::KeepHistory() const
{
    // False while no account is open.
    return m_accountSettings && m_accountSettings->GetKeepHistory();
}

ChatStyle MsnMessenger::GetChatStyle() const
{
    ChatStyle style;
    if (!m_accountSettings) {
        // With no account open, only the point size is set; every other field keeps ChatStyle's
        // defaults.
        style.pointSize = AccountSettings::GetDefaultFontPointSize();
        return style;
    }
    const FontSpec font = m_accountSettings->GetFont();
    const TextColour colour = m_accountSettings->GetTextColour();
    style.fontName = font.faceName;
    style.pointSize = font.pointSize;
    style.bold = font.weight == FontSpec::WeightBold;
    // Any style other than normal counts as italic.
    style.italic = font.style != FontSpec::StyleNormal;
    // Each colour component is narrowed to 8 bits.
    style.red = static_cast<uint8_t>(colour.red);
    style.green = static_cast<uint8_t>(colour.green);
    style.blue = static_cast<uint8_t>(colour.blue);
    return style;
}

void MsnMessenger::PrepareConnection(SessionConnection& connection) const
{
    // Switchboard connections copy the account and the connection type and proxy chosen by the
    // last StartSignIn, so they take the same route as the notification connection.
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
    // Direct transfers count as enabled when there are no settings.
    return !settings || settings->GetDirectTransfers() != 0;
}

size_t MsnMessenger::CountPendingOffers() const
{
    return m_sessions->CountPendingOffers();
}

// ---- Connection outcome ----

void MsnMessenger::PostFailure(const wxEventType& type)
{
    MsnEvent event(type);
    // Carries m_failure as it stands, so callers fill it in before posting.
    event.SetFailure(m_failure);
    PostEvent(event);
}

void MsnMessenger::Fail(State state, const wxEventType& type, ReconnectPolicy::Failure failure)
{
    // Taken before the state is overwritten, because the reconnect policy treats the loss of a
    // session differently from a failed first attempt.
    const bool wasSignedIn = m_state == State::SignedIn;
    m_state = state;
    ReleaseAccountData();
    PostFailure(type);
    ReconnectLater(failure, wasSignedIn);
    // Held only while the account is, or will be, signed in.
    if (!m_reconnectCall)
        AccountClaims::Release(this);
}

void MsnMessenger::OnConnectFailed(const wxString& host, int port, const wxString& reason)
{
    m_failure.kind = SignInFailure::ServerUnreachable;
    // Host h and port p give "h:p".
    m_failure.where = wxString::Format(wxT("%s:%d"), host, port);
    m_failure.reason = reason;
    Fail(State::ConnectFailed, EVT_MSN_CONNECT_FAILED, ReconnectPolicy::Failure::ConnectFailed);
}

void MsnMessenger::OnPassportFailed(const wxString& reason)
{
    // No answer about the password: a connection failure, tried again.
    m_failure = SignInFailureInfo();
    m_failure.kind = SignInFailure::PassportUnreachable;
    m_failure.reason = reason;
    Fail(State::ConnectFailed, EVT_MSN_CONNECT_FAILED, ReconnectPolicy::Failure::PassportUnreachable);
}

void MsnMessenger::OnConnectionBroken()
{
    m_failure = SignInFailureInfo();
    m_failure.kind = SignInFailure::ConnectionBroken;
    Fail(State::ConnectionBroken, EVT_MSN_CONNECTION_BROKEN, ReconnectPolicy::Failure::ConnectionBroken);
}

void MsnMessenger::OnSignedOutByServer(ServerSignOut reason)
{
    // The server closes the connection itself; what it still reports is
    // stale from here on.
    DropConnection();
    // Reset so that no details of an earlier failure remain. Other keeps the ConnectionBroken
    // policy failure set just below.
    m_failure = SignInFailureInfo();
    ReconnectPolicy::Failure failure = ReconnectPolicy::Failure::ConnectionBroken;
    switch (reason) {
    case ServerSignOut::Elsewhere:
        m_failure.kind = SignInFailure::SignedInElsewhere;
        failure = ReconnectPolicy::Failure::SignedInElsewhere;
        break;
    case ServerSignOut::GoingDown:
        m_failure.kind = SignInFailure::ServerGoingDown;
        failure = ReconnectPolicy::Failure::ServerGoingDown;
        break;
    case ServerSignOut::Other:
        m_failure.kind = SignInFailure::ConnectionBroken;
        break;
    }
    Fail(State::ConnectionBroken, EVT_MSN_CONNECTION_BROKEN, failure);
}

void MsnMessenger::OnLoginFailed()
{
    m_failure = SignInFailureInfo();
    m_failure.kind = SignInFailure::WrongPassword;
    // A refused password is not tried again.
    Fail(State::LoginFailed, EVT_MSN_LOGIN_FAILED, ReconnectPolicy::Failure::LoginFailed);
}

// ---- Staying signed in ----

void MsnMessenger::SetReconnect(bool enabled)
{
    m_reconnect.SetEnabled(enabled);
    // Turning reconnecting off also cancels a pending attempt and may release the address claim.
    if (!enabled)
        CancelReconnect();
}

wxString MsnMessenger::ReconnectingText()
{
    // The %d is filled with the seconds that EVT_MSN_RECONNECTING carries as its int.
    return wxTRANSLATE("Reconnecting in %d s...");
}

void MsnMessenger::ReconnectLater(ReconnectPolicy::Failure failure, bool wasSignedIn)
{
    // None leaves everything as it is. End stops reconnecting and wipes the kept password. Only
    // Retry goes on to schedule an attempt.
    switch (m_reconnect.OnFailure(failure, wasSignedIn)) {
    case ReconnectPolicy::Decision::None:
        return;
    case ReconnectPolicy::Decision::End:
        StopReconnecting();
        return;
    case ReconnectPolicy::Decision::Retry:
        break;
    }
    const int delay = m_reconnect.GetWaitMilliseconds();
    m_reconnectCall = m_clock->CallLater(delay, [this] {
        // Cleared first, so that a failure inside StartSignIn sees no pending call. Fail then
        // releases the claim or ReconnectLater sets a new call.
        m_reconnectCall.reset();
        m_reconnect.OnAttemptStarted();
        // Announced first: a connection that fails at once posts its own
        // outcome after this.
        Post(EVT_MSN_RECONNECT_STARTED);
        StartSignIn(m_reconnectPassword);
    });
    MsnEvent event(EVT_MSN_RECONNECTING);
    // Rounded to the nearest second: 1500 ms shows 2 and 1499 ms shows 1.
    event.SetInt((delay + 500) / 1000);
    PostEvent(event);
}

void MsnMessenger::CancelReconnect()
{
    StopReconnecting();
    // The claim is kept while the account is signed in or connecting, since it is still in use.
    if (m_state != State::SignedIn && m_state != State::Connecting)
        AccountClaims::Release(this);
}

void MsnMessenger::StopReconnecting()
{
    // Dropping the handle and stopping the policy come before the password wipe, so no attempt is
    // left that could still read the password.
    m_reconnectCall.reset();
    m_reconnect.Stop();
    // Overwritten before it is released.
    for (auto it = m_reconnectPassword.begin(); it != m_reconnectPassword.end(); ++it)
        *it = wxUniChar(0);
    m_reconnectPassword.clear();
}

void MsnMessenger::OnSignedIn(const wxString& address, const wxString& name, const wxString& host, int port)
{
    // Marks success: the failure details are cleared and the reconnect policy is told. The address
    // from the server is used only when no account name was recorded.
    m_state = State::SignedIn;
    m_failure = SignInFailureInfo();
    m_reconnect.OnSignedIn();
    if (m_account.empty())
        m_account = address;

    m_accountSettings = DataPaths::OpenAccount(m_account);
    // Cleared so that, in each sign-in, a person waiting for an answer is asked once again.
    m_askedRequests.clear();

    // The server's copy of the name wins over the one stored here: it may
    // have been changed from another client.
    m_ownContact = std::make_shared<MsnContact>(address, name.empty() ? m_accountSettings->GetDisplayName() : name);
    // The contact list must exist before m_listSync opens it. The SYN that follows sends the list
    // version stored from the last sync.
    m_contactList = std::make_unique<MsnContactList>(DataPaths::GetContactsSyncFile(m_account),
                                                     DataPaths::GetContactsLocalFile(m_account));
    m_listSync.Open(*m_contactList, *m_accountSettings);
    m_pictures.LoadOwnPicture();

    SendIfConnected(OutCommandSYN(m_listSync.GetStoredVersion()));

    Post(EVT_MSN_SIGNED_IN, m_ownContact);

    if (GlobalSettings* settings = GlobalSettings::Get()) {
        settings->WriteString(GlobalSettings::KeyUser, m_account);
        // "server" names the direct notification server; through the
        // gateway the host is the gateway's, which "server" must not take.
        if (m_connectionChoice.type == ConnectionChoice::Type::Direct) {
            wxString server = host;
            // The default port is left out: host h with the default port writes "h", and any other
            // port p writes "h:p".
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
    // Replies that arrive after the account data was released are ignored. The status chosen at
    // sign-in is announced only after the list reply.
    if (!m_listSync.IsOpen())
        return;
    m_listSync.OnSyncReply(version, contacts, groups);
    SetStatus(m_initialStatus);
}

void MsnMessenger::OnGroupListed(const wxString& id, const wxString& name)
{
    m_listSync.OnGroupListed(id, name);
}

void MsnMessenger::OnContactListed(const ListedContact& listed)
{
    m_listSync.OnContactListed(listed);
}

// ---- Own presence and name ----

void MsnMessenger::OnOwnStatusChanged(const wxString& code)
{
    // Status reports before sign-in are ignored. An empty code leaves the chosen status as it was.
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
    // The confirmed name is also stored, and sign-in uses it when the server sends none.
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
    // The list is written again only if the stored name changed; the event is posted in any case.
    if (m_contactList->SetContactName(address, name))
        m_listSync.ScheduleWrite();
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

void MsnMessenger::OnContactPictureChanged(const wxString& address, const std::optional<MsnObject>& picture)
{
    auto contact = m_contactList ? m_contactList->FindContact(address) : nullptr;
    if (!contact)
        return;
    // A picture is shown only if its type is a picture and its creator is this address, ignoring
    // case; anything else counts as none. The change test compares presence and then the sha1d
    // hash.
    std::optional<MsnObject> shown = picture;
    if (shown && (shown->type != kMsnObjectPicture || shown->creator.CmpNoCase(address) != 0))
        shown.reset();
    const auto& before = contact->GetPicture();
    const bool changed = before.has_value() != shown.has_value() || (shown && before->sha1d != shown->sha1d);
    if (changed) {
        contact->SetPicture(shown);
        Post(EVT_MSN_CONTACT_PICTURE_CHANGED, contact);
    }
    // Called on every report, changed or not, with the change flag.
    m_pictures.ConsiderPicture(contact, changed);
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
    // Removal from a list touches only known contacts. Leaving the block list means unblocked.
    if (change.kind == ListChange::Kind::Removed) {
        if (!contact)
            return;
        contact->RemoveFromList(bit);
        if (change.list == MsnList::Block)
            Post(EVT_MSN_CONTACT_UNBLOCKED, contact);
        // Added again later, the person is asked again.
        if (change.list == MsnList::Reverse)
            m_askedRequests.erase(contact->GetAddress().Lower());
        return;
    }
    // An addition without an address is ignored, because a contact cannot be made from it.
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
    else if (change.list == MsnList::Reverse && contact->AwaitsAnswer())
        AskForAnswer(contact);
}

// Called by m_listSync once the list is complete. The ready event comes first, then one question
// per waiting contact.
void MsnMessenger::OnContactListReady()
{
    Post(EVT_MSN_CONTACT_LIST_READY);
    for (const auto& contact : GetWaitingRequests())
        AskForAnswer(contact);
}

void MsnMessenger::AskForAnswer(const std::shared_ptr<MsnContact>& contact)
{
    // Keyed by lower-case address, so "Bob@x" and "bob@x" are asked once in all until the person
    // leaves the reverse list.
    if (m_askedRequests.insert(contact->GetAddress().Lower()).second)
        Post(EVT_MSN_ADDED_BY_CONTACT, contact);
}

std::vector<std::shared_ptr<MsnContact>> MsnMessenger::GetWaitingRequests() const
{
    std::vector<std::shared_ptr<MsnContact>> waiting;
    if (!m_contactList)
        return waiting;
    for (const auto& entry : m_contactList->GetContacts())
        if (entry.second->AwaitsAnswer())
            waiting.push_back(entry.second);
    return waiting;
}

void MsnMessenger::OnForwardListChanged(const ListChange& change)
{
    // Forward changes come in four shapes. An addition with no address is a group join, and a
    // removal naming a group is a group leave. Other additions and removals are forward-list
    // entries, handled below.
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
        const auto group = m_groupsOfAdded.find(change.address.Lower());
        if (group != m_groupsOfAdded.end()) {
            // The server's id is known only now, so the group remembered by AddContactInGroup is
            // requested here. The send's result is not checked.
            AddContactToGroup(change.id, group->second);
            m_groupsOfAdded.erase(group);
        }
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
    // A contact with no groups belongs to the empty-string pseudo group. Its first real group
    // posts a leave from that pseudo group before the join.
    const bool hadNoGroup = contact->GetGroups().empty();
    contact->AddGroup(groupId);
    if (hadNoGroup)
        Post(EVT_MSN_CONTACT_LEFT_GROUP, contact, wxString());
    Post(EVT_MSN_CONTACT_JOINED_GROUP, contact, groupId);
}

void MsnMessenger::OnContactRemovedFromGroup(const wxString& id, const wxString& groupId)
{
    auto contact = m_contactList->FindContactById(id);
    // Not a member: nothing changes and nothing is posted.
    if (!contact || !contact->RemoveGroup(groupId))
        return;
    Post(EVT_MSN_CONTACT_LEFT_GROUP, contact, groupId);
    if (contact->GetGroups().empty())
        Post(EVT_MSN_CONTACT_JOINED_GROUP, contact, wxString());
}

// ---- Groups ----

void MsnMessenger::OnGroupAdded(const wxString& id, const wxString& name)
{
    // An empty id is ignored. The event carries the stored group and its id.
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
    // For example, first "3" known and second "Friends" unknown gives id "3" and name "Friends".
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
    // The trid matches the one RequestSwitchboard returned, and the session list pairs them.
    m_sessions->StartGrantedSwitchboard(trid, host, port, cookie);
}

void MsnMessenger::OnSwitchboardInvitation(const wxString& sessionId, const wxString& host, int port,
                                           const wxString& cookie, const wxString& caller,
                                           const wxString& /*callerName*/)
{
    // Invitations that outlive the account's sign-in are not answered.
    if (IsSignedIn())
        m_sessions->AnswerInvitation(sessionId, host, port, cookie, caller);
}
