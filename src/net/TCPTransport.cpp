#include "net/TCPTransport.h"

#include "net/PacketReader.h"
#include "commands/MsnPacket.h"

#include <wx/socket.h>

#include <cerrno>
#include <chrono>
#include <vector>

#include <poll.h>
#include <sys/socket.h>

namespace {

// One read call takes at most this much; it returns sooner with whatever
// has arrived.
constexpr size_t kReadChunk = 16 * 1024;
// How long a write waits for room while holding the descriptor lock; the
// lock is then let go briefly so Stop() is never held up for long.
constexpr int kWritePollMilliseconds = 100;
constexpr int kConnectPollMilliseconds = 100;
constexpr long kIdleWaitSeconds = 60;

} // namespace

TCPTransport::TCPTransport(TransportListener* ownerConnection)
    : MsnTransport(ownerConnection)
{
}

TCPTransport::~TCPTransport()
{
    // The thread destroys its socket before it ends; this only covers a
    // transport whose thread never ran.
    if (m_socket)
        CloseSocket();
}

void TCPTransport::CloseSocket()
{
    {
        std::lock_guard<std::mutex> lock(m_descriptorMutex);
        m_descriptor = -1;
    }
    if (m_socket) {
        m_socket->Destroy();
        m_socket = nullptr;
    }
}

bool TCPTransport::Connect()
{
    CloseSocket();
    ++m_connectGeneration;

    if (!m_stopRequested) {
        m_socket = new wxSocketClient(wxSOCKET_BLOCK);
        wxIPV4address address;
        bool started = m_port > 0 && m_port <= 65535 && address.Hostname(m_host)
            && address.Service(static_cast<unsigned short>(m_port));
        if (started) {
            // Not waiting here: the connect is polled below so that Stop()
            // and the time limit can cut it short.
            const bool immediate = m_socket->Connect(address, false);
            // Anything but "in progress" is a final answer (a refusal on
            // the local machine comes back at once).
            if (!immediate && m_socket->LastError() != wxSOCKET_WOULDBLOCK)
                started = false;
        }
        if (started) {
            {
                std::lock_guard<std::mutex> lock(m_descriptorMutex);
                const wxSOCKET_T handle = m_socket->GetSocket();
                m_descriptor = handle == wxSOCKET_T(-1) ? -1 : static_cast<int>(handle);
            }
            const auto deadline = std::chrono::steady_clock::now()
                + std::chrono::seconds(kConnectTimeoutSeconds);
            while (!m_socket->IsConnected() && !m_stopRequested
                   && std::chrono::steady_clock::now() < deadline) {
                if (m_socket->WaitOnConnect(0, kConnectPollMilliseconds))
                    break;  // connected or failed
            }
        }
        if (started && m_socket->IsConnected() && !m_stopRequested) {
            GetOwner()->OnTransportConnected();
            return true;
        }
        CloseSocket();
    }
    // A stop is the owner's own doing: it hears nothing more.
    if (!m_stopRequested)
        GetOwner()->OnTransportConnectFailed();
    return false;
}

void TCPTransport::Stop()
{
    MsnTransport::Stop();
    std::lock_guard<std::mutex> lock(m_descriptorMutex);
    if (m_descriptor >= 0)
        ::shutdown(m_descriptor, SHUT_RDWR);
}

void TCPTransport::Send(const uint8_t* data, size_t length)
{
    std::lock_guard<std::mutex> sendLock(m_sendMutex);
    size_t written = 0;
    while (written < length) {
        std::lock_guard<std::mutex> lock(m_descriptorMutex);
        if (m_descriptor < 0 || m_stopRequested)
            return;
        const ssize_t sent = ::send(m_descriptor, data + written, length - written,
                                    MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            written += static_cast<size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd waitFor{m_descriptor, POLLOUT, 0};
            ::poll(&waitFor, 1, kWritePollMilliseconds);
            continue;
        }
        return;  // broken; the reader will notice
    }
}

wxThread::ExitCode TCPTransport::Entry()
{
    m_connected = Connect();
    if (!m_connected) {
        CloseSocket();
        return nullptr;
    }

    auto reader = std::make_unique<PacketReader>();
    unsigned readingGeneration = m_connectGeneration;
    std::vector<uint8_t> chunk(kReadChunk);
    for (;;) {
        if (m_stopRequested)
            break;

        // Deliver every packet the bytes so far complete, in order.
        std::unique_ptr<MsnPacket> packet;
        PacketReader::Result result;
        while (readingGeneration == m_connectGeneration
               && (result = reader->Next(packet)) == PacketReader::Result::Packet) {
            GetOwner()->OnPacket(*packet);
            packet.reset();
            if (m_stopRequested)
                break;
        }
        if (m_stopRequested)
            break;
        if (readingGeneration != m_connectGeneration) {
            // A handler followed a redirect (XFR NS) and Connect() replaced
            // the socket: what the old server still sent is stale.
            if (!m_socket)
                break;  // the failed connect has been reported
            reader = std::make_unique<PacketReader>();
            readingGeneration = m_connectGeneration;
            continue;
        }
        if (result == PacketReader::Result::Error) {
            GetOwner()->OnTransportError();
            break;
        }

        // Wait without the socket's own time limit: an idle connection is
        // not a broken one. Stop() wakes this by shutting the socket down.
        while (!m_socket->WaitForRead(kIdleWaitSeconds) && !m_stopRequested) {
        }
        size_t count = 0;
        if (!m_stopRequested) {
            m_socket->Read(chunk.data(), static_cast<wxUint32>(chunk.size()));
            count = m_socket->LastReadCount();
        }
        if (m_stopRequested) {
            GetOwner()->OnTransportClosed();
            break;
        }
        if (count == 0) {
            GetOwner()->OnTransportError();
            break;
        }
        reader->Feed(chunk.data(), count);
    }
    CloseSocket();
    return nullptr;
}
