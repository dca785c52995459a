#pragma once
// The file data of a transfer carried through the conversation's
// switchboard as P2P data packets of at most kP2PMaxChunkLength bytes,
// every chunk of one file under one identifier.
//
// Sending: up to kSendWindowChunks chunks wait for the switchboard's
// acknowledgement at a time; each acknowledgement lets the next one go. A
// sent file completes only when the switchboard acknowledged every chunk
// and the receiver acknowledged the whole file (its P2P acknowledgement
// naming the file's identifier and size); a chunk the switchboard refuses
// or never acknowledges, a file that cannot be read, or a confirmation
// that does not come within kConfirmationTimeoutMs fails it.
//
// Receiving: each packet's data must continue the file where it stands;
// the last one is acknowledged to the sender and completes the transfer.
//
// Completion goes through the table (Finish). A failure is handed back
// (Outcome::Failed): the caller tells the peer and ends the transfer,
// with whatever else it holds for it.
//
// Thread: owner thread.
#include <cstdint>
#include <vector>

class P2PMessage;
class TransferHost;
class TransferRecord;
class TransferTable;

class SwitchboardDataPath
{
public:
    // Chunks sent and not yet acknowledged by the switchboard. Several in
    // flight keep a slow round trip (the HTTP gateway's) from pacing the
    // file.
    static constexpr unsigned kSendWindowChunks = 64;
    // The last chunk's acknowledgements (switchboard and receiver) must
    // come within this long.
    static constexpr int64_t kConfirmationTimeoutMs = 60 * 1000;

    enum class Outcome
    {
        Going,  // nothing ended (or nothing applied)
        Ended,  // the transfer completed (or ended) through the table
        Failed, // the caller must fail the transfer and tell the peer
    };

    SwitchboardDataPath(TransferHost& host, TransferTable& table);

    // --- Sending ---
    // An accepted transfer starts sending: started event, first chunks.
    Outcome Start(TransferRecord& record);
    // The switchboard acknowledged one of the record's data chunks.
    Outcome OnChunkAcknowledged(TransferRecord& record);
    // The switchboard refused one, or did not acknowledge it in time.
    Outcome OnChunkUndelivered(TransferRecord& record);
    // The receiver's P2P acknowledgement.
    Outcome OnReceiverAcknowledged(TransferRecord& record, const P2PMessage& ack);
    // The last chunk is out and its acknowledgements are awaited.
    static bool AwaitsConfirmation(const TransferRecord& record);
    bool ConfirmationOverdue(const TransferRecord& record, int64_t now) const;

    // --- Receiving ---
    // A data packet for an accepted or transferring incoming record.
    Outcome OnData(TransferRecord& record, const P2PMessage& packet);

private:
    enum class Chunk { More, Last, Error };
    // The next chunk of the record's file, opening it (and drawing the
    // record's base identifier) at the first one. Error when the file
    // cannot be opened or read, or ends before its offered size.
    static Chunk ReadChunk(TransferRecord& record, std::vector<uint8_t>& chunk);
    // Writes the packet's data into the record's received file (emptied at
    // the first packet). Error for a packet that does not fit, and when
    // there is no file or it cannot be written.
    static Chunk WriteChunk(TransferRecord& record, const P2PMessage& packet);

    // Sends chunks until kSendWindowChunks wait or the file is all out.
    Outcome FillWindow(TransferRecord& record);
    // One chunk; false when none went out or it was the last.
    bool SendNextChunk(TransferRecord& record, Outcome& outcome);
    Outcome CompleteWhenConfirmed(TransferRecord& record);

    TransferHost& m_host;
    TransferTable& m_table;
};
