/*
 * Moves a transfer's file bytes through the switchboard; all its state lives in the TransferRecord
 * (bytesDone, chunksInFlight, awaitingConfirmation, lastChunkDelivered, peerAcknowledged). Sending
 * starts with Start and is kept going by each switchboard acknowledgement, through FillWindow,
 * SendNextChunk and ReadChunk, until ReadChunk reports the last chunk. CompleteWhenConfirmed then
 * finishes the transfer once the switchboard has acknowledged every chunk and the receiver has
 * acknowledged the whole file. Receiving runs OnData then WriteChunk for each packet.
 */
#include "transfer/SwitchboardDataPath.h"

#include <algorithm>

#include <wx/log.h>

#include "messages/Guid.h"
#include "messages/P2PBuilders.h"
#include "messages/P2PMessage.h"
#include "transfer/ReceivedFile.h"
#include "transfer/TransferHost.h"
#include "transfer/TransferTable.h"

SwitchboardDataPath::SwitchboardDataPath(TransferHost& host, TransferTable& table) : m_host(host), m_table(table)
{
}

SwitchboardDataPath::Outcome SwitchboardDataPath::Start(TransferRecord& record)
{
    // A record that is not Accepted (already started, or ended) is left as it is, so a repeated
    // Start sends nothing.
    if (record.state != TransferState::Accepted)
        return Outcome::Going;
    m_table.PostStarted(record);
    return FillWindow(record);
}

SwitchboardDataPath::Outcome SwitchboardDataPath::OnChunkAcknowledged(TransferRecord& record)
{
    // An acknowledgement with nothing in flight is ignored, so chunksInFlight never drops below
    // zero.
    if (!record.sending || record.chunksInFlight == 0)
        return Outcome::Going;
    --record.chunksInFlight;
    // After the last chunk nothing more is read. With 3 chunks still in flight when it went out,
    // only the third acknowledgement sets lastChunkDelivered.
    if (record.awaitingConfirmation) {
        if (record.chunksInFlight > 0)
            return Outcome::Going;
        record.lastChunkDelivered = true;
        return CompleteWhenConfirmed(record);
    }
    return FillWindow(record);
}

SwitchboardDataPath::Outcome SwitchboardDataPath::OnChunkUndelivered(TransferRecord& record)
{
    // Chunks only ever go out as earlier ones are acknowledged; without
    // an acknowledgement the transfer would hang in the middle.
    return record.sending && record.state == TransferState::Transferring ? Outcome::Failed : Outcome::Going;
}

SwitchboardDataPath::Outcome SwitchboardDataPath::OnReceiverAcknowledged(TransferRecord& record, const P2PMessage& ack)
{
    // Only an acknowledgement naming the file's base identifier and full size counts; any other
    // leaves the transfer going.
    if (!record.sending || !record.awaitingConfirmation || ack.GetAckIdentifier() != record.baseIdentifier
        || ack.GetAckSize() != record.totalSize)
        return Outcome::Going;
    record.peerAcknowledged = true;
    return CompleteWhenConfirmed(record);
}

bool SwitchboardDataPath::AwaitsConfirmation(const TransferRecord& record)
{
    return record.awaitingConfirmation;
}

bool SwitchboardDataPath::ConfirmationOverdue(const TransferRecord& record, int64_t now) const
{
    // Last chunk sent at 10000 ms, checked at 70000 ms: 60000 has passed, so it is overdue.
    return record.awaitingConfirmation && now - record.lastChunkSentMs >= kConfirmationTimeoutMs;
}

SwitchboardDataPath::Outcome SwitchboardDataPath::OnData(TransferRecord& record, const P2PMessage& packet)
{
    // Sending records and direct-connection records take no switchboard data.
    if (record.sending || record.direct)
        return Outcome::Going;
    // The started event is posted at the first packet of an accepted record; the check below then
    // drops packets unless the record is transferring.
    if (record.state == TransferState::Accepted)
        m_table.PostStarted(record);
    if (record.state != TransferState::Transferring)
        return Outcome::Going;
    switch (WriteChunk(record, packet)) {
    case Chunk::Error:
        return Outcome::Failed;
    case Chunk::More:
        m_table.ReportProgress(record, packet.GetLength());
        return Outcome::Going;
    case Chunk::Last:
        break;
    }
    m_table.ReportProgress(record, packet.GetLength());
    // Only the last packet is acknowledged, and with the same packet the sender matches against
    // its identifier and size.
    m_host.SendP2P(MakeAck(record.peer, packet));
    m_table.Finish(record);
    return Outcome::Ended;
}

SwitchboardDataPath::Outcome SwitchboardDataPath::FillWindow(TransferRecord& record)
{
    Outcome outcome = Outcome::Going;
    // The loop stops when the window is full or SendNextChunk sends nothing or sends the last
    // chunk. Only a read error turns the outcome into Failed.
    while (record.chunksInFlight < kSendWindowChunks && SendNextChunk(record, outcome)) {
    }
    return outcome;
}

