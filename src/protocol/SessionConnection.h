#pragma once
// The connection to one switchboard for one conversation.
//
// Created and started by MsnSession::StartSwitchboard on the owner thread,
// in calling mode (after a grant of the user's own "XFR SB") or answering
// mode (after "RNG"). Its transport thread logs in (USR or ANS), parses
// what the switchboard reports and hands every result to its
// SwitchboardHandler on the owner thread, tagged with the generation number
// the session gave it; results of a connection the session has replaced are
// dropped. The connection never touches the session's data itself.
//
// SendMessage and Invite are called on the owner thread; the transport
// serialises writes, so they never interleave with the transport thread's
// own USR/ANS.
//
// The session owns the connection and stops (joins) its transport before
// deleting it, so no call is queued to a handler that is gone. When the
// conversation closes, the connection signs off (BeginSignOff) and is
// handed to the session list, which joins it once it has ended; from then
// on it queues nothing, so the session may go first.

#include <wx/string.h>

#include "protocol/MsnConnection.h"

class MsnMessage;
class SwitchboardHandler;

class SessionConnection : public MsnConnection
{
public:
    SessionConnection(SwitchboardHandler* handler, unsigned generation, bool answering);
    ~SessionConnection() override;

    bool IsAnswering() const { return m_answering; }
    unsigned GetGeneration() const { return m_generation; }

    // Filled before StartTransport.
    void SetCookie(const wxString& cookie) { m_cookie = cookie; }
    void SetSessionId(const wxString& sessionId) { m_sessionId = sessionId; }
    const wxString& GetCookie() const { return m_cookie; }
    const wxString& GetSessionId() const { return m_sessionId; }

    // Writes one MSG (command line and payload in one Send) and returns its
    // transaction id, which a later ACK or NAK names. The id is drawn before
    // any byte is sent. Owner thread.
    int SendMessage(const MsnMessage& message);
    // "CAL trid address". Owner thread.
    void Invite(const wxString& address);

protected:
    // Transport thread.
    void OnTransportConnected() override;
    void OnTransportConnectFailed() override;
    void OnTransportClosed() override;
    void OnTransportError() override;
    void OnPacket(MsnPacket& packet) override;

private:
    void HandleMessage(const MsnPacket& packet);
    // Queues `call` on the handler's owner thread; it runs only if this
    // connection is still the handler's current one.
    template <typename Call> void Deliver(Call call);

    SwitchboardHandler* const m_handler;
    const unsigned m_generation;
    const bool m_answering;
    wxString m_sessionId;
    wxString m_cookie;
};
