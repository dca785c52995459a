#pragma once
// The connection to the notification server of one account.
//
// Threads: the handshake (VER, CVR, USR, the Passport request), the
// challenge answer (CHL -> QRY) and the redirect (XFR NS) are handled on the
// transport thread, because they touch nothing but this connection. Every
// other notification is copied out of its packet and reported to the
// NotificationHandler on its owner thread (see NotificationHandler.h), and
// only while this connection is still the handler's current one.
//
// The handler's owner owns this connection and stops and joins its
// transport before deleting it (or the handler), so no report is queued to
// a handler that is gone. A connection that is signing off
// (BeginSignOff) reports nothing more; it may outlive its handler's
// interest, but is still joined before the handler goes.
#include <atomic>
#include <functional>

#include <wx/string.h>

#include "protocol/MsnConnection.h"

#include "protocol/NotificationHandler.h"

class MsnPacket;

class ServerConnection : public MsnConnection
{
public:
    // Redirects (XFR NS) followed per connection; more are ignored, so a
    // server that keeps redirecting cannot keep the client busy for ever.
    static constexpr int kMaxRedirects = 8;

    // `generation`: the handler's connection generation at creation.
    ServerConnection(NotificationHandler* handler, unsigned generation);
    ~ServerConnection() override;

    // Client product id and key for the challenge answer ("productId",
    // "productKey"). Owner thread, before StartTransport.
    void SetProduct(const wxString& productId, const wxString& productKey);

    // The challenge answer: lowercase hex MD5 of challenge + product key.
    static wxString ComputeChallengeAnswer(const wxString& challenge, const wxString& productKey);

    // Listener calls; transport thread (tests and the fuzzer call OnPacket
    // directly without a transport: replies then go nowhere).
    void OnTransportConnected() override;
    void OnTransportConnectFailed() override;
    void OnTransportClosed() override;
    void OnTransportError() override;
    void OnPacket(MsnPacket& packet) override;

private:
    using Handler = void (ServerConnection::*)(MsnPacket&);
    static const Handler* FindHandler(const wxString& code);

    // Queues `call` onto the handler's thread, dropped there if the
    // handler has moved on to another connection.
    void Deliver(std::function<void(NotificationHandler&)> call);

    void HandleVER(MsnPacket& packet);
    void HandleCVR(MsnPacket& packet);
    void HandleUSR(MsnPacket& packet);
    void HandleXFR(MsnPacket& packet);
    void HandleCHL(MsnPacket& packet);
    void HandleMSG(MsnPacket& packet);
    void HandlePRP(MsnPacket& packet);
    void HandleSYN(MsnPacket& packet);
    void HandleLSG(MsnPacket& packet);
    void HandleLST(MsnPacket& packet);
    template <typename Command> void HandlePresence(MsnPacket& packet);
    void HandleFLN(MsnPacket& packet);
    void HandleCHG(MsnPacket& packet);
    void HandleADC(MsnPacket& packet);
    void HandleREM(MsnPacket& packet);
    void HandleADG(MsnPacket& packet);
    void HandleRMG(MsnPacket& packet);
    void HandleREG(MsnPacket& packet);
    void HandleRNG(MsnPacket& packet);
    void HandleOUT(MsnPacket& packet);

    NotificationHandler* const m_handler;
    const unsigned m_generation;
    wxString m_productId;
    wxString m_productKey;
    // Transport thread only.
    int m_redirects = 0;
};
