/*
 * Wraps one IPv4 TCP descriptor, held by a single object and moved rather than copied, for
 * listening, connecting and exchanging bytes. Every socket made here is non-blocking and
 * close-on-exec. The waiting calls (Accept, Connect, ReadFully, WriteFully) wait through WaitFor,
 * which polls in slices of at most kStopCheckMs, so a set `stop` flag or an expired limit ends the
 * wait. Hosts are dotted IPv4 text and are never looked up by name. Peer addresses come back in
 * host byte order.
 */
#include "transfer/DirectSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

bool SetNonBlocking(int fd)
{
    // Keeps the existing flags and adds O_NONBLOCK; returns false if either fcntl call fails.
    int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

int NewStreamSocket()
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A descriptor that cannot be made non-blocking is closed rather than returned, so callers
    // only receive non-blocking sockets.
    if (fd >= 0 && !SetNonBlocking(fd)) {
        close(fd);
        return -1;
    }
    return fd;
}

bool Stopped(const std::atomic<bool>* stop)
{
    // A null pointer means the wait cannot be stopped from outside.
    return stop && stop->load(std::memory_order_relaxed);
}

int RemainingMs(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Dotted IPv4 only: the addresses come from the peer, and a name lookup
// would block the worker (and whoever joins it) beyond any stop request.
bool ParseIPv4(const std::string& host, in_addr& out)
{
    return inet_pton(AF_INET, host.c_str(), &out) == 1;
}

} // namespace

DirectSocket::~DirectSocket()
{
    Close();
}

// The source is left at -1, so its destructor closes nothing.
DirectSocket::DirectSocket(DirectSocket&& other) noexcept : m_fd(other.m_fd)
{
    other.m_fd = -1;
}

DirectSocket& DirectSocket::operator=(DirectSocket&& other) noexcept
{
    // A self-move does nothing. Otherwise this socket's own descriptor is closed before the
    // other's is taken.
    if (this != &other) {
        Close();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

void DirectSocket::Close()
{
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
}

int DirectSocket::ListenOnFirstFree(int first, int last, const std::string& local)
{
    // Any socket already held is closed first, even if no port is then bound.
    Close();
    in_addr bound{};
    bound.s_addr = htonl(INADDR_ANY);
    // An empty `local` binds every interface. A non-empty one that is not dotted IPv4 fails
    // without trying any port.
    if (!local.empty() && !ParseIPv4(local, bound))
        return -1;
    // Each port gets a new socket because one whose bind failed is closed. For example, with
    // 2899-2909 and 2899 taken, 2900 is tried next. first > last returns -1 at once, and running
    // out of descriptors ends the scan.
    for (int port = first; port <= last; ++port) {
        int fd = NewStreamSocket();
        if (fd < 0)
            return -1;
        // Lets a port be reused at once after an earlier transfer's
        // connection lingers in TIME_WAIT; two live listeners still collide.
        int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr = bound;
        address.sin_port = htons(uint16_t(port));
        // The kernel holds up to 8 pending connections.
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd, 8) == 0) {
            m_fd = fd;
            return GetLocalPort(); // differs from `port` only for port 0 (any free one)
        }
        close(fd);
    }
    return -1;
}

DirectSocket DirectSocket::Accept(int timeoutMs, const std::atomic<bool>* stop)
{
    // A closed listener, a timeout or a stop gives a closed socket.
    if (m_fd < 0 || !WaitFor(POLLIN, timeoutMs, stop))
        return DirectSocket();
    // The accepted descriptor is non-blocking and close-on-exec from the start.
    int fd = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0)
        return DirectSocket();
    DirectSocket accepted(fd);
    accepted.PrepareForTransfer();
    return accepted;
}

bool DirectSocket::Connect(const std::string& host, int port, int timeoutMs, const std::atomic<bool>* stop)
{
    Close();
    in_addr ip{};
    // The port range and the address are checked before any socket exists; the previous descriptor
    // is already closed.
    if (port <= 0 || port > 65535 || !ParseIPv4(host, ip))
        return false;
    int fd = NewStreamSocket();
    if (fd < 0)
        return false;
    // Stored at once so that every failure path below can release it with Close.
    m_fd = fd;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr = ip;
    address.sin_port = htons(uint16_t(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // A non-blocking connect usually reports EINPROGRESS. Writability then means the attempt
        // has finished, and SO_ERROR says whether it succeeded.
        if (errno != EINPROGRESS || !WaitFor(POLLOUT, timeoutMs, stop)) {
            Close();
            return false;
        }
        int error = 0;
        socklen_t size = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
            Close();
            return false;
        }
    }
    PrepareForTransfer();
    return true;
}

