#pragma once
// SwitchboardHandler backed by a conversation: the reports of its
// switchboard connection become calls of the session's callbacks. The
// session owns it. Owner thread only, like the session.
#include "protocol/SwitchboardHandler.h"

class MsnSession;

class SessionSwitchboard : public SwitchboardHandler
{
public:
    explicit SessionSwitchboard(MsnSession& session) : m_session(session) {}

    wxEvtHandler& GetOwnerThread() override;
    // The connection is the session's current one and the session is not
    // detached.
    bool IsCurrentConnection(unsigned generation) const override;

    void OnSwitchboardLoggedIn() override;
    void OnParticipantJoined(const wxString& address) override;
    void OnRosterEntry(const wxString& address) override;
    void OnParticipantLeft(const wxString& address) override;
    void OnInstantMessage(const InstantMessage& message) override;
    void OnControlMessage(const ControlMessage& message) override;
    void OnP2PMessage(const MsnMessage& message) override;
    void OnAck(int transactionId) override;
    void OnNak(int transactionId) override;
    void OnConnectionLost() override;
    void OnConnectFailed() override;

private:
    MsnSession& m_session;
};
