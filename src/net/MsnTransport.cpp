/*
 * Base-class bookkeeping shared by derived transports: thread start and join, packet hand-over
 * with a flow ticket, and stop requests. Start sets the running flag and OnExit clears it when the
 * thread body ends. Stop and StopWithin only store atomics; StopIfDue, polled on the transport's
 * thread, turns an expired deadline into the stop flag.
 */
#include "net/MsnTransport.h"

#include "util/Warnings.h"
#include "util/ToolkitThreads.h"

#include <wx/intl.h>

MsnTransport::MsnTransport(TransportListener* ownerConnection)
    : wxThread(wxTHREAD_JOINABLE)
    , m_owner(ownerConnection)
    , m_flowGate(std::make_shared<FlowGate>(FlowGate::kDefaultMaxBytes, FlowGate::kDefaultMaxPackets))
{
}

void MsnTransport::SetFlowLimits(size_t maxBytes, size_t maxPackets)
{
    m_flowGate = std::make_shared<FlowGate>(maxBytes, maxPackets);
}

void MsnTransport::DeliverPacket(MsnPacket& packet, size_t wireBytes)
{
    // Issued before OnPacket so GetPacketTicket is valid for the whole call.
    m_packetTicket = m_flowGate->Issue(wireBytes);
    GetOwner()->OnPacket(packet);
    // Work the listener queued keeps its own copies of the ticket.
    m_packetTicket.reset();
}

void MsnTransport::OnExit()
{
    m_running = false;
}

MsnTransport::~MsnTransport() = default;

void MsnTransport::SetHostPort(const wxString& newHost, int newPort)
{
    m_host = newHost;
    m_port = newPort;
}

bool MsnTransport::Start()
{
    PrepareToolkitForThreads();
    // Set before Run, so OnExit's clearing is always the last write, even for a thread that ends
    // at once.
    m_running = true;
    if (Create() != wxTHREAD_NO_ERROR || Run() != wxTHREAD_NO_ERROR) {
        m_running = false;
        ReportWarning(_("A connection thread could not be started."));
        return false;
    }
    m_started = true;
    return true;
}

void MsnTransport::Join()
{
    // The exchange makes Wait run at most once; after a failed Start the flag is false and nothing
    // waits.
    if (m_started.exchange(false))
        Wait();
}

void MsnTransport::Stop()
{
    m_stopRequested = true;
}

void MsnTransport::StopWithin(int milliseconds)
{
    // A negative delay is clamped to zero: the stop is due at the next check.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds);
    // An earlier deadline stays.
    Clock::rep ticks = deadline.time_since_epoch().count();
    Clock::rep current = m_stopDeadline.load();
    // The loop only ever lowers the stored deadline. With 5 s already stored, a new 10 s leaves it
    // unchanged; on a lost race, current is reloaded and compared again.
    while (ticks < current && !m_stopDeadline.compare_exchange_weak(current, ticks)) {
    }
}

bool MsnTransport::StopIfDue()
{
    // Once set, the flag stays, so later calls skip the clock.
    if (!m_stopRequested && Clock::now() >= GetStopDeadline())
        m_stopRequested = true;
    return m_stopRequested;
}