void DirectSocket::PrepareForTransfer()
{
    // The handshake and the final acknowledgement are single small packets
    // that the peer waits for; bulk data is written in large blocks anyway.
    int yes = 1;
    setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

bool DirectSocket::WaitFor(short events, int timeoutMs, const std::atomic<bool>* stop)
{
    // A timeout of zero or less still gets one zero-length poll before the wait gives up.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (Stopped(stop))
            return false;
        // Each slice is at most kStopCheckMs, so `stop` is checked between slices.
        int slice = std::min(RemainingMs(deadline), kStopCheckMs);
        pollfd entry{m_fd, events, 0};
        int ready = poll(&entry, 1, slice);
        if (ready > 0)
            return true; // errors and hang-ups surface in the following call
        // EINTR only restarts the loop, and the deadline still bounds the total wait.
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready == 0 && RemainingMs(deadline) == 0)
            return false;
    }
}

bool DirectSocket::ReadFully(void* buffer, size_t length, const std::atomic<bool>* stop, int idleLimitMs)
{
    auto* bytes = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    // `idleLimitMs` bounds each wait for more data, not the whole read. Any arriving data starts
    // the next wait afresh.
    while (done < length) {
        ssize_t got = recv(m_fd, bytes + done, length - done, 0);
        if (got > 0) {
            done += size_t(got);
            continue;
        }
        // An orderly close before `length` bytes have arrived is a failure; the bytes already read
        // stay in `buffer`.
        if (got == 0)
            return false;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        if (!WaitFor(POLLIN, idleLimitMs, stop))
            return false;
    }
    return true;
}

bool DirectSocket::WriteFully(const void* data, size_t length, const std::atomic<bool>* stop, int idleLimitMs)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < length) {
        // MSG_NOSIGNAL makes a closed peer show up as an error instead of raising SIGPIPE.
        ssize_t sent = send(m_fd, bytes + done, length - done, MSG_NOSIGNAL);
        if (sent > 0) {
            done += size_t(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        // A zero-byte send or EAGAIN/EWOULDBLOCK waits for room to write.
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        if (!WaitFor(POLLOUT, idleLimitMs, stop))
            return false;
    }
    return true;
}

bool DirectSocket::HasInput()
{
    // A zero timeout only reports whether something is already pending; a hang-up or error also
    // makes poll report the descriptor ready.
    pollfd entry{m_fd, POLLIN, 0};
    return m_fd >= 0 && poll(&entry, 1, 0) > 0;
}

// Returns the number of bytes read, 0 when nothing arrived within `timeoutMs`, or -1 on end of
// stream or error.
long DirectSocket::ReadSome(void* buffer, size_t capacity, int timeoutMs)
{
    for (;;) {
        ssize_t got = recv(m_fd, buffer, capacity, 0);
        if (got > 0)
            return long(got);
        if (got == 0)
            return -1;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return -1;
        pollfd entry{m_fd, POLLIN, 0};
        int ready = poll(&entry, 1, timeoutMs);
        if (ready == 0)
            return 0;
        if (ready < 0 && errno != EINTR)
            return -1;
        // After poll reports readiness or is interrupted, the next recv is retried with a zero
        // timeout, so one call never waits twice.
        timeoutMs = 0;
    }
}

int DirectSocket::GetLocalPort() const
{
    if (m_fd < 0)
        return -1;
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return -1;
    return ntohs(address.sin_port);
}

uint32_t DirectSocket::GetPeerAddress() const
{
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (m_fd < 0 || getpeername(m_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0
        || address.sin_family != AF_INET)
        return 0;
    // Host byte order. 0 stands for a closed socket, a failed lookup or a non-IPv4 peer.
    return ntohl(address.sin_addr.s_addr);
}
