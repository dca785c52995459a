#pragma once
// What a switchboard connection reports to the conversation it carries.
// MsnSession provides it in the program; tests provide their own.
//
// Threads: the connection parses on its transport thread and queues each
// report onto the handler's owner thread (GetOwnerThread()); there it is
// made only while IsCurrentConnection() holds for the connection's
// generation, so a replaced connection's reports are dropped. Every On*
// call therefore runs on the owner thread.
//
// Lifetime: the handler and its owner-thread queue outlive the connection
// (the conversation stops and joins the connection's transport first).
#include <wx/event.h>
#include <wx/string.h>

class ControlMessage;
class InstantMessage;
class MsnMessage;

class SwitchboardHandler
{
public:
    virtual ~SwitchboardHandler() = default;

    virtual wxEvtHandler& GetOwnerThread() = 0;
    // Owner thread.
    virtual bool IsCurrentConnection(unsigned generation) const = 0;

    // The USR reply of a calling connection: time to call everyone.
    virtual void OnSwitchboardLoggedIn() = 0;
    virtual void OnParticipantJoined(const wxString& address) = 0;
    // IRO: one participant already there; an empty address (the ANS
    // reply) ends the roster.
    virtual void OnRosterEntry(const wxString& address) = 0;
    virtual void OnParticipantLeft(const wxString& address) = 0;
    // Messages carry their sender and the connection's generation as tag.
    virtual void OnInstantMessage(const InstantMessage& message) = 0;
    virtual void OnControlMessage(const ControlMessage& message) = 0;
    // A datacast nudge from `sender`.
    virtual void OnNudge(const wxString& sender) = 0;
    virtual void OnP2PMessage(const MsnMessage& message) = 0;
    virtual void OnAck(int transactionId) = 0;
    virtual void OnNak(int transactionId) = 0;
    // The switchboard closed or broke.
    virtual void OnConnectionLost() = 0;
    // A calling connection could not connect.
    virtual void OnConnectFailed() = 0;
};