bool SwitchboardDataPath::SendNextChunk(TransferRecord& record, Outcome& outcome)
{
    if (record.state != TransferState::Transferring || record.direct || record.cancelled
        || record.awaitingConfirmation)
        return false;
    std::vector<uint8_t> chunk;
    const Chunk result = ReadChunk(record, chunk);
    if (result == Chunk::Error) {
        outcome = Outcome::Failed;
        return false;
    }
    // ReadChunk has already advanced bytesDone, so this is the chunk's start: with bytesDone 3000
    // after a 1000-byte chunk, the offset is 2000.
    const uint64_t offset = record.bytesDone - chunk.size();
    ++record.chunksInFlight;
    m_host.SendP2P(record.picture ? MakeObjectDataMessage(record.peer, record.sessionId, record.baseIdentifier, offset,
                                                          record.totalSize, chunk.data(), uint32_t(chunk.size()))
                                  : MakeDataMessage(record.peer, record.sessionId, record.baseIdentifier, offset,
                                                    record.totalSize, chunk.data(), uint32_t(chunk.size())));
    m_table.ReportProgress(record, chunk.size());
    // The last chunk ends the loop and starts the confirmation clock that ConfirmationOverdue
    // reads.
    if (result == Chunk::Last) {
        record.awaitingConfirmation = true;
        record.lastChunkSentMs = m_table.Now();
        return false;
    }
    return true;
}

SwitchboardDataPath::Outcome SwitchboardDataPath::CompleteWhenConfirmed(TransferRecord& record)
{
    if (!record.lastChunkDelivered || !record.peerAcknowledged)
        return Outcome::Going;
    // Clearing the flag stops further sends and overdue checks for this record.
    record.awaitingConfirmation = false;
    m_table.Finish(record);
    return Outcome::Ended;
}

SwitchboardDataPath::Chunk SwitchboardDataPath::ReadChunk(TransferRecord& record, std::vector<uint8_t>& chunk)
{
    // The file is opened and a fresh identifier drawn only at the first chunk. An empty file gives
    // a zero-length chunk that is Last at once.
    if (record.bytesDone == 0 && !record.file.IsOpened()) {
        wxLogNull quiet; // a failure is reported as a failed transfer
        if (!record.file.Open(record.path, wxFile::read))
            return Chunk::Error;
        record.baseIdentifier = RandomId();
    }
    if (!record.file.IsOpened())
        return Chunk::Error;
    const uint64_t left = record.totalSize - record.bytesDone;
    // A chunk is at most kP2PMaxChunkLength bytes, fewer only at the end of the file.
    const size_t want = size_t(std::min<uint64_t>(kP2PMaxChunkLength, left));
    chunk.resize(want);
    if (want > 0) {
        wxLogNull quiet;
        ssize_t got = record.file.Read(chunk.data(), want);
        // A short read, for instance from a file that shrank after the offer, fails the send.
        if (got != ssize_t(want))
            return Chunk::Error;
    }
    record.bytesDone += want;
    if (record.bytesDone == record.totalSize) {
        record.file.Close();
        return Chunk::Last;
    }
    return Chunk::More;
}

SwitchboardDataPath::Chunk SwitchboardDataPath::WriteChunk(TransferRecord& record, const P2PMessage& packet)
{
    const ByteBuffer& data = packet.GetPayload();
    // Data must continue exactly at bytesDone: with bytesDone 2000, a repeated packet at offset
    // 1000 fails the transfer.
    if (packet.GetTotalSize() != record.totalSize || packet.GetOffset() != record.bytesDone
        || !packet.HasConsistentRange() || data.GetLength() != packet.GetLength())
        return Chunk::Error;
    if (record.picture) {
        // In memory, never past the size the object announced (checked
        // against the packet's range above).
        if (record.pictureData.empty())
            record.pictureData.reserve(size_t(record.totalSize));
        record.pictureData.insert(record.pictureData.end(), data.GetData(), data.GetData() + data.GetLength());
        record.bytesDone += data.GetLength();
        // The range check above keeps bytesDone from passing totalSize.
        return record.bytesDone < record.totalSize ? Chunk::More : Chunk::Last;
    }
    if (!record.received)
        return Chunk::Error;
    // A direct connection tried before may have left bytes behind.
    if (record.bytesDone == 0 && !record.received->Truncate())
        return Chunk::Error;
    // A short write (disk full, size limit) is a failure too: the bytes
    // not stored would otherwise be counted and the file called complete.
    if (!record.received->WriteAt(record.bytesDone, data.GetData(), data.GetLength()))
        return Chunk::Error;
    record.bytesDone += data.GetLength();
    return record.bytesDone < record.totalSize ? Chunk::More : Chunk::Last;
}
