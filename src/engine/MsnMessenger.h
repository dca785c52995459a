#pragma once
// The engine of one account and the door for views and the CLI: signs in
// (and again, as its ReconnectPolicy plans), owns the notification
// connection, keeps the account's model (own contact, contact list,
// groups) as the server confirms changes, owns the open conversations
// (MsnSessionList), and tells the views about every change with MsnEvent.
// The list's sync against its cache is ContactListSync's, the display
// pictures are DisplayPictures'.
//
// Threads: the engine belongs to the thread that created it (the owner
// thread: the GUI thread, the CLI's main loop, a test body). Every public
// function runs there. The notification connection's transport thread
// reaches the engine only through reports queued onto this thread (the
// engine is the connection's NotificationHandler), so the model needs no
// lock. The engine is also the SessionHost of its conversations and the
// DisplayPicturesHost of its pictures. Events are queued to the sink and
// handled on the owner thread in posting order.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <wx/event.h>
#include <wx/string.h>

#include "engine/ClosingConnections.h"
#include "engine/ContactListSync.h"
#include "engine/DisplayPictures.h"
#include "engine/ReconnectPolicy.h"
#include "engine/SessionHost.h"
#include "engine/SignInFailure.h"
#include "protocol/NotificationHandler.h"
#include "settings/GlobalSettings.h"

class AccountSettings;
class EngineClock;
class ScheduledCall;
class MsnContact;
class MsnContactList;
class MsnCommand;
class MsnEvent;
class MsnGroup;
class MsnSessionList;
class ServerConnection;

