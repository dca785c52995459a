#include "net/TCPTransport.h"

#include "net/PacketReader.h"
#include "commands/MsnPacket.h"
#include "util/TextEncoding.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// One read call takes at most this much; it returns sooner with whatever
// has arrived.
constexpr size_t kReadChunk = 64 * 1024;
// At the end, what the peer sent and nobody will read is taken off the
// socket (up to this much, without waiting) so that closing it sends a
// normal end of stream after the last queued bytes rather than a reset.
constexpr size_t kMaxDrainAtClose = 256 * 1024;

bool WouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

int MillisecondsUntil(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now()).count();
    // One more so the wake-up lands after the deadline, not just before.
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left + 1, 60 * 60 * 1000));
}

} // namespace

TCPTransport::TCPTransport(TransportListener* ownerConnection)
    : MsnTransport(ownerConnection)
{
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

TCPTransport::~TCPTransport()
{
    // The thread closes its socket before it ends; this only covers a
    // transport whose thread never ran.
    CloseSocket();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void TCPTransport::SetSendLimits(size_t maxOutgoingBytes, int stallMilliseconds)
{
    m_maxOutgoingBytes = maxOutgoingBytes;
    m_stallMilliseconds = stallMilliseconds;
}

void TCPTransport::Wake()
{
    if (m_wakeFd < 0)
        return;
    const uint64_t one = 1;
    // Never blocks (non-blocking eventfd); a full counter is awake anyway.
    [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
}

void TCPTransport::DrainWake()
{
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = ::read(m_wakeFd, &count, sizeof count);
}

void TCPTransport::CloseSocket()
{
    int descriptor;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        descriptor = m_socket;
        m_socket = -1;
        m_outgoing.Clear();
    }
    if (descriptor >= 0)
        ::close(descriptor);
}

int TCPTransport::ConnectTo(const void* address, unsigned addressLength, int family, Clock::time_point deadline)
{
    const int descriptor = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        m_connectError = errno;
        return -1;
    }
    if (::connect(descriptor, static_cast<const sockaddr*>(address), addressLength) == 0)
        return descriptor;
    if (errno != EINPROGRESS && errno != EINTR) {
        m_connectError = errno;
        ::close(descriptor);
        return -1;
    }
    m_connectError = ETIMEDOUT;
    // Polled with the wake-up descriptor, so a stop cuts the wait short.
    for (;;) {
        if (StopIfDue() || Clock::now() >= deadline)
            break;
        pollfd waitFor[2] = {{descriptor, POLLOUT, 0}, {m_wakeFd, POLLIN, 0}};
        const int ready = ::poll(waitFor, 2, MillisecondsUntil(std::min(deadline, GetStopDeadline())));
        if (ready < 0 && errno != EINTR)
            break;
        if (waitFor[1].revents & POLLIN)
            DrainWake();
        if (waitFor[0].revents != 0) {
            int error = 0;
            socklen_t length = sizeof error;
            if (::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
                return descriptor;
            m_connectError = error;
            break;
        }
    }
    ::close(descriptor);
    return -1;
}

bool TCPTransport::Connect()
{
    CloseSocket();
    ++m_connectGeneration;
    {
        // Bytes queued for the previous server mean nothing to the next.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_outgoing.Clear();
        m_sendFailed = false;
    }

    int descriptor = -1;
    m_failureReason.clear();
    m_connectError = 0;
    if (m_port <= 0 || m_port > 65535 || m_host.empty())
        m_failureReason = wxT("No server address");
    if (!m_stopRequested && m_wakeFd >= 0 && m_port > 0 && m_port <= 65535 && !m_host.empty()) {
        const auto deadline = Clock::now() + std::chrono::seconds(kConnectTimeoutSeconds);
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICSERV;
        addrinfo* found = nullptr;
        const std::string host = ToUtf8(m_host);
        const std::string service = std::to_string(m_port);
        const int resolved = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
        if (resolved == 0) {
            for (addrinfo* entry = found; entry && descriptor < 0 && !m_stopRequested; entry = entry->ai_next) {
                if (Clock::now() >= deadline)
                    break;
                descriptor = ConnectTo(entry->ai_addr, entry->ai_addrlen, entry->ai_family, deadline);
            }
            ::freeaddrinfo(found);
            if (descriptor < 0)
                m_failureReason = wxString::FromUTF8(std::strerror(m_connectError ? m_connectError : ETIMEDOUT));
        } else {
            m_failureReason = wxString::FromUTF8(::gai_strerror(resolved));
        }
    }
    if (descriptor >= 0 && !m_stopRequested) {
        // Whole commands are written at once; no reason to hold them back.
        const int on = 1;
        ::setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_socket = descriptor;
            m_lastProgress = Clock::now();
        }
        GetOwner()->OnTransportConnected();
        return true;
    }
    if (descriptor >= 0)
        ::close(descriptor);
    // A stop is the owner's own doing: it hears nothing more.
    if (!m_stopRequested)
        GetOwner()->OnTransportConnectFailed();
    return false;
}

void TCPTransport::Stop()
{
    MsnTransport::Stop();
    Wake();
}

void TCPTransport::StopWithin(int milliseconds)
{
    MsnTransport::StopWithin(milliseconds);
    // The thread's wait learns of the deadline.
    Wake();
}

void TCPTransport::FlushLocked()
{
    while (!m_outgoing.IsEmpty() && m_socket >= 0 && !m_sendFailed) {
        const ssize_t sent = ::send(m_socket, m_outgoing.GetData(), m_outgoing.GetLength(),
                                    MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            m_outgoing.Consume(static_cast<size_t>(sent));
            m_lastProgress = Clock::now();
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && WouldBlock(errno))
            return;
        m_sendFailed = true;  // broken; the transport thread reports it
        m_outgoing.Clear();
    }
}

void TCPTransport::Send(const uint8_t* data, size_t length)
{
    if (length == 0)
        return;
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_socket < 0 || m_stopRequested || m_sendFailed)
            return;
        if (m_outgoing.GetLength() + length > m_maxOutgoingBytes) {
            // The peer has stopped taking what we send: this connection is
            // over, rather than memory or the caller.
            m_sendFailed = true;
            m_outgoing.Clear();
            wake = true;
        } else {
            const bool wasEmpty = m_outgoing.IsEmpty();
            if (wasEmpty)
                m_lastProgress = Clock::now();
            m_outgoing.Append(data, length);
            // Written at once when the socket takes it; the transport thread
            // waits for room for the rest.
            if (wasEmpty)
                FlushLocked();
            wake = m_sendFailed || (wasEmpty && !m_outgoing.IsEmpty());
        }
    }
    if (wake)
        Wake();
}

