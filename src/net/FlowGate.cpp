/*
 * Counts queued packet work under one mutex: Issue adds a packet and may shut the gate, each
 * ticket's destructor gives its bytes back through Release, and the gate reopens (calling the
 * waker) only when the packet count reaches zero.
 */
#include "net/FlowGate.h"

#include <algorithm>

FlowTicket::FlowTicket(std::shared_ptr<FlowGate> gate, size_t bytes)
    : m_gate(std::move(gate)), m_bytes(bytes)
{
}

FlowTicket::~FlowTicket()
{
    m_gate->Release(m_bytes);
}

FlowGate::FlowGate(size_t maxBytes, size_t maxPackets)
    : m_maxBytes(std::max<size_t>(maxBytes, 1)), m_maxPackets(std::max<size_t>(maxPackets, 1))
{
}

std::shared_ptr<FlowTicket> FlowGate::Issue(size_t bytes)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bytes += bytes;
        ++m_packets;
        m_peakBytes = std::max(m_peakBytes, m_bytes);
        // Checked after adding, so the packet that crosses a bound is still counted whole: 1000
        // KiB queued plus 100 KiB shuts at 1100 KiB.
        if (m_bytes >= m_maxBytes || m_packets >= m_maxPackets)
            m_shut = true;
    }
    return std::make_shared<FlowTicket>(shared_from_this(), bytes);
}

void FlowGate::Release(size_t bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bytes -= std::min(bytes, m_bytes);
    if (m_packets > 0)
        --m_packets;
    if (m_shut && m_packets == 0) {
        m_shut = false;
        if (m_waker)
            m_waker();
    }
}

bool FlowGate::IsOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_shut;
}

void FlowGate::SetWaker(std::function<void()> waker)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waker = std::move(waker);
}

size_t FlowGate::GetQueuedBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytes;
}

size_t FlowGate::GetQueuedPackets() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_packets;
}

size_t FlowGate::GetPeakBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_peakBytes;
}
