#pragma once
// An MsnConnection that writes down every listener call, for transport and
// connection tests. Events are kept as short texts, in arrival order:
//   "connected", "connect-failed", "closed", "error",
//   "packet <command line>" and, for a packet with payload bytes,
//   "packet <command line> |<payload>|".
// Optional hooks run on the transport thread inside the listener call.
#include "protocol/MsnConnection.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

class RecordingConnection : public MsnConnection
{
public:
    explicit RecordingConnection(const wxString& serverType = "NS");
    ~RecordingConnection() override;

    void OnTransportConnected() override;
    void OnTransportConnectFailed() override;
    void OnTransportClosed() override;
    void OnTransportError() override;
    void OnPacket(MsnPacket& packet) override;

    // Set before StartTransport.
    std::function<void(RecordingConnection&)> onConnected;
    std::function<void(RecordingConnection&, MsnPacket&)> onPacket;

    std::vector<std::string> Events() const;
    size_t EventCount() const;
    bool HasEvent(const std::string& event) const;
    // Pumps the owner thread's queue until `event` was recorded.
    bool WaitForEvent(const std::string& event, int timeoutMs = 10000) const;
    bool WaitForEventCount(size_t count, int timeoutMs = 10000) const;

private:
    void Record(const std::string& event);

    mutable std::mutex mutex;
    std::vector<std::string> events;
};

} // namespace testsupport
