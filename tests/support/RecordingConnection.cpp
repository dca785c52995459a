/*
 * Records each transport callback as a short text in a mutex-guarded list, because callbacks and
 * the test's reads can come from different threads. The Wait methods pump the owner thread's queue
 * through PumpUntil until the event or the count appears.
 */
#include "support/RecordingConnection.h"

#include "commands/MsnCommand.h"
#include "commands/MsnPacket.h"

#include "support/EventPump.h"

#include <algorithm>

namespace testsupport {

RecordingConnection::RecordingConnection(const wxString& serverType)
{
    SetServerType(serverType);
}

RecordingConnection::~RecordingConnection()
{
    StopTransport();
}

void RecordingConnection::Record(const std::string& event)
{
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back(event);
}

void RecordingConnection::OnTransportConnected()
{
    // The event is recorded before the hook runs, so a hook that reads Events already sees
    // "connected"; OnPacket keeps the same order.
    Record("connected");
    if (onConnected)
        onConnected(*this);
}

void RecordingConnection::OnTransportConnectFailed()
{
    Record("connect-failed");
}

void RecordingConnection::OnTransportClosed()
{
    Record("closed");
}

void RecordingConnection::OnTransportError()
{
    Record("error");
}

void RecordingConnection::OnPacket(MsnPacket& packet)
{
    std::string text = "packet " + std::string(packet.GetCommand()->ToLine().utf8_str());
    const ByteBuffer& payload = packet.GetPayload();
    if (!payload.IsEmpty())
        text += " |" + payload.ToStdString() + "|";
    Record(text);
    if (onPacket)
        onPacket(*this, packet);
}

std::vector<std::string> RecordingConnection::Events() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return events;
}

size_t RecordingConnection::EventCount() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return events.size();
}

bool RecordingConnection::HasEvent(const std::string& event) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return std::find(events.begin(), events.end(), event) != events.end();
}

bool RecordingConnection::WaitForEvent(const std::string& event, int timeoutMs) const
{
    return PumpUntil([&] { return HasEvent(event); }, timeoutMs);
}

bool RecordingConnection::WaitForEventCount(size_t count, int timeoutMs) const
{
    // Counts events of every kind, so a count of 3 is met by any three events, not three of one
    // kind.
    return PumpUntil([&] { return EventCount() >= count; }, timeoutMs);
}

} // namespace testsupport
