#pragma once
// Prints what the engine reports, one JSON object per line on standard
// output ("event" first), flushed at once. It is the engine's event sink;
// modules bind more event types to it (see CliCommands.h) and print with
// Print().
//
// Thread: main thread only.
#include <functional>
#include <memory>

#include <wx/event.h>

#include "cli/JsonWriter.h"
#include "engine/MsnMessenger.h"

class MsnContact;
class MsnGroup;

class CliEventPrinter : public wxEvtHandler
{
public:
    // Binds the engine's own events (sign-in, list, presence, contacts,
    // groups).
    explicit CliEventPrinter(MsnMessenger& messenger);

    MsnMessenger& GetMessenger() { return m_messenger; }

    // Called after a "state" line is printed for states the client must act
    // on (2 signed in, 4, 5, 6).
    void SetStateListener(std::function<void(MsnMessenger::State state)> listener) { m_stateListener = std::move(listener); }

    // {"event": name, ...fields}. The name goes first.
    static JsonObject Event(const char* name);
    void Print(const JsonObject& object);
    void PrintError(const wxString& message);
    // {"event":"state", state, text}; a failure adds "failure" (its kind:
    // "wrong_password", "server_unreachable" ...) and, when known, "where"
    // (HOST:PORT, or the address in use) and "reason" (the system's words).
    void PrintState(MsnMessenger::State state, const SignInFailureInfo* failure = nullptr);
    static const char* FailureName(SignInFailure kind);
    // {"event":"contact_list", groups, contacts}.
    void PrintContactList();

    // address, name, nickname, id, lists, groups, status.
    static JsonObject DescribeContact(const MsnContact& contact);

private:
    void PrintContactChange(const char* change, const std::shared_ptr<MsnContact>& contact,
                            const wxString* group = nullptr);
    void PrintGroupChange(const char* change, const wxString& id, const std::shared_ptr<MsnGroup>& group);

    MsnMessenger& m_messenger;
    std::function<void(MsnMessenger::State)> m_stateListener;
};