class MsnMessenger : public wxEvtHandler,
                     private NotificationHandler,
                     private SessionHost,
                     private DisplayPicturesHost
{
public:
    // The numbers are part of the interface: wrenlix-cli prints them.
    enum class State {
        Idle = 0,
        Connecting = 1,
        SignedIn = 2,
        SignedOut = 3,
        ConnectFailed = 4,
        ConnectionBroken = 5,
        LoginFailed = 6,
    };
    // What the user is told about a state, untranslated (a catalog key;
    // empty for Idle). The sign-in form shows it for Connecting and the
    // three failures.
    static wxString StateText(State state);

    // Keep-alive: "PNG" goes out when nothing was sent for longer than this.
    static constexpr int kPingIdleSeconds = 300;

    MsnMessenger();
    // Closes the conversations, releases the account data, signs off the
    // notification connection and, when it is the last owner of its
    // closing connections (see ShareClosingConnections), joins them
    // (waiting at most the sign-off time for servers that do not close).
    ~MsnMessenger() override;

    // Receiver of every event (not owned; null posts nothing). Thread: owner.
    void SetEventSink(wxEvtHandler* sink) { m_eventSink = sink; }
    wxEvtHandler* GetEventSink() const { return m_eventSink; }
    // Queues a copy of the event to the sink. Thread: owner.
    void PostEvent(const MsnEvent& event) override;

    // ---- Operations (owner thread) ----

    // Starts signing in; the outcome arrives as events. Allowed in every
    // state; replaces any previous connection. An address another engine
    // of this program is signed in with (or signing in, or reconnecting
    // with) is refused at once: state 6 with the failure AddressInUse, and
    // the other engine stays as it is. The password goes to the
    // connection and, for reconnecting, stays in this engine's memory while
    // the account is signed in or reconnecting; it is never written
    // anywhere. Reads the connection choice and the product id/key from the
    // current GlobalSettings.
    void SignIn(const wxString& address, const wxString& password, const wxString& status);
    // Sign-out by the user or cancel of a sign-in in progress: state 3,
    // connection signed off, account data released, reconnecting stopped.
    // Conversations stay open.
    void SignOut();

    // Staying signed in: when the connection of a signed-in account breaks
    // (or the server goes down), the engine signs in again by itself after
    // the waits of its ReconnectPolicy (2, 4, 8 ... up to 120 seconds), with
    // the status the user last had. Each wait is announced with
    // EVT_MSN_RECONNECTING (int: the seconds). A refused password, signing
    // in at another place, a sign-out or CancelReconnect ends it. On by
    // default.
    void SetReconnect(bool enabled);
    bool IsReconnectEnabled() const { return m_reconnect.IsEnabled(); }
    // Whether a reconnect attempt is waiting to start.
    bool IsReconnectPending() const { return m_reconnectCall != nullptr; }
    // The seconds until the waiting attempt starts, rounded as in
    // EVT_MSN_RECONNECTING and at least 1 while one waits; 0 when none does.
    // The attempt itself is announced with EVT_MSN_RECONNECT_STARTED.
    int ReconnectSecondsLeft() const { return m_reconnect.SecondsLeft(); }
    // Stops waiting to reconnect and forgets the password. The state stays
    // as it is (connection broken or connect failed).
    void CancelReconnect();
    // What the sign-in form shows while waiting, untranslated (a catalog
    // key; "%d" takes the seconds).
    static wxString ReconnectingText();

    bool IsSignedIn() const override;
    State GetState() const { return m_state; }
    // Why the account last failed to sign in or stopped being signed in
    // (kind None while signing in or signed in, and after a sign-out).
    const SignInFailureInfo& GetFailure() const { return m_failure; }

    // The operations below send one command and return whether it went out
    // (false when not connected, or when an address or id could not be
    // sent safely on a protocol line: empty, or holding blanks or control
    // characters). The model changes only when the server confirms.
    bool SetStatus(const wxString& code);
    // An empty name sends the account address instead.
    bool SetDisplayName(const wxString& name);
    bool AddContact(const wxString& address);
    // As AddContact; then the contact goes into the group once the server
    // has added it (and given it its id).
    bool AddContactInGroup(const wxString& address, const wxString& groupId);
    bool AllowContact(const wxString& address);
    bool BlockContact(const wxString& address);
    bool UnblockContact(const wxString& address);
    // Removes a known contact from the forward list (when it is on it) and
    // then from the allow list.
    bool DeleteContact(const wxString& address);
    bool AddContactToGroup(const wxString& contactId, const wxString& groupId);
    bool RemoveContactFromGroup(const wxString& contactId, const wxString& groupId);
    bool AddGroup(const wxString& name);
    bool DeleteGroup(const wxString& groupId);
    bool RenameGroup(const wxString& groupId, const wxString& name);
    // Local only: stored in "contacts.local", never sent. Posts
    // EVT_MSN_CONTACT_NAME_CHANGED (the label changed). False for an
    // unknown contact.
    bool SetNickname(const wxString& address, const wxString& nickname);
    // True when `text` can travel as one word of a command line.
    static bool IsProtocolToken(const wxString& text);
    // Sends "PNG" when connected and idle for more than kPingIdleSeconds.
    // Returns whether it sent. Callers run it about once a minute.
    bool Ping();
    // The same at a given time (seconds since the epoch).
    bool Ping(int64_t now);
    // Sends "XFR trid SB"; returns the trid (0 when not connected).
    int RequestSwitchboard() override;

    // ---- Display pictures ----
    //
    // A contact's picture (the object it announced) is fetched from the
    // contact over P2P in a switchboard, checked (announced size of at most
    // 1 MiB, announced SHA-1, a known format with sides of at most 1024
    // read from the header) and kept in the shared picture cache under the
    // hexadecimal digits of its SHA-1. It is fetched when a conversation
    // with the contact opens and, for online contacts, in the background at
    // a bounded rate. EVT_MSN_PICTURE tells each time a contact's current
    // picture is stored or found in the cache. The work is DisplayPictures';
    // these are its door.

    // Why SetOwnPicture did not take a file.
    using PictureRefusal = DisplayPictures::PictureRefusal;
    // What the user is told, untranslated (a catalog key; empty for None).
    static wxString PictureRefusalText(PictureRefusal refusal)
    {
        return DisplayPictures::PictureRefusalText(refusal);
    }
    // Takes the picture file as it is (the desktop program prepares a 96x96
    // PNG first): copies it into the account's folder (0600), remembers it
    // in the account's settings and announces it with CHG (at once when
    // signed in; at each later sign-in too). Posts
    // EVT_MSN_OWN_PICTURE_CHANGED. Owner thread.
    PictureRefusal SetOwnPicture(const wxString& path) { return m_pictures.SetOwnPicture(path); }
    // Forgets the own picture and announces the status without it. Returns
    // whether there was one.
    bool RemoveOwnPicture() { return m_pictures.RemoveOwnPicture(); }
    // The stored copy of the own picture; empty when there is none.
    wxString GetOwnPicturePath() const { return m_pictures.GetOwnPicturePath(); }
    // The cached file of the contact's current picture; empty when the
    // contact announced none or it is not cached (yet).
    wxString GetPicturePath(const wxString& address) const { return m_pictures.GetPicturePath(address); }
    // Fetches the contact's current picture now (ahead of the background
    // queue; opens a conversation's switchboard when needed). When it is
    // already cached, posts EVT_MSN_PICTURE at once. False when the contact
    // announced no picture, is offline, or the account is not signed in.
    bool RequestPicture(const wxString& address) { return m_pictures.RequestPicture(address); }
    // Background fetches waiting (at most PictureFetchQueue::kMaxQueued)
    // and fetches running in all conversations.
    size_t CountQueuedPictures() const { return m_pictures.CountQueuedPictures(); }
    size_t CountPictureFetches() const { return m_pictures.CountPictureFetches(); }
    // A running fetch not ended after this long is given up (and its
    // picture counts as failed).
    static constexpr int64_t kPictureFetchTimeoutMs = DisplayPictures::kFetchTimeoutMs;

    // Own display name for the own address; else the contact's label; else
    // the address itself.
    wxString GetContactLabel(const wxString& address) const override;

    // The account's folders (settings "historyFolder" and
    // "fileTransferFolder", else the defaults below its data folder).
    wxString GetHistoryFolder() const override;
    wxString GetReceivedFilesFolder() const override;

    // Signs off the notification connection, if any: "OUT" goes out and
    // the connection is dropped at once; its thread waits on its own, at
    // most a couple of seconds, for the server to end it and is joined
    // later (see ClosingConnections). Nothing here waits.
    void Disconnect();
    // Connections (notification and switchboards) still signing off, or
    // ended and not yet joined. They are joined at the next sign-in,
    // sign-out or Ping, and when their store goes.
    size_t CountClosingConnections() const;
    // Where this engine's connections go to sign off: by default a store of
    // its own, so the engine's destruction waits (at most the sign-off
    // time) for servers that do not close. A store shared with the window
    // or other engines outlives the engine: then its going waits for
    // nothing, and the store's last owner joins what is left. Call before
    // signing in. Thread: owner.
    void ShareClosingConnections(std::shared_ptr<ClosingConnections> store);
    // Drops the own contact, the contact list (writing what its cache files
    // still lack) and the account settings.
    void ReleaseAccountData();

    // The clock for delayed work (cache writes, reconnects); the system
    // clock unless a test sets its own. Cancels what was scheduled.
    void SetClock(std::unique_ptr<EngineClock> clock);
    // Cache changes wait this long, so a burst of changes costs one write.
    static constexpr int kCacheWriteDelayMilliseconds = ContactListSync::kWriteDelayMilliseconds;

    // ---- Accessors (owner thread) ----
    wxString GetAccount() const override { return m_account; }
    std::shared_ptr<MsnContact> GetOwnContact() const { return m_ownContact; }
    MsnContactList* GetContactList() const override { return m_contactList.get(); }   // may be null
    AccountSettings* GetAccountSettings() const override { return m_accountSettings.get(); } // may be null
    MsnSessionList& GetSessions() override { return *m_sessions; }
    ServerConnection* GetServerConnection() const { return m_connection.get(); } // may be null
    // Where the notification connection reports (this engine); tests
    // attach their own connection to it and play its reports.
    NotificationHandler& GetNotificationHandler() { return *this; }
    // How switchboards are reached: the notification connection's type,
    // the gateway host for types 1 and 2 and the proxy for type 2.
    const ConnectionChoice& GetConnectionSettings() const { return m_connectionChoice; }
    // The address the server sees for this client (profile "ClientIP").
    wxString GetClientIP() const override { return m_clientIP; }
    // This machine's own address, taken when the profile arrives.
    wxString GetLocalIP() const override { return m_localIP; }
    // The people who added the user and wait for an answer (each posted
    // once a sign-in as EVT_MSN_ADDED_BY_CONTACT), in address order.
    std::vector<std::shared_ptr<MsnContact>> GetWaitingRequests() const;
    // LST plus LSG lines still expected.
    int GetPendingListItems() const { return m_listSync.GetPendingItems(); }
    // Changes whenever the notification connection is replaced or dropped;
    // calls queued by an earlier connection compare it and drop themselves.
    unsigned GetConnectionGeneration() const { return m_connectionGeneration; }

private:
    // ---- NotificationHandler (owner thread; the notification connection's reports) ----
    //
    // Each takes the values it needs, copied out of the packet on the
    // transport thread. Calls from a connection that has been replaced are
    // dropped before they reach these (IsCurrentConnection).

    wxEvtHandler& GetOwnerThread() override { return *this; }
    bool IsCurrentConnection(unsigned generation) const override { return generation == m_connectionGeneration; }
    void OnConnectFailed(const wxString& host, int port, const wxString& reason) override;
    void OnConnectionBroken() override;
    void OnLoginFailed() override;
    void OnPassportFailed(const wxString& reason) override;
    // "OUT OTH" ends the session for good; "OUT SSD" is waited out.
    void OnSignedOutByServer(ServerSignOut reason) override;
    // `host`/`port`: the notification server the connection ended on
    // (after any redirect). `name`: the friendly name the server holds for
    // the account (MSNP10 sends it with "USR ... OK"); empty when absent.
    void OnSignedIn(const wxString& address, const wxString& name, const wxString& host, int port) override;
    // `localIP` is resolved on the transport thread (it may block).
    void OnProfile(const wxString& clientIP, const wxString& localIP) override;
    // The sync reply and the list lines go to the ContactListSync.
    void OnSyncReply(const wxString& version, int contacts, int groups) override;
    void OnGroupListed(const wxString& id, const wxString& name) override;
    void OnContactListed(const ListedContact& contact) override;
    void OnOwnStatusChanged(const wxString& code) override;
    void OnOwnNameChanged(const wxString& name) override;
    void OnContactNameChanged(const wxString& address, const wxString& name) override;
    void OnContactStatusChanged(const wxString& address, const wxString& code) override;
    // Only display pictures count; posts when the picture's data changes.
    void OnContactPictureChanged(const wxString& address, const std::optional<MsnObject>& picture) override;
    // ADC, REM: the model follows; the forward list and its groups post
    // their events, the block list its own, the reverse list one for an
    // address that was not known (someone added the user).
    void OnListChanged(const ListChange& change) override;
    void OnGroupAdded(const wxString& id, const wxString& name) override;
    void OnGroupRemoved(const wxString& id) override;
    // `id` and `name` as the reply lists them; a server that lists the name
    // first is understood too (whichever one is a known group id).
    void OnGroupRenamed(const wxString& id, const wxString& name) override;
    // XFR SB: the switchboard asked for with `trid` was granted. Finds the
    // conversation that asked and gives it a calling connection.
    void OnSwitchboardGranted(int trid, const wxString& host, int port, const wxString& cookie) override;
    // RNG: `caller` invites us to switchboard session `sessionId`.
    void OnSwitchboardInvitation(const wxString& sessionId, const wxString& host, int port,
                                 const wxString& cookie, const wxString& caller,
                                 const wxString& callerName) override;

    // ---- SessionHost (owner thread; what the conversations read of the account) ----
    wxString GetContactStatus(const wxString& address) const override;
    bool KeepHistory() const override;
    ChatStyle GetChatStyle() const override;
    void PrepareConnection(SessionConnection& connection) const override;
    bool DirectTransfersEnabled() const override;
    size_t CountPendingOffers() const override;
    // The display pictures' hooks go to DisplayPictures.
    bool GetOwnPicture(MsnObject& object, wxString& path) const override
    {
        return m_pictures.GetOwnPicture(object, path);
    }
    void OnPictureFetched(MsnSession& session, const wxString& peer, const MsnObject& object,
                          const std::vector<uint8_t>& data) override
    {
        m_pictures.OnPictureFetched(session, peer, object, data);
    }
    void OnConversationReady(MsnSession& session) override { m_pictures.OnConversationReady(session); }

    // ---- DisplayPicturesHost (owner thread) ----
    EngineClock& GetClock() override { return *m_clock; }
    // CHG with the current status (before the server confirmed the first
    // one, the one chosen) and the own picture, when signed in.
    void AnnounceCurrentStatus() override;
    void RunSoon(std::function<void()> task) override { CallAfter(std::move(task)); }

    // CHG with `code` and the own picture's object, if any.
    bool AnnounceStatus(const wxString& code);

    void Post(const wxEventType& type, const std::shared_ptr<MsnContact>& contact = nullptr,
              const wxString& text = wxString());
    void OnForwardListChanged(const ListChange& change);
    // The whole list is in: the views get it, then everybody who waits for
    // an answer is asked (again).
    void OnContactListReady();
    // Posts EVT_MSN_ADDED_BY_CONTACT for the contact unless it was asked
    // about since the sign-in.
    void AskForAnswer(const std::shared_ptr<MsnContact>& contact);
    void OnContactAddedToGroup(const wxString& id, const wxString& groupId);
    void OnContactRemovedFromGroup(const wxString& id, const wxString& groupId);
    bool SendIfConnected(const MsnCommand& command);
    void StartSignIn(const wxString& password);
    // After a failure: what the reconnect policy decides.
    void ReconnectLater(ReconnectPolicy::Failure failure, bool wasSignedIn);
    void StopReconnecting();
    // The account is not signed in: `state`, the event `type` carrying
    // m_failure, and what the reconnect policy makes of `failure`.
    void Fail(State state, const wxEventType& type, ReconnectPolicy::Failure failure);
    void PostFailure(const wxEventType& type);
    // Stops the notification connection without signing off.
    void DropConnection();
    // Joins the connections whose sign-off has ended.
    void JoinEndedConnections();

    wxEvtHandler* m_eventSink = nullptr;
    State m_state = State::Idle;
    SignInFailureInfo m_failure;
    wxString m_account;
    wxString m_initialStatus;
    wxString m_clientIP;
    wxString m_localIP;
    unsigned m_connectionGeneration = 0;
    ConnectionChoice m_connectionChoice;
    std::unique_ptr<EngineClock> m_clock;
    // Declared after the clock it uses and before the list it keeps.
    ContactListSync m_listSync;
    ReconnectPolicy m_reconnect;
    // Kept only while the account is signed in or reconnecting.
    wxString m_reconnectPassword;
    // The status to restore: the one chosen at sign-in, then the last one
    // the server confirmed.
    wxString m_chosenStatus;
    std::unique_ptr<ScheduledCall> m_reconnectCall;
    // Connections signing off, the conversations' too.
    std::shared_ptr<ClosingConnections> m_closing;
    std::unique_ptr<ServerConnection> m_connection;
    std::shared_ptr<MsnContact> m_ownContact;
    std::unique_ptr<AccountSettings> m_accountSettings;
    std::unique_ptr<MsnContactList> m_contactList;
    std::unique_ptr<MsnSessionList> m_sessions;
    // Contacts being added, by lower-case address, with the group each goes
    // into once the server confirms it. Kept while signed in, one entry per
    // address the user asked for.
    std::map<wxString, wxString> m_groupsOfAdded;
    // Addresses (lower case) asked about since the last sign-in, so each
    // waiting person is asked once however often the list is announced.
    std::set<wxString> m_askedRequests;
    // Declared after the clock and the conversations it uses.
    DisplayPictures m_pictures;
};
