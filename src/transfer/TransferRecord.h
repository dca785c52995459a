#pragma once
// One file transfer, in either direction, from the offer to its end.
// Created by the conversation's SessionTransfers, shared with the views
// through the transfer events (std::shared_ptr), and read and written on
// the owner thread only: a direct-transfer worker works on its own copies
// and reports back with queued calls, so no field here is shared with
// another thread.
#include <cstdint>
#include <memory>

#include <vector>

#include <wx/file.h>
#include <wx/string.h>

#include "messages/MsnObject.h"

class P2PMessage;
class ReceivedFile;

enum class TransferState
{
    Offered,      // offer sent or received; no answer yet
    Accepted,     // the offer was accepted; the data path is being agreed
    Transferring, // data moves (direct connection or switchboard)
    Completed,
    Failed,       // declined, cancelled, refused, broken or unreadable
};

// Always held by std::shared_ptr (std::make_shared).
class TransferRecord : public std::enable_shared_from_this<TransferRecord>
{
public:
    TransferRecord();
    ~TransferRecord();

    TransferRecord(const TransferRecord&) = delete;
    TransferRecord& operator=(const TransferRecord&) = delete;

    // Decimal session id: the key of the transfer in events and commands.
    wxString GetKey() const;
    // The offer's Call-ID as the wire carries it (with braces).
    wxString GetWireCallId() const;
    bool IsFinished() const { return state == TransferState::Completed || state == TransferState::Failed; }

    bool sending = false;
    // The other party (the sender of the offer, or the one it went to).
    wxString peer;
    uint32_t sessionId = 0;
    // Call-ID of the offer: without braces for own offers, as received
    // (with braces) for incoming ones.
    wxString callId;
    // Identifier of every switchboard data packet this side sends.
    uint32_t baseIdentifier = 0;
    // Name and extension only; for incoming offers already reduced to a
    // name that is safe to create in a folder.
    wxString fileName;
    // The file being sent, or the destination of a received file (set when
    // the offer is accepted; in the received-files folder it may change to
    // the next free name if another file took it before this one was
    // complete).
    wxString path;
    uint64_t totalSize = 0;
    uint64_t bytesDone = 0;
    TransferState state = TransferState::Offered;
    // Set by a cancel from this side (a decline too), and by a decline.
    bool cancelled = false;
    bool declined = false;
    // The data goes over a direct connection (set once it is up).
    bool direct = false;
    // This (sending) side already offered to listen itself after the
    // receiver could not.
    bool reverseTried = false;
    // Switchboard path, sending: the last chunk went out; the transfer is
    // complete once the switchboard acknowledged every chunk and the receiver
    // acknowledged the whole file.
    bool awaitingConfirmation = false;
    // Chunks the switchboard has not acknowledged yet.
    unsigned chunksInFlight = 0;
    bool lastChunkDelivered = false;
    bool peerAcknowledged = false;
    // When the record entered the table, and when the last chunk went out
    // (table clock): offers and confirmations expire.
    int64_t addedMs = 0;
    int64_t lastChunkSentMs = 0;

    // Progress bookkeeping: events go out at most once a second and carry
    // the bytes since the previous one and their rate.
    int64_t lastReportMs = 0;
    uint64_t bytesSinceReport = 0;
    // Rate of the last progress event, bytes per second.
    uint64_t lastRate = 0;

    // A display picture, fetched from the peer (not sending) or served to
    // it (sending): never reported as a file transfer. `pictureObject` is
    // the object asked for; a fetched picture's bytes gather in
    // `pictureData`, never more than the object's size.
    bool picture = false;
    MsnObject pictureObject;
    std::vector<uint8_t> pictureData;
    // When the fetch last moved (table clock): added, accepted, data.
    // A fetch that stands still for the picture lifetime is given up.
    int64_t lastProgressMs = 0;
    // The peer declined the fetch or sent data that does not fit the
    // object: asking again would end the same way.
    bool pictureRefused = false;

    // The offer (incoming) or its acceptance (own offers), kept to answer.
    std::unique_ptr<P2PMessage> storedMessage;
    // Open while the switchboard path reads the file being sent.
    wxFile file;
    // Received data, from acceptance until the file is moved into place.
    std::unique_ptr<ReceivedFile> received;
};
