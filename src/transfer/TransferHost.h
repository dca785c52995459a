#pragma once
// What the file transfers of one conversation need from it: the account,
// a way to send P2P packets on the switchboard, somewhere to report what
// happens to a transfer, and the settings that decide where files go and
// whether direct connections are tried. The engine provides it for a
// conversation (MsnSession); tests provide their own. Every call
// is made on the owner thread.
#include <cstddef>
#include <cstdint>
#include <memory>

#include <vector>

#include <wx/string.h>

#include "messages/MsnObject.h"

class P2PMessage;
class TransferRecord;

// What happens to a transfer, in the order a transfer can see it.
enum class TransferEventKind
{
    InviteSent,     // this side offered a file
    InviteReceived, // the peer offered one
    Started,        // data began to move
    Progress,       // data moved (at most one report a second)
    Completed,      // every byte moved
    Failed          // ended early, from the peer or the data path
};

struct TransferEvent
{
    TransferEventKind kind = TransferEventKind::Progress;
    // Shared with whoever handles the report; never null.
    std::shared_ptr<TransferRecord> record;
    // Progress only: bytes moved since the last report, and the rate in
    // bytes per second. Zero otherwise.
    int64_t bytes = 0;
    int64_t rate = 0;
};

// How a display-picture fetch ended.
enum class PictureFetchEnd
{
    Completed, // every announced byte arrived (still to be checked)
    Refused,   // the peer declined, or sent data that does not fit the object
    Lost,      // ended early: no progress for the picture lifetime, broken
               // off by the peer, or the conversation went
};

class TransferHost
{
public:
    virtual ~TransferHost() = default;

    // The user's own passport.
    virtual wxString GetAccount() const = 0;
    // The conversation's first participant: who an offer goes to.
    virtual wxString GetFirstParticipant() const = 0;
    // How many others take part in the conversation. Direct connections
    // are made only with exactly one: everything on the switchboard,
    // including the nonce of a direct connection, reaches every
    // participant.
    virtual size_t GetParticipantCount() const = 0;
    // Offers received and not yet answered in every conversation of the
    // account (this one included).
    virtual size_t CountAccountPendingOffers() const = 0;
    // Queues the packet on the conversation's switchboard as an MSG with
    // acknowledgement "D".
    virtual void SendP2P(std::unique_ptr<P2PMessage> packet) = 0;
    // Passes the report on to the views, naming the conversation.
    virtual void PostTransferEvent(const TransferEvent& event) = 0;
    virtual wxString GetReceivedFilesFolder() const = 0;
    // The address the server sees (profile "ClientIP") and this machine's
    // own address; they decide the connection kind announced.
    virtual wxString GetClientIP() const = 0;
    virtual wxString GetLocalIP() const = 0;
    // Setting "directTransfers": false keeps every transfer on the switchboard.
    virtual bool DirectTransfersEnabled() const = 0;

    // Display pictures. The account's own picture: its object and the
    // stored file; false when there is none.
    virtual bool GetOwnPicture(MsnObject& object, wxString& path) const
    {
        (void)object;
        (void)path;
        return false;
    }
    // A fetch of `object` from `peer` ended as `end` says: `data` holds
    // every announced byte when it completed (still to be checked before
    // use), nothing otherwise. Also called for a fetch still running when
    // the transfers go (Lost).
    virtual void OnPictureFetched(const wxString& peer, const MsnObject& object, PictureFetchEnd end,
                                  const std::vector<uint8_t>& data)
    {
        (void)peer;
        (void)object;
        (void)end;
        (void)data;
    }
};
