#pragma once
// Transport over one TCP connection to the server.
//
// Plain POSIX sockets, waited on with poll() only: the toolkit's socket
// classes wait with select(), which cannot take a descriptor of 1024 or
// more (FD_SETSIZE) and aborts the process when given one.
//
// The transport thread owns the socket: it connects, reads whatever has
// arrived, cuts it into packets (PacketReader), writes what Send() queued,
// and closes the socket before the thread ends. One poll() waits for all of
// it, plus a wake-up descriptor that Send(), Stop() and the flow gate use.
//
// Sending never blocks: Send() writes at once what the socket takes without
// waiting and queues the rest for the transport thread. The queue is
// bounded (kMaxOutgoingBytes); a Send() that would overflow it, or a peer
// that takes no byte of a waiting queue for kSendStallSeconds, ends the
// connection (OnTransportError), so a peer that stops reading can hold
// neither the caller nor memory. Writes from several threads never
// interleave (one mutex guards the queue and the descriptor).
//
// Reading follows the flow gate (MsnTransport, FlowGate.h): while the
// owner thread has too much work queued, nothing more is read.
//
// Time limits: a connect that has not completed after kConnectTimeoutSeconds
// counts as failed (name resolution itself cannot be interrupted). Reads
// have no time limit; an idle connection waits until data, a close,
// Stop() or the end StopWithin() set. After a stop, what is still queued
// gets one more write attempt (without waiting) before the socket closes.
#include "net/MsnTransport.h"
#include "util/ByteBuffer.h"

#include <chrono>
#include <mutex>

class TCPTransport : public MsnTransport
{
public:
    static constexpr int kConnectTimeoutSeconds = 15;
    static constexpr size_t kMaxOutgoingBytes = 1024 * 1024;
    static constexpr int kSendStallSeconds = 30;

    explicit TCPTransport(TransportListener* owner);
    ~TCPTransport() override;

    // Thread: this transport's own. After Stop() it neither connects nor
    // reports anything: the owner asked for the end.
    bool Connect() override;
    // Thread: any.
    void Stop() override;
    // Thread: any.
    void StopWithin(int milliseconds) override;
    // Thread: any. Never waits for the network.
    void Send(const uint8_t* data, size_t length) override;

    // Other bounds of the outgoing queue (tests). Thread: owner, before
    // Start().
    void SetSendLimits(size_t maxOutgoingBytes, int stallMilliseconds);

protected:
    ExitCode Entry() override;

private:
    // Thread: this transport's own.
    void CloseSocket();
    // Opens a connection to one resolved address; -1 on failure.
    int ConnectTo(const void* address, unsigned addressLength, int family, Clock::time_point deadline);
    // One write attempt of the queue without waiting. m_mutex held.
    void FlushLocked();
    // Makes the transport thread's poll() return. Thread: any.
    void Wake();
    void DrainWake();

    // Counts Connect() calls, so the reader notices a redirect made from a
    // listener call. Thread: this transport's own.
    unsigned m_connectGeneration = 0;
    // eventfd the transport thread polls besides the socket.
    int m_wakeFd = -1;
    // errno of the last failed connection attempt (transport thread).
    int m_connectError = 0;

    // Guards the descriptor (as seen by Send) and the outgoing queue.
    std::mutex m_mutex;
    // The connected socket; -1 while there is none. Changed only by the
    // transport thread.
    int m_socket = -1;
    ByteBuffer m_outgoing;
    // Since when the queue has waited without a byte being taken.
    Clock::time_point m_lastProgress;
    // The queue overflowed or a write failed: the thread reports an error.
    bool m_sendFailed = false;
    size_t m_maxOutgoingBytes = kMaxOutgoingBytes;
    int m_stallMilliseconds = kSendStallSeconds * 1000;
};