wxThread::ExitCode TCPTransport::Entry()
{
    m_connected = Connect();
    if (!m_connected) {
        CloseSocket();
        return nullptr;
    }

    const std::shared_ptr<FlowGate> gate = GetFlowGate();
    gate->SetWaker([this] { Wake(); });

    auto reader = std::make_unique<PacketReader>();
    unsigned readingGeneration = m_connectGeneration;
    std::vector<uint8_t> chunk(kReadChunk);
    std::unique_ptr<MsnPacket> packet;
    for (;;) {
        if (StopIfDue())
            break;

        // Deliver every packet the bytes so far complete, in order, while
        // the owner keeps up.
        PacketReader::Result result = PacketReader::Result::NeedMore;
        while (readingGeneration == m_connectGeneration && !m_stopRequested && gate->IsOpen()) {
            result = reader->Next(packet);
            if (result != PacketReader::Result::Packet)
                break;
            DeliverPacket(*packet, reader->GetLastWireSize());
            packet.reset();
        }
        if (m_stopRequested)
            break;
        if (readingGeneration != m_connectGeneration) {
            // A handler followed a redirect (XFR NS) and Connect() replaced
            // the socket: what the old server still sent is stale.
            if (m_socket < 0)
                break;  // the failed connect has been reported
            reader = std::make_unique<PacketReader>();
            readingGeneration = m_connectGeneration;
            continue;
        }
        if (result == PacketReader::Result::Error) {
            GetOwner()->OnTransportError();
            break;
        }

        // Read only when every complete packet has been handed over and the
        // owner has room for more; otherwise the peer waits (TCP pushes back).
        const bool wantRead = result == PacketReader::Result::NeedMore && gate->IsOpen();
        bool wantWrite;
        Clock::time_point stallDeadline;
        int socketDescriptor;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            wantWrite = !m_outgoing.IsEmpty();
            stallDeadline = m_lastProgress + std::chrono::milliseconds(m_stallMilliseconds);
            socketDescriptor = m_socket;
        }
        const short events = static_cast<short>((wantRead ? POLLIN : 0) | (wantWrite ? POLLOUT : 0));
        // A socket that is neither read nor written is left out, so a hang-up
        // on it cannot make poll() spin while the owner catches up.
        pollfd waitFor[2] = {{m_wakeFd, POLLIN, 0}, {events != 0 ? socketDescriptor : -1, events, 0}};
        // Until something happens, the stalled-send check or the end
        // StopWithin() set, whichever comes first.
        const Clock::time_point wakeAt = std::min(wantWrite ? stallDeadline : Clock::time_point::max(),
                                                  GetStopDeadline());
        const int ready = ::poll(waitFor, 2, wakeAt == Clock::time_point::max() ? -1 : MillisecondsUntil(wakeAt));
        if (ready < 0 && errno != EINTR) {
            GetOwner()->OnTransportError();
            break;
        }
        if (StopIfDue()) {
            GetOwner()->OnTransportClosed();
            break;
        }
        if (waitFor[0].revents & POLLIN)
            DrainWake();

        bool sendBroken;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (waitFor[1].revents != 0)
                FlushLocked();
            const bool stalled = !m_outgoing.IsEmpty()
                && Clock::now() - m_lastProgress >= std::chrono::milliseconds(m_stallMilliseconds);
            sendBroken = m_sendFailed || stalled;
        }
        if (sendBroken) {
            GetOwner()->OnTransportError();
            break;
        }

        if (wantRead && (waitFor[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t count = ::recv(socketDescriptor, chunk.data(), chunk.size(), MSG_DONTWAIT);
            if (count > 0) {
                reader->Feed(chunk.data(), static_cast<size_t>(count));
            } else if (count == 0 || !WouldBlock(errno)) {
                // The peer closed or reset the connection.
                GetOwner()->OnTransportError();
                break;
            }
        }
    }
    gate->SetWaker(nullptr);

    // Whatever was queued before a stop gets one more chance (a goodbye
    // written just before Stop()), without waiting.
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopRequested && m_socket >= 0 && !m_outgoing.IsEmpty())
            FlushLocked();
        if (m_socket >= 0) {
            ::shutdown(m_socket, SHUT_WR);
            size_t drained = 0;
            for (;;) {
                const ssize_t count = ::recv(m_socket, chunk.data(), chunk.size(), MSG_DONTWAIT);
                if (count <= 0)
                    break;
                drained += static_cast<size_t>(count);
                if (drained >= kMaxDrainAtClose)
                    break;
            }
        }
    }
    CloseSocket();
    return nullptr;
}
