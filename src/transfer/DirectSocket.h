#pragma once
// One TCP socket of a direct file-transfer connection (listening or
// connected), with the blocking operations the transfer workers need.
// Every wait is cut into short slices so that a stop request is seen
// within a fraction of a second, and every read has an idle limit so a
// silent peer cannot hold a worker forever.
//
// Thread: one thread at a time (the worker that owns it; the negotiation
// opens listening sockets on the owner thread before handing them over).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

class DirectSocket
{
public:
    // No byte arrived (or could be written) for this long: the peer is gone.
    static constexpr int kIdleLimitMs = 30000;
    // Granularity at which blocking calls look at the stop flag.
    static constexpr int kStopCheckMs = 100;

    DirectSocket() = default;
    ~DirectSocket();
    DirectSocket(DirectSocket&& other) noexcept;
    DirectSocket& operator=(DirectSocket&& other) noexcept;
    DirectSocket(const DirectSocket&) = delete;
    DirectSocket& operator=(const DirectSocket&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int GetDescriptor() const { return m_fd; }
    void Close();

    // Listens at the first port of first..last that can be bound (port 0:
    // any free port), on the dotted IPv4 address `local` (empty: any local
    // address). Returns the port, or -1 when none could.
    int ListenOnFirstFree(int first, int last, const std::string& local = std::string());
    // Waits up to timeoutMs for a connection on this listening socket.
    // Returns an open socket, or a closed one on timeout, stop or error.
    DirectSocket Accept(int timeoutMs, const std::atomic<bool>* stop);

    // Connects to a dotted IPv4 address (names are not looked up), giving
    // up after timeoutMs. On success the socket is ready for transfers.
    bool Connect(const std::string& host, int port, int timeoutMs, const std::atomic<bool>* stop);

    // Read exactly `length` bytes; false on end of stream, error, stop, or
    // when nothing arrives for idleLimitMs.
    bool ReadFully(void* buffer, size_t length, const std::atomic<bool>* stop,
                   int idleLimitMs = kIdleLimitMs);
    // Writes all bytes; false on error, stop, or a peer that takes nothing
    // for idleLimitMs.
    bool WriteFully(const void* data, size_t length, const std::atomic<bool>* stop,
                    int idleLimitMs = kIdleLimitMs);
    // True when at least one byte (or end of stream) can be read now.
    bool HasInput();
    // Reads what is available now (after waiting up to timeoutMs for the
    // first byte). Returns the count, 0 on timeout, -1 on end/error.
    long ReadSome(void* buffer, size_t capacity, int timeoutMs);

    // Port of a listening or connected socket; -1 when closed.
    int GetLocalPort() const;
    // IPv4 address (host byte order) of the other end of a connected
    // socket; 0 when unknown.
    uint32_t GetPeerAddress() const;

private:
    explicit DirectSocket(int fd) : m_fd(fd) {}
    void PrepareForTransfer();
    // Waits for `events` on the socket in slices; true when ready.
    bool WaitFor(short events, int timeoutMs, const std::atomic<bool>* stop);

    int m_fd = -1;
};
