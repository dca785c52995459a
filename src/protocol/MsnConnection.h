#pragma once
// Common base of the notification connection (ServerConnection) and the
// switchboard connections (SessionConnection): where to reach the server,
// the transport that carries the traffic (TCP or HTTP gateway), sending, and
// the five listener calls the transport makes.
//
// Threads:
// - Fields are set on the owner thread before StartTransport(); afterwards
//   the transport thread reads them. Setters are not for later use, except
//   SetHostPort() from the transport thread while following a redirect.
// - The listener virtuals run on the transport thread.
// - SendCommand*/SendBytes may be called from any thread.
// - StopTransport() and the destructor run on any thread except this
//   connection's own transport thread.
//
// Derived classes must call StopTransport() in their own destructor: once
// the derived part is gone, the transport thread must no longer be able to
// call the listener virtuals.
#include "net/MsnTransport.h"
#include "net/PassportLogin.h"

#include <wx/string.h>

#include <atomic>
#include <mutex>
#include <cstddef>
#include <cstdint>
#include <memory>

class MsnCommand;

class MsnConnection : public TransportListener
{
public:
    MsnConnection();
    virtual ~MsnConnection();

    MsnConnection(const MsnConnection&) = delete;
    MsnConnection& operator=(const MsnConnection&) = delete;

    // The TransportListener calls are made by the transport on its own
    // thread; derived classes implement them.

    // --- Set-up (owner thread, before StartTransport) ---
    void SetAccount(const wxString& value) { m_account = value; }
    void SetPassword(const wxString& value) { m_password = value; }
    // 0 direct TCP, 1 HTTP gateway, 2 gateway through an HTTP proxy;
    // anything below 0 counts as 0.
    void SetConnectionType(int type) { m_connectionType = type < 0 ? 0 : type; }
    // The server (notification or switchboard). Through the gateway it is
    // the server the gateway session is opened for. A port of 0 or less
    // picks the default: 1863 for TCP, 80 for the gateway.
    // Thread: owner before StartTransport. For a running transport the
    // notification connection follows a redirect on the transport thread:
    // SetHostPort(h, p); GetTransport()->SetHostPort(h, p);
    // GetTransport()->Connect().
    void SetHostPort(const wxString& newHost, int newPort) { m_host = newHost; m_port = newPort; }
    void SetProxy(const wxString& proxyHostValue, int proxyPortValue,
                  const wxString& proxyUserValue, const wxString& proxyPasswordValue);
    // The HTTP gateway (connection types 1 and 2). A port of 0 or less
    // means 80. When not set, StartTransport takes "gatewayServer" from the
    // current GlobalSettings, or, without settings, the server address.
    void SetGateway(const wxString& newHost, int newPort) { m_gatewayHost = newHost; m_gatewayPort = newPort; }
    // Passport login server URL and extra CA bundle ("passportUrl",
    // "passportCaFile"); only the notification connection needs them. When
    // not set, StartTransport of an "NS" connection takes them from the
    // current GlobalSettings.
    void SetPassportServer(const wxString& url, const wxString& caFile);

    const wxString& GetAccount() const { return m_account; }
    const wxString& GetPassword() const { return m_password; }
    int GetConnectionType() const { return m_connectionType; }
    const wxString& GetHost() const { return m_host; }
    int GetPort() const { return m_port; }
    const wxString& GetServerType() const { return m_serverType; }
    const wxString& GetProxyHost() const { return m_proxyHost; }
    int GetProxyPort() const { return m_proxyPort; }
    const wxString& GetProxyUser() const { return m_proxyUser; }
    const wxString& GetProxyPassword() const { return m_proxyPassword; }
    const wxString& GetGatewayHost() const { return m_gatewayHost; }
    int GetGatewayPort() const { return m_gatewayPort; }
    const wxString& GetPassportUrl() const { return m_passportUrl; }
    const wxString& GetPassportCaFile() const { return m_passportCaFile; }

    // --- Operation ---

    // Creates the transport (HTTP gateway when connectionType != 0, TCP
    // otherwise), copies server type, host and port into it and starts its
    // thread. The outcome arrives later as OnTransportConnected or
    // OnTransportConnectFailed. Returns false when a transport already runs
    // or the thread could not be started (the transport is then dropped;
    // no listener event follows). Thread: owner.
    bool StartTransport();

    // Stops the transport, waits for its thread to end and deletes it.
    // Thread: any except this connection's transport thread.
    void StopTransport();

