#pragma once
// What a conversation needs from the account it belongs to. MsnMessenger
// provides it in the program (the engine is the host of its own
// conversations); unit tests provide their own so a conversation can be
// driven without a notification server.
// Every call is made on the owner thread.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "engine/ChatStyle.h"
#include "messages/MsnObject.h"
#include "transfer/TransferHost.h"

class MsnEvent;
class MsnSession;
class SessionConnection;

class SessionHost
{
public:
    virtual ~SessionHost() = default;

    virtual wxString GetAccount() const = 0;
    virtual wxString GetContactLabel(const wxString& address) const = 0;
    virtual bool IsSignedIn() const = 0;
    // Not signed in, but a sign-in is under way or planned (the account
    // signs in again by itself): lines typed meanwhile wait for it.
    virtual bool IsReconnecting() const { return false; }
    // Status code of a known contact; empty when unknown or offline.
    virtual wxString GetContactStatus(const wxString& address) const = 0;
    // Sends "XFR trid SB" on the notification connection; returns the trid,
    // or 0 when nothing could be sent.
    virtual int RequestSwitchboard() = 0;
    // Account setting "keepHistory", read at the moment of each line.
    virtual bool KeepHistory() const = 0;
    virtual ChatStyle GetChatStyle() const = 0;
    virtual wxString GetHistoryFolder() const = 0;
    // Copies the account, connection type and proxy of the account's
    // notification connection into a new switchboard connection.
    virtual void PrepareConnection(SessionConnection& connection) const = 0;
    virtual void PostEvent(const MsnEvent& event) = 0;

    // File transfers (SessionTransfers). The defaults suit hosts without
    // an account: no folder, addresses unknown, direct connections allowed.
    virtual wxString GetReceivedFilesFolder() const { return wxString(); }
    // Profile "ClientIP" and this machine's own address.
    virtual wxString GetClientIP() const { return wxString(); }
    virtual wxString GetLocalIP() const { return wxString(); }
    // Setting "directTransfers" (GlobalSettings): 0 keeps transfers on the
    // switchboard.
    virtual bool DirectTransfersEnabled() const { return true; }
    // File offers received and not yet answered in all of the account's
    // conversations.
    virtual size_t CountPendingOffers() const { return 0; }

    // Display pictures. The account's own picture (object and stored
    // file); false when there is none.
    virtual bool GetOwnPicture(MsnObject& object, wxString& path) const
    {
        (void)object;
        (void)path;
        return false;
    }
    // A conversation's fetch of `object` from `peer` ended as `end` says:
    // every announced byte in `data` (not yet checked) when it completed.
    virtual void OnPictureFetched(MsnSession& session, const wxString& peer, const MsnObject& object,
                                  PictureFetchEnd end, const std::vector<uint8_t>& data)
    {
        (void)session;
        (void)peer;
        (void)object;
        (void)end;
        (void)data;
    }
    // The conversation's switchboard became usable (a conversation opened).
    virtual void OnConversationReady(MsnSession& session) { (void)session; }
};
