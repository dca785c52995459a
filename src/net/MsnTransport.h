#pragma once
// The network path of one protocol connection: a joinable worker thread that
// opens the path to a server, cuts the incoming bytes into packets and hands
// them to its connection, and writes the bytes the connection gives it.
//
// Every call on the listener (the connection that owns the transport) is
// made on this transport's own thread.
//
// Lifetime: the connection creates the transport, sets server type, host and
// port, calls Start(); to get rid of it, it calls Stop() then Join() from
// another thread, then deletes it. The thread never touches the connection
// after Entry() has returned.
//
// Back-pressure: every packet is handed over with a ticket of the
// transport's FlowGate (see FlowGate.h); the connection keeps the ticket in
// the work it queues for the owner thread (GetPacketTicket). While too much
// work waits there, the transport reads nothing more from its peer.
//
// Sending never blocks the caller: Send() queues, the transport thread
// writes. A peer that does not take what is queued ends the connection
// (OnTransportError), see the derived classes for the bounds.
#include "net/FlowGate.h"

#include <wx/string.h>
#include <wx/thread.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

class MsnPacket;

// What a transport reports to the connection that owns it. Every call is
// made on the transport's own thread.
class TransportListener
{
public:
    virtual ~TransportListener() = default;

    virtual void OnTransportConnected() = 0;
    virtual void OnTransportConnectFailed() = 0;
    // The owner stopped the transport while it was reading.
    virtual void OnTransportClosed() = 0;
    // Read error, peer closed, bad input, or the gateway's polls failing.
    virtual void OnTransportError() = 0;
    // The packet is destroyed after the call returns; keep copies or move
    // the packet's contents out.
    virtual void OnPacket(MsnPacket& packet) = 0;
};

class MsnTransport : public wxThread
{
public:
    // The owner is the listener; it must outlive the thread (it joins it).
    explicit MsnTransport(TransportListener* owner);
    ~MsnTransport() override;

    MsnTransport(const MsnTransport&) = delete;
    MsnTransport& operator=(const MsnTransport&) = delete;

    // Thread: owner, before Start().
    void SetServerType(const wxString& type) { m_serverType = type; }

    // Thread: the owner before Start(), or this transport's own thread
    // (the notification connection follows an "XFR NS" redirect by calling
    // SetHostPort() and then Connect() from inside OnPacket).
    void SetHostPort(const wxString& newHost, int newPort);
    // Thread: this transport's own (or the owner before Start()).
    wxString GetHost() const { return m_host; }
    int GetPort() const { return m_port; }
    wxString GetServerType() const { return m_serverType; }

    // Creates and runs the thread. On failure shows the warning
    // "A connection thread could not be started." and returns false; no listener event follows.
    // Thread: owner.
    bool Start();

    // Waits until the thread body has ended. Safe when Start() failed or was
    // never called. Never call it on this transport's own thread.
    // Thread: any other than this transport's.
    void Join();

    // (Re)opens the path to host:port and reports OnTransportConnected or
    // OnTransportConnectFailed. Returns whether it connected.
    // Thread: this transport's own.
    virtual bool Connect() = 0;

    // Asks the thread to end; makes a blocked read or request return soon.
    // Never waits. Thread: any.
    virtual void Stop();

    // Lets the thread run on for at most `milliseconds` more (what is
    // queued is still written, what arrives still read), then end as after
    // Stop(). The peer closing or failing first ends it as usual. This is
    // how a connection waits for the server to close after its goodbye
    // without making its owner wait. Never waits. Thread: any.
    virtual void StopWithin(int milliseconds);

    // True once Stop() was called or the time StopWithin() gave has run
    // out; the latter then counts as a stop from here on (IsStopRequested,
    // the stop flag). Thread: this transport's own (also from the helpers
    // it runs, such as a request's progress callback).
    bool StopIfDue();

    // Queues bytes for the transport thread to write; never waits for the
    // network. Writes from several threads never interleave. Errors are
    // not reported here: the transport thread reports a broken path (a
    // full outgoing queue or a peer that takes nothing for too long ends
    // the connection with OnTransportError). Thread: any.
    virtual void Send(const uint8_t* data, size_t length) = 0;

    // The gate counting the work queued for the owner thread. Thread: any.
    const std::shared_ptr<FlowGate>& GetFlowGate() const { return m_flowGate; }
    // Replaces the gate's bounds (tests). Thread: owner, before Start().
    void SetFlowLimits(size_t maxBytes, size_t maxPackets);

    // The ticket of the packet being handed to the listener: valid during
    // OnPacket, null otherwise. A connection keeps a copy in each call it
    // queues for that packet, so the packet's weight counts until the last
    // of them has run. Thread: this transport's own (inside OnPacket).
    const std::shared_ptr<FlowTicket>& GetPacketTicket() const { return m_packetTicket; }

    // True once the thread body has ended (or when it never started).
    // Thread: any.
    bool HasEnded() const { return !m_running.load(); }

    // True after a successful connect until Stop(); a read error does not
    // clear it. Thread: any.
    bool IsConnected() const { return m_connected.load() && !m_stopRequested.load(); }
    bool IsStopRequested() const { return m_stopRequested.load(); }

    // Why the last Connect() failed, in the system's words ("Connection
    // refused", "Name or service not known", "HTTP 503" ...); empty when it
    // did not fail or nothing better is known. Thread: this transport's own
    // (the listener reads it inside OnTransportConnectFailed).
    wxString GetFailureReason() const { return m_failureReason; }

protected:
    // Thread body. Thread: this transport's own.
    ExitCode Entry() override = 0;
    void OnExit() override;

    // Hands one packet to the listener with a ticket weighing `wireBytes`.
    // Thread: this transport's own.
    void DeliverPacket(MsnPacket& packet, size_t wireBytes);

    using Clock = std::chrono::steady_clock;
    // When the time StopWithin() gave runs out; Clock::time_point::max()
    // while none was given. Thread: any.
    Clock::time_point GetStopDeadline() const
    {
        return Clock::time_point(Clock::duration(m_stopDeadline.load()));
    }

    // Thread: this transport's own. The owner pointer is stable for the
    // transport's life, so a listener call never races with the owner's
    // destruction (the owner joins first).
    TransportListener* GetOwner() const { return m_owner; }

    wxString m_serverType;
    wxString m_failureReason;
    wxString m_host;
    int m_port = 1863;
    TransportListener* const m_owner;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_stopRequested{false};

private:
    // GetStopDeadline() as a count of the clock's ticks.
    std::atomic<Clock::rep> m_stopDeadline{Clock::time_point::max().time_since_epoch().count()};
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_running{false};
    std::shared_ptr<FlowGate> m_flowGate;
    std::shared_ptr<FlowTicket> m_packetTicket;
};
