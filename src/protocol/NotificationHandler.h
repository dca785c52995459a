#pragma once
// What the notification connection reports to the account it serves.
// MsnMessenger provides it in the program; tests provide their own to play
// a server line by line.
//
// Threads: the connection parses on its transport thread and queues each
// report onto the handler's owner thread (GetOwnerThread()); there the
// report is made only while IsCurrentConnection() holds for the
// connection's generation, so reports of a replaced connection never reach
// the model. Every On* call therefore runs on the owner thread.
//
// Lifetime: the handler and its owner-thread queue outlive the connection
// (the owner stops and joins the connection's transport first).
#include <optional>
#include <vector>

#include <wx/event.h>
#include <wx/string.h>

#include "messages/MsnObject.h"

// The four lists (commands/MsnList.h).
enum class MsnList;

// A forward-list entry as the server lists it (LST).
struct ListedContact
{
    wxString address;
    wxString name;
    wxString id;
    int lists = 0; // list bits: 1 forward, 2 allow, 4 block, 8 reverse
    std::vector<wxString> groups;
};

// One change of a contact list the server confirms (ADC, REM), with the
// values the line carries; which of them matter depends on the list.
struct ListChange
{
    enum class Kind { Added, Removed };
    Kind kind = Kind::Added;
    MsnList list{};
    // "N=" of an addition; the address a removal from the allow, block or
    // reverse list names.
    wxString address;
    // The contact's id: "C=" of an addition to the forward list; what a
    // removal from it names (the id, or the address for a server that names
    // it so).
    wxString id;
    // "F=" of an addition.
    wxString name;
    // A forward-list change that concerns one of the contact's groups only:
    // "ADC trid FL C=id group", "REM trid FL id group".
    wxString groupId;
};

// Why the server ended the session with "OUT".
enum class ServerSignOut {
    Elsewhere, // "OUT OTH": the account signed in at another place
    GoingDown, // "OUT SSD": the server is going down
    Other,     // any other reason, or none
};

class NotificationHandler
{
public:
    virtual ~NotificationHandler() = default;

    // The queue of the owner thread.
    virtual wxEvtHandler& GetOwnerThread() = 0;
    // Whether the connection created with `generation` is still the
    // account's current one. Owner thread.
    virtual bool IsCurrentConnection(unsigned generation) const = 0;

    // --- Connection and sign-in ---
    // The server at `host`:`port` could not be reached; `reason`: the
    // system's words for why (may be empty).
    virtual void OnConnectFailed(const wxString& host, int port, const wxString& reason) = 0;
    virtual void OnConnectionBroken() = 0;
    // The Passport server refused the address or the password.
    virtual void OnLoginFailed() = 0;
    // No answer about the password came from the Passport server (it could
    // not be reached, timed out, failed its TLS checks, answered another
    // status, or a proxy refused us); `reason`: the system's words.
    virtual void OnPassportFailed(const wxString& reason) = 0;
    // "OUT reason": the server ended the session; the connection is closing.
    virtual void OnSignedOutByServer(ServerSignOut reason) = 0;
    // "USR ... OK": signed in on host:port (after any redirects).
    virtual void OnSignedIn(const wxString& address, const wxString& name, const wxString& host, int port) = 0;
    // The profile message: the address the server sees, and this machine's.
    virtual void OnProfile(const wxString& clientIP, const wxString& localIP) = 0;

    // --- Contact list ---
    virtual void OnSyncReply(const wxString& version, int contacts, int groups) = 0;
    virtual void OnGroupListed(const wxString& id, const wxString& name) = 0;
    virtual void OnContactListed(const ListedContact& contact) = 0;

    // --- Presence and names ---
    virtual void OnOwnStatusChanged(const wxString& code) = 0;
    virtual void OnOwnNameChanged(const wxString& name) = 0;
    virtual void OnContactNameChanged(const wxString& address, const wxString& name) = 0;
    // An empty code: the contact went offline.
    virtual void OnContactStatusChanged(const wxString& address, const wxString& code) = 0;
    // The picture object announced with the presence (none: no picture, or
    // one that was not well formed).
    virtual void OnContactPictureChanged(const wxString& address, const std::optional<MsnObject>& picture) = 0;

    // --- List changes ---
    virtual void OnListChanged(const ListChange& change) = 0;
    virtual void OnGroupAdded(const wxString& id, const wxString& name) = 0;
    virtual void OnGroupRemoved(const wxString& id) = 0;
    // REG: the two words in the order the reply gives them, id first as a
    // rule; some servers send the name first (the handler tells by the
    // known group ids).
    virtual void OnGroupRenamed(const wxString& id, const wxString& name) = 0;

    // --- Switchboards ---
    // The reply to this account's "XFR trid SB".
    virtual void OnSwitchboardGranted(int trid, const wxString& host, int port, const wxString& cookie) = 0;
    // RNG: `caller` invites the user to switchboard session `sessionId`.
    virtual void OnSwitchboardInvitation(const wxString& sessionId, const wxString& host, int port,
                                         const wxString& cookie, const wxString& caller,
                                         const wxString& callerName) = 0;
};
