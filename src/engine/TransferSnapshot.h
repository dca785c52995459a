#pragma once
// A file transfer as the views and the command-line client see it: what is
// moving, between whom, and how far it got at one moment. Every transfer
// event carries a fresh one; the conversation's transfer operations
// (MsnSession::AcceptTransfer ...) name a transfer by its id.
//
// Shared as std::shared_ptr<const TransferSnapshot> and never changed once
// made, so a queued event shows the transfer as it stood when it was
// posted, and a view keeps the latest one it was given.
#include <cstdint>

#include <wx/string.h>

struct TransferSnapshot
{
    enum class Direction
    {
        Incoming, // offered to this side
        Outgoing, // offered by this side
    };
    enum class State
    {
        Offered,      // no answer yet
        Accepted,     // accepted; the data path is being agreed
        Transferring, // data moves
        Completed,
        Failed,       // declined, cancelled, refused, broken or unreadable
    };
    // What carries the data.
    enum class Via
    {
        Switchboard,
        Direct,
    };

    bool IsOutgoing() const { return direction == Direction::Outgoing; }

    // The decimal P2P session id: the transfer's key in events, views and
    // commands.
    wxString id;
    Direction direction = Direction::Incoming;
    // The other party: who offered the file, or whom it was offered to.
    wxString peer;
    // Name and extension only.
    wxString fileName;
    // The file being sent, or where a received file goes once accepted
    // (when completed: where it landed).
    wxString path;
    uint64_t totalSize = 0;
    uint64_t bytesDone = 0;
    State state = State::Offered;
    Via via = Via::Switchboard;
    // Who ended a failed transfer: this side, by declining the offer or
    // cancelling, or anything else (the peer, the network, the file).
    enum class Ending
    {
        Other,
        DeclinedHere,
        CancelledHere,
    };
    Ending ending = Ending::Other;
};
