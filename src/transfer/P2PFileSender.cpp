/*
 * Streams the planned file to the receiver. Transfer reads up to 48 packets' worth of the file at
 * a time. It frames each packet as a four-byte little-endian length, then the header, then the
 * payload, and writes the whole block in one socket write. Before each block it handles any packet
 * the receiver has sent, through ReadIncoming, which ends the transfer on a broken connection, a
 * stop or the peer's BYE. After the last block, WaitForAcknowledgement reads until an ACK
 * (reported Completed, then BYE) or an end. Each path out of Transfer closes the file after it has
 * been opened.
 */
#include "transfer/P2PFileSender.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <random>
#include <unistd.h>

#include "messages/P2PBuilders.h"
#include "util/LittleEndian.h"

namespace {

using Kind = TransferWorkerReport::Kind;
using Reason = TransferWorkerReport::Reason;

// Packets per file read and per socket write: about 64 KiB each way, so a
// file moves in few system calls while every packet keeps its 1352 bytes.
constexpr size_t kChunksPerBlock = 48;

// Reads up to `length` bytes; fewer only at end of file. -1 on error.
long ReadBlock(int fd, uint8_t* into, size_t length)
{
    size_t done = 0;
    while (done < length) {
        ssize_t got = read(fd, into + done, length - done);
        // A read of 0 is end of file, so the caller sees a short count when the file shrank; EINTR
        // just retries.
        if (got > 0)
            done += size_t(got);
        else if (got == 0)
            break;
        else if (errno != EINTR)
            return -1;
    }
    return long(done);
}

} // namespace

P2PFileSender::~P2PFileSender()
{
    // RequestStop comes first so the loop in Transfer sees Stopping() and ends before Join waits
    // for it.
    RequestStop();
    Join();
}

void P2PFileSender::EndCancelled(uint64_t bytesDone)
{
    // The peer gets BYE before the owner gets Cancelled; this is only called where the stream sits
    // between whole packets.
    SendBye();
    Report(Kind::Failed, bytesDone, Reason::Cancelled);
}

void P2PFileSender::Transfer()
{
    int fd = open(m_plan.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SendBye();
        Report(Kind::Failed, 0, Reason::FileError);
        return;
    }
    // Acknowledgement identifiers are seeded from the clock and masked to 15 bits per packet
    // below.
    std::minstd_rand ackIds(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::vector<uint8_t> block(size_t(kP2PMaxChunkLength) * kChunksPerBlock);
    std::vector<uint8_t> out;
    // Room for a full block: each packet is a 4-byte length prefix, a header and up to
    // kP2PMaxChunkLength bytes, so building a block never reallocates.
    out.reserve(kChunksPerBlock * (4 + P2PHeader::kSize + size_t(kP2PMaxChunkLength)));
    const uint64_t total = m_plan.totalSize;
    uint64_t done = 0;
    bool sentLast = false;
    while (!sentLast) {
        if (Stopping()) {
            close(fd);
            EndCancelled(done);
            return;
        }
        // The receiver is read only when it has sent something, so a quiet peer never stalls
        // sending; an ACK or any other packet here is dropped and sending goes on.
        if (HasInput() && ReadIncoming(done) == Incoming::Ended) {
            close(fd);
            return;
        }
        // With 48 packets of 1352 bytes (64896), a 100000-byte file goes out as a block of 64896
        // bytes, then one of 35104.
        size_t want = size_t(std::min<uint64_t>(block.size(), total - done));
        long got = ReadBlock(fd, block.data(), want);
        if (got != long(want)) {
            // Unreadable, or shorter than when it was offered.
            close(fd);
            SendBye();
            Report(Kind::Failed, done, Reason::FileError);
            return;
        }
        out.clear();
        size_t position = 0;
        // A do-while, so an empty file still sends one packet of length 0 for the receiver to
        // acknowledge.
        do {
            // A 35104-byte block becomes 25 full packets (33800 bytes) and one of 1304.
            size_t length = std::min(size_t(kP2PMaxChunkLength), want - position);
            P2PHeader header;
            header.sessionId = m_plan.sessionId;
            header.identifier = m_plan.baseIdentifier;
            header.offset = done + position;
            header.totalSize = total;
            header.length = uint32_t(length);
            header.flags = kP2PFlagFileData;
            header.ackIdentifier = uint32_t(ackIds() & 0x7FFF);
            size_t at = out.size();
            out.resize(at + 4 + P2PHeader::kSize);
            // The prefix counts the header and payload, not its own four bytes.
            WriteUInt32LE(at, out.data(), uint32_t(P2PHeader::kSize + length));
            header.Write(out.data() + at + 4);
            out.insert(out.end(), block.begin() + long(position), block.begin() + long(position + length));
            position += length;
        } while (position < want);
        if (!m_socket.WriteFully(out.data(), out.size(), StopFlag())) {
            // A write cut short leaves half a packet on the wire, after
            // which a BYE would be read as data: just close.
            close(fd);
            Report(Kind::Failed, done, Stopping() ? Reason::Cancelled : Reason::ConnectionLost);
            return;
        }
        // done advances only once the whole block is written, so any report names bytes actually
        // sent.
        done += want;
        sentLast = done == total;
        MaybeReportProgress(done);
    }
    close(fd);
    Report(Kind::Progress, done);
    WaitForAcknowledgement(done);
}

P2PFileSender::Incoming P2PFileSender::ReadIncoming(uint64_t bytesDone)
{
    P2PHeader header;
    std::vector<uint8_t> data;
    // A failed read while stopping counts as a cancel, so the peer still gets BYE; otherwise the
    // connection is gone and nothing more is sent.
    if (!ReadPacket(header, data)) {
        if (Stopping())
            EndCancelled(bytesDone);
        else
            Report(Kind::Failed, bytesDone, Reason::ConnectionLost);
        return Incoming::Ended;
    }
    // The peer's BYE is acknowledged before the failure is reported.
    if (header.flags == kP2PFlagSlp && IsSlpBye(data)) {
        SendAck(header);
        Report(Kind::Failed, bytesDone, Reason::PeerClosed);
        return Incoming::Ended;
    }
    return header.flags == kP2PFlagAck ? Incoming::Ack : Incoming::Other;
}

void P2PFileSender::WaitForAcknowledgement(uint64_t bytesDone)
{
    // Packets other than an ACK are read and dropped; the loop ends only on an ACK or on an end
    // that ReadIncoming has already reported.
    for (;;) {
        Incoming incoming = ReadIncoming(bytesDone);
        if (incoming == Incoming::Ended)
            return;
        if (incoming == Incoming::Ack) {
            Report(Kind::Completed, bytesDone);
            SendBye();
            return;
        }
    }
}
