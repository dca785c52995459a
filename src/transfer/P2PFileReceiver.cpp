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

bool WriteAll(int fd, const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put > 0)
            done += size_t(put);
        else if (put < 0 && errno != EINTR)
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
    int fd = open(m_plan.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        SendBye();
        Report(Kind::Failed, 0, Reason::FileError);
        return;
    }
    auto fail = [&](Reason reason, uint64_t done, bool bye) {
        if (fd >= 0)
            close(fd);
        fd = -1;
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
                close(fd);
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
            if ((pending.size() >= kWriteBlock || done == total) && !WriteAll(fd, pending)) {
                fail(Reason::FileError, done, true);
                return;
            }
            if (pending.size() >= kWriteBlock || done == total)
                pending.clear();
            if (done == total) {
                int closed = close(fd);
                fd = -1;
                if (closed != 0) {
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
