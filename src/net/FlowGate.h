#pragma once
// Back-pressure between a transport thread and the owner thread.
//
// A transport hands every packet to its connection, which copies what it
// needs and queues the work onto the owner thread. Without a bound, a peer
// that sends faster than the owner handles fills memory with queued work.
// The gate counts that work: for each packet the transport takes a ticket
// (Issue) weighing the packet's size on the wire; the connection keeps the
// ticket alive in whatever it queues for the packet (MsnTransport::
// GetPacketTicket), and the ticket gives its weight back when the last of
// those queued calls has run or been discarded. While the gate is shut, the
// transport reads no more from the network, so the kernel's buffers fill
// and TCP pushes back on the peer.
//
// The gate shuts when the queued bytes or packets reach their bound and
// opens again only once all of that work has been handled. Besides reading
// a busy stream in large steps rather than one packet at a time, this keeps
// the next hop bounded too: the toolkit runs one handler's queued calls
// until none is left before it turns to the next handler, so a queue that
// the transport refilled as it shrank would keep the owner from ever
// handling what those calls queued in turn (the events for the views), and
// that would pile up instead. A packet is always handed over whole, so the
// queued work can exceed the byte bound by one packet.
//
// Threads: any. Tickets may outlive the transport (the gate is shared).
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

class FlowGate;

// The weight of one packet's queued work; given back when destroyed.
class FlowTicket
{
public:
    FlowTicket(std::shared_ptr<FlowGate> gate, size_t bytes);
    ~FlowTicket();

    FlowTicket(const FlowTicket&) = delete;
    FlowTicket& operator=(const FlowTicket&) = delete;

    size_t GetBytes() const { return m_bytes; }

private:
    const std::shared_ptr<FlowGate> m_gate;
    const size_t m_bytes;
};

class FlowGate : public std::enable_shared_from_this<FlowGate>
{
public:
    // Default bounds of a connection's queued work.
    static constexpr size_t kDefaultMaxBytes = 1024 * 1024;
    static constexpr size_t kDefaultMaxPackets = 1000;

    FlowGate(size_t maxBytes, size_t maxPackets);

    FlowGate(const FlowGate&) = delete;
    FlowGate& operator=(const FlowGate&) = delete;

    // Counts `bytes` (and one packet) as queued until the ticket goes.
    // Thread: the transport's.
    std::shared_ptr<FlowTicket> Issue(size_t bytes);

    // False from reaching a bound until the queued work is all handled.
    bool IsOpen() const;

    // Called, under the gate's lock, each time the gate opens again; it
    // must be quick and must not call the gate (a transport wakes its
    // thread). Null to clear: once SetWaker(nullptr) returns, the old
    // waker is neither running nor called again. Thread: any.
    void SetWaker(std::function<void()> waker);

    size_t GetQueuedBytes() const;
    size_t GetQueuedPackets() const;
    // The most bytes ever queued at once (tests and measurements).
    size_t GetPeakBytes() const;
    size_t GetMaxBytes() const { return m_maxBytes; }
    size_t GetMaxPackets() const { return m_maxPackets; }

private:
    friend class FlowTicket;
    void Release(size_t bytes);

    const size_t m_maxBytes;
    const size_t m_maxPackets;
    mutable std::mutex m_mutex;
    size_t m_bytes = 0;
    size_t m_packets = 0;
    size_t m_peakBytes = 0;
    bool m_shut = false;
    std::function<void()> m_waker;
};
