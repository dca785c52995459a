/*
 * Runs the common part of a direct-transfer worker. Entry establishes the connection by accepting
 * or connecting with the nonce handshake, reports Connected or DirectFailed, runs the subclass's
 * Transfer, then closes the socket and reports Ended last. Incoming bytes pass through one buffer
 * shared by HasInput, ReadBuffered and ReadPacket, so every read of the stream must use these
 * rather than the socket. Acknowledgements and BYE are written without the stop flag and with a
 * short limit.
 */
#include "transfer/P2PConnection.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <unistd.h>

#include <wx/intl.h>

#include "messages/P2PDirectHandshake.h"
#include "util/LittleEndian.h"
#include "util/Warnings.h"
#include "util/ToolkitThreads.h"

namespace {

// A steady clock, so changes of the wall clock never shorten or lengthen a timeout.
int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

bool IsSlpBye(const std::vector<uint8_t>& slpBytes)
{
    static const char kBye[] = "BYE MSNMSGR:";
    // The count leaves out the literal's NUL; this is a case-sensitive prefix match.
    return slpBytes.size() >= sizeof kBye - 1 && std::memcmp(slpBytes.data(), kBye, sizeof kBye - 1) == 0;
}

P2PConnection::P2PConnection(DirectTransferPlan plan, TransferWorkerSink* sink)
    : wxThread(wxTHREAD_JOINABLE), m_plan(std::move(plan)), m_sink(sink)
{
}

P2PConnection::~P2PConnection()
{
    // Only reached after the subclass joined; joining again is harmless.
    RequestStop();
    Join();
    // The receiver's file descriptor is closed only after the thread has been joined.
    if (m_plan.fd >= 0)
        close(m_plan.fd);
}

int P2PConnection::Listen(int firstPort, int lastPort, const std::string& local, std::vector<uint32_t> acceptFrom)
{
    m_acceptFrom = std::move(acceptFrom);
    return m_listener.ListenOnFirstFree(firstPort, lastPort, local);
}

void P2PConnection::SetPeer(const std::string& addresses, int port)
{
    m_peerAddresses = addresses;
    m_peerPort = port;
}

bool P2PConnection::StartThread()
{
    // A second call does nothing and still reports success.
    if (m_started)
        return true;
    PrepareToolkitForThreads();
    // m_started stays false on failure, so Join then never waits.
    if (Create() != wxTHREAD_NO_ERROR || Run() != wxTHREAD_NO_ERROR) {
        ReportWarning(_("A file transfer thread could not be started."));
        return false;
    }
    m_started = true;
    return true;
}

void P2PConnection::Join()
{
    if (m_started) {
        Wait();
        m_started = false;
    }
}

wxThread::ExitCode P2PConnection::Entry()
{
    if (Establish()) {
        Report(TransferWorkerReport::Kind::Connected, 0);
        Transfer();
    } else {
        Report(TransferWorkerReport::Kind::DirectFailed, 0);
    }
    m_socket.Close();
    Report(TransferWorkerReport::Kind::Ended, 0);
    return nullptr;
}

bool P2PConnection::Establish()
{
    // A listener takes precedence over peer addresses; with neither, m_socket stays closed and
    // Entry reports DirectFailed.
    if (m_listener.IsOpen()) {
        m_socket = AcceptAuthenticatedPeer(m_listener, m_plan.nonce, m_plan.acceptTimeoutMs, StopFlag(),
                                           m_acceptFrom);
        // The listener is closed after a single accept attempt, whatever its result.
        m_listener.Close();
    } else if (!m_peerAddresses.empty()) {
        m_socket = ConnectAuthenticatedPeer(m_peerAddresses, m_peerPort, m_plan.nonce, m_plan.perAddressMs,
                                            StopFlag());
    }
    // A stop request during the handshake counts as failure even when the socket opened.
    return m_socket.IsOpen() && !Stopping();
}

void P2PConnection::Report(TransferWorkerReport::Kind kind, uint64_t bytesDone,
                           TransferWorkerReport::Reason reason)
{
    TransferWorkerReport report;
    report.sessionId = m_plan.sessionId;
    report.workerTag = m_plan.workerTag;
    report.kind = kind;
    report.reason = reason;
    report.bytesDone = bytesDone;
    // Only Progress reports move the throttle's clock.
    if (kind == TransferWorkerReport::Kind::Progress)
        m_lastProgressMs = NowMs();
    m_sink->OnWorkerReport(report);
}

void P2PConnection::MaybeReportProgress(uint64_t bytesDone)
{
    if (NowMs() - m_lastProgressMs >= kProgressIntervalMs)
        Report(TransferWorkerReport::Kind::Progress, bytesDone);
}

bool P2PConnection::HasInput()
{
    return m_readPosition < m_readEnd || m_socket.HasInput();
}

bool P2PConnection::ReadBuffered(void* into, size_t length, int idleLimitMs)
{
    auto* out = static_cast<uint8_t*>(into);
    while (length > 0) {
        // The socket is read only once the buffer is drained; the buffer is allocated on the first
        // read.
        if (m_readPosition == m_readEnd) {
            if (m_readBuffer.empty())
                m_readBuffer.resize(kReadBufferSize);
            // The deadline restarts for each refill, so it bounds silence, not the whole read:
            // with 30000 ms and 100 ms slices, a quiet peer costs about 300 polls, each followed
            // by a stop check.
            const int64_t deadline = NowMs() + idleLimitMs;
            for (;;) {
                if (Stopping())
                    return false;
                const int64_t left = deadline - NowMs();
                long got = m_socket.ReadSome(m_readBuffer.data(), m_readBuffer.size(),
                                             int(std::max<int64_t>(0, std::min<int64_t>(left, DirectSocket::kStopCheckMs))));
                if (got < 0)
                    return false;
                if (got > 0) {
                    m_readPosition = 0;
                    m_readEnd = size_t(got);
                    break;
                }
                if (left <= 0)
                    return false;
            }
        }
        const size_t take = std::min(length, m_readEnd - m_readPosition);
        std::memcpy(out, m_readBuffer.data() + m_readPosition, take);
        m_readPosition += take;
        out += take;
        length -= take;
    }
    return true;
}

bool P2PConnection::ReadPacket(P2PHeader& header, std::vector<uint8_t>& data, int idleLimitMs)
{
    uint8_t lengthBytes[4];
    if (!ReadBuffered(lengthBytes, 4, idleLimitMs))
        return false;
    uint32_t frameLength = ReadUInt32LE(0, lengthBytes);
    // The length prefix covers header and data; impossible lengths are refused before anything is
    // allocated.
    if (frameLength < P2PHeader::kSize || frameLength > kP2PMaxFrameLength)
        return false;
    uint8_t headerBytes[P2PHeader::kSize];
    if (!ReadBuffered(headerBytes, sizeof headerBytes, idleLimitMs))
        return false;
    header.Read(headerBytes, sizeof headerBytes);
    // The data size comes from the frame, never from the header.
    data.resize(frameLength - P2PHeader::kSize);
    if (!data.empty() && !ReadBuffered(data.data(), data.size(), idleLimitMs))
        return false;
    // Bytes beyond the header's own length are framing slack; never trust
    // the header to reach past what was framed.
    if (header.length < data.size())
        data.resize(header.length);
    return true;
}

bool P2PConnection::SendAck(const P2PHeader& received)
{
    P2PHeader ack;
    ack.sessionId = received.sessionId;
    // The acknowledgement's identifier is the complement of the received one, and the acknowledged
    // identifier and size echo the packet.
    ack.identifier = ~received.identifier;
    ack.totalSize = received.totalSize;
    ack.flags = kP2PFlagAck;
    ack.ackIdentifier = received.identifier;
    ack.ackUniqueId = received.identifier;
    ack.ackSize = received.totalSize;
    uint8_t frame[4 + P2PHeader::kSize];
    // The frame carries only the header, so its length is exactly P2PHeader::kSize.
    WriteUInt32LE(0, frame, uint32_t(P2PHeader::kSize));
    ack.Write(frame + 4);
    // Acknowledgements still go out while stopping (a BYE is answered).
    return m_socket.WriteFully(frame, sizeof frame, nullptr, kCourtesyWriteMs);
}

bool P2PConnection::SendBye()
{
    // With no prepared BYE nothing is written and the result is false.
    return !m_plan.byeFrame.empty() && m_socket.WriteFully(m_plan.byeFrame.data(), m_plan.byeFrame.size(), nullptr, kCourtesyWriteMs);
}