    // Signs off without waiting: sends "OUT" when connected and lets the
    // transport thread run on until the server ends the connection (it
    // does so on "OUT"; through the gateway the "OUT" request closes the
    // gateway session) or `timeoutMilliseconds` pass, whichever comes
    // first; then the thread closes the connection and ends by itself.
    // Without a connection the transport is just stopped. From here on the
    // handler hears nothing more from this connection (so its owner may let
    // it go while the thread still runs), received packets are ignored,
    // and the end is not reported. The owner keeps the connection until
    // HasEnded(), or calls WaitUntilEnded(), before deleting it (deleting
    // it earlier cuts the wait short). Thread: owner.
    void BeginSignOff(int timeoutMilliseconds = kSignOffMilliseconds);
    // How long signing off may wait for the server.
    static constexpr int kSignOffMilliseconds = 2000;
    // True once BeginSignOff was called. Thread: any.
    bool IsSigningOff() const { return m_signingOff.load(); }
    // True when no transport thread runs (none was started, or it has
    // ended). Thread: the owner.
    bool HasEnded() const { return !IsTransportRunning(); }
    // Waits until the transport thread ends by itself (after BeginSignOff:
    // within its time), then drops the transport as StopTransport does.
    // Thread: as StopTransport.
    void WaitUntilEnded();

    // True while the transport is connected and not stopped; false with no
    // transport. Thread: the owner, or the transport thread.
    bool IsConnected() const;
    // True while a transport exists whose thread has not ended (connecting,
    // connected, or still reading). Thread: the owner.
    bool IsTransportRunning() const;

    // The flow ticket of the packet being handled (see MsnTransport and
    // FlowGate.h); null outside OnPacket or without a transport. Work queued
    // for the owner thread keeps a copy, so the packet counts against the
    // transport's bound until that work has run. Thread: the transport
    // thread, inside OnPacket.
    std::shared_ptr<FlowTicket> HoldPacketWork() const;

    // Null before StartTransport and after StopTransport. Thread: the owner,
    // or the transport thread itself (it is stable while that thread runs).
    MsnTransport* GetTransport() const { return m_transport.get(); }

    // Serialises the command and writes it in one piece. Does nothing when
    // there is no transport. Thread: the owner, or the transport thread
    // (the transport pointer changes only on the owner thread, and only
    // after the transport thread has been joined).
    void SendCommand(const MsnCommand& command);
    // The command line followed directly by the payload, in one write. The
    // text overload carries one byte per character (ISO 8859-1), as the
    // challenge answer needs. Thread: as SendCommand.
    void SendCommandWithPayload(const MsnCommand& command, const wxString& payload);
    void SendCommandWithPayload(const MsnCommand& command, const uint8_t* payload, size_t length);
    // Raw bytes (already framed). Thread: as SendCommand.
    void SendBytes(const uint8_t* data, size_t length);

    // Seconds since the epoch of the last send (construction time before
    // any). Read by the keep-alive. Thread: any.
    int64_t GetLastSendTime() const { return m_lastSendTime.load(); }

    // Runs the Passport request with this connection's account, password,
    // login server and (type 2) proxy; StopTransport and BeginSignOff cut
    // it short (after "OUT" a ticket is of no use). Thread: the transport
    // thread.
    PassportResult RunPassportLogin(const wxString& challenge) const;

    // The options RunPassportLogin uses (without the stop flag). Thread: any
    // after set-up.
    PassportOptions MakePassportOptions() const;

protected:
    // "NS" or "SB", set by the derived constructor.
    void SetServerType(const wxString& type) { m_serverType = type; }

    // Runs `queue`, which queues a report for the handler on its owner
    // thread, unless signing off has begun. Once BeginSignOff has
    // returned, no report is being queued or will be, so the handler may
    // go. Every report of a derived connection goes through here.
    // Thread: the transport thread (tests: the thread feeding packets).
    template <typename Queue> void QueueReport(Queue&& queue)
    {
        std::lock_guard<std::mutex> lock(m_reportMutex);
        if (!m_signingOff.load())
            queue();
    }

private:
    void TouchLastSendTime();
    // The proxy for type 2; disabled otherwise.
    HttpProxy MakeProxy() const;

    std::unique_ptr<MsnTransport> m_transport;
    // Set under m_reportMutex, which QueueReport holds while it queues.
    std::atomic<bool> m_signingOff{false};
    std::mutex m_reportMutex;
    // Abandons a running Passport request: set by StopTransport and
    // BeginSignOff.
    std::atomic<bool> m_stopLogin{false};
    std::atomic<int64_t> m_lastSendTime;
    wxString m_serverType;
    wxString m_account;
    wxString m_password;
    int m_connectionType = 0;
    wxString m_host;
    int m_port = 0;
    wxString m_proxyHost;
    int m_proxyPort = 0;
    wxString m_proxyUser;
    wxString m_proxyPassword;
    wxString m_gatewayHost;
    int m_gatewayPort = 0;
    wxString m_passportUrl;
    wxString m_passportCaFile;
    bool m_passportServerSet = false;
};
