#include "transfer/P2PFileReceiver.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "messages/P2PDirectHandshake.h"

namespace {

using Kind = TransferWorkerReport::Kind;
using Reason = TransferWorkerReport::Reason;

// Received data is written in blocks of about this size.
constexpr size_t kWriteBlock = 256 * 1024;
// After the last packet the sender's BYE normally follows at once.
constexpr int kByeWaitMs = 5000;

bool WriteAllAt(int fd, const std::vector<uint8_t>& bytes, uint64_t offset)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t put = pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(offset + done));
        if (put > 0)
            done += size_t(put);
        else if (put == 0 || errno != EINTR)
            return false;
    }
    return true;
}

} // namespace

P2PFileReceiver::~P2PFileReceiver()
{
    RequestStop();
    Join();
}

void P2PFileReceiver::Transfer()
{
    // The file was created exclusively when the offer was accepted; an
    // earlier data path may have left bytes in it.
    const int fd = m_plan.fd;
    if (fd < 0 || ftruncate(fd, 0) != 0) {
        SendBye();
        Report(Kind::Failed, 0, Reason::FileError);
        return;
    }
    auto fail = [&](Reason reason, uint64_t done, bool bye) {
        if (bye)
            SendBye();
        Report(Kind::Failed, done, reason);
    };
    const uint64_t total = m_plan.totalSize;
    std::vector<uint8_t> pending;
    pending.reserve(kWriteBlock + kP2PMaxFrameLength);
    uint64_t done = 0;
    bool anyData = false;
    bool complete = false;
    P2PHeader header;
    std::vector<uint8_t> data;
    for (;;) {
        if (Stopping()) {
            if (!complete)
                fail(Reason::Cancelled, done, true);
            return;
        }
        if (!ReadPacket(header, data, complete ? kByeWaitMs : DirectSocket::kIdleLimitMs)) {
            if (complete)
                return; // the sender left without BYE; the file is whole
            if (Stopping())
                continue;
            if (!anyData) {
                // Broken before any data: the sender may still use the
                // switchboard, so the transfer stays open for it.
                Report(Kind::DirectFailed, 0);
                return;
            }
            fail(Reason::ConnectionLost, done, false);
            return;
        }
        if (header.flags == kP2PFlagFileData) {
            if (complete)
                continue;
            anyData = true;
            if (header.sessionId != m_plan.sessionId || header.offset != done || header.totalSize != total
                || data.size() != header.length || header.length > total - done) {
                fail(Reason::BadData, done, true);
                return;
            }
            pending.insert(pending.end(), data.begin(), data.end());
            done += header.length;
            if (pending.size() >= kWriteBlock || done == total) {
                if (!WriteAllAt(fd, pending, done - pending.size())) {
                    fail(Reason::FileError, done, true);
                    return;
                }
                pending.clear();
            }
            if (done == total) {
                // On disk here, on this thread, so that the owner's final
                // move of the file does not wait for it.
                if (fdatasync(fd) != 0) {
                    fail(Reason::FileError, done, true);
                    return;
                }
                SendAck(header);
                Report(Kind::Completed, done);
                complete = true;
            } else {
                MaybeReportProgress(done);
            }
        } else if (header.flags == kP2PFlagSlp) {
            SendAck(header);
            if (IsSlpBye(data)) {
                if (!complete)
                    fail(Reason::PeerClosed, done, false);
                return;
            }
        }
    }
}
