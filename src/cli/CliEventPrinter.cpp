/*
 * Turns engine events into one JSON object per line on standard output, and prints contact lists,
 * errors and states on request. The constructor binds one handler per account-level event. Each
 * handler builds its line from Event, adds fields and hands it to Print, which writes and flushes
 * at once. For sign-in and connection failures, the registered state listener is called after the
 * line is printed.
 */
#include "cli/CliEventPrinter.h"

#include <cstdio>

#include "engine/MsnContact.h"
#include "engine/MsnContactList.h"
#include "engine/MsnEvent.h"
#include "engine/MsnGroup.h"
#include "engine/MsnMessenger.h"

CliEventPrinter::CliEventPrinter(MsnMessenger& messenger) : m_messenger(messenger)
{
    // The state line comes first, then the signed_in line. The name is empty when the event
    // carries no contact.
    Bind(EVT_MSN_SIGNED_IN, [this](MsnEvent& event) {
        PrintState(MsnMessenger::State::SignedIn);
        JsonObject line = Event("signed_in");
        line.Add("account", m_messenger.GetAccount());
        line.Add("name", event.GetContact() ? event.GetContact()->GetName() : wxString());
        Print(line);
        if (m_stateListener)
            m_stateListener(MsnMessenger::State::SignedIn);
    });
    auto failure = [this](MsnMessenger::State state) {
        return [this, state](MsnEvent& event) {
            // The server ended the session: said before the state it leaves.
            const SignInFailure kind = event.GetFailure().kind;
            // Only these two kinds get a signed_out line, with reason "elsewhere" or "server".
            // Every other failure kind appears only in the state line's failure fields.
            if (kind == SignInFailure::SignedInElsewhere || kind == SignInFailure::ServerGoingDown)
                Print(Event("signed_out").Add("reason", kind == SignInFailure::SignedInElsewhere ? "elsewhere" : "server"));
            PrintState(state, &event.GetFailure());
            if (m_stateListener)
                m_stateListener(state);
        };
    };
    Bind(EVT_MSN_CONNECT_FAILED, failure(MsnMessenger::State::ConnectFailed));
    Bind(EVT_MSN_CONNECTION_BROKEN, failure(MsnMessenger::State::ConnectionBroken));
    Bind(EVT_MSN_LOGIN_FAILED, failure(MsnMessenger::State::LoginFailed));

    Bind(EVT_MSN_RECONNECTING, [this](MsnEvent& event) {
        // The delay comes from the event's integer, in seconds.
        Print(Event("reconnecting").Add("seconds", event.GetInt()));
    });

    Bind(EVT_MSN_CONTACT_LIST_READY, [this](MsnEvent&) { PrintContactList(); });
    Bind(EVT_MSN_OWN_STATUS_CHANGED, [this](MsnEvent& event) {
        Print(Event("own_status").Add("status", event.GetString()));
    });
    Bind(EVT_MSN_OWN_NAME_CHANGED, [this](MsnEvent& event) {
        Print(Event("own_name").Add("name", event.GetString()));
    });

    // `change` is captured as a bare pointer, so it must outlive the binding, as the string
    // literals passed below do.
    auto contactChange = [this](const char* change) {
        return [this, change](MsnEvent& event) { PrintContactChange(change, event.GetContact()); };
    };
    Bind(EVT_MSN_CONTACT_ADDED, contactChange("added"));
    Bind(EVT_MSN_CONTACT_REMOVED, contactChange("removed"));
    Bind(EVT_MSN_CONTACT_BLOCKED, contactChange("blocked"));
    Bind(EVT_MSN_CONTACT_UNBLOCKED, contactChange("unblocked"));
    Bind(EVT_MSN_CONTACT_NAME_CHANGED, contactChange("name"));
    Bind(EVT_MSN_CONTACT_STATUS_CHANGED, contactChange("status"));
    Bind(EVT_MSN_CONTACT_PICTURE_CHANGED, contactChange("picture"));
    Bind(EVT_MSN_CONTACT_JOINED_GROUP, [this](MsnEvent& event) {
        // The group string is copied to a local whose address PrintContactChange reads only during
        // the call.
        const wxString group = event.GetString();
        PrintContactChange("joined_group", event.GetContact(), &group);
    });
    Bind(EVT_MSN_CONTACT_LEFT_GROUP, [this](MsnEvent& event) {
        const wxString group = event.GetString();
        PrintContactChange("left_group", event.GetContact(), &group);
    });
    Bind(EVT_MSN_ADDED_BY_CONTACT, [this](MsnEvent& event) {
        if (!event.GetContact())
            return;
        Print(Event("added_by")
                  .Add("address", event.GetContact()->GetAddress())
                  .Add("name", event.GetContact()->GetName()));
    });

    Bind(EVT_MSN_GROUP_ADDED, [this](MsnEvent& event) { PrintGroupChange("added", event.GetString(), event.GetGroup()); });
    Bind(EVT_MSN_GROUP_REMOVED,
         [this](MsnEvent& event) { PrintGroupChange("removed", event.GetString(), event.GetGroup()); });
    Bind(EVT_MSN_GROUP_RENAMED,
         [this](MsnEvent& event) { PrintGroupChange("renamed", event.GetString(), event.GetGroup()); });
}

JsonObject CliEventPrinter::Event(const char* name)
{
    JsonObject object;
    // Every line built from Event carries an "event" field naming its kind.
    object.Add("event", name);
    return object;
}

void CliEventPrinter::Print(const JsonObject& object)
{
    const std::string text = object.ToString();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    // Flushing after each line lets a program reading the pipe see each event as it happens
    // instead of when the buffer fills.
    std::fflush(stdout);
}

void CliEventPrinter::PrintError(const wxString& message)
{
    Print(Event("error").Add("message", message));
}

void CliEventPrinter::PrintState(MsnMessenger::State state, const SignInFailureInfo* failure)
{
    JsonObject line = Event("state");
    // The state is printed both as its enum's integer value and as the engine's text for it.
    line.Add("state", static_cast<int>(state)).Add("text", MsnMessenger::StateText(state));
    // Failure fields are added only for a real failure, and where and reason are left out when
    // they are empty. A successful sign-in passes no failure, so it gets none.
    if (failure && failure->kind != SignInFailure::None) {
        line.Add("failure", FailureName(failure->kind));
        if (!failure->where.empty())
            line.Add("where", failure->where);
        if (!failure->reason.empty())
            line.Add("reason", failure->reason);
    }
    Print(line);
}

const char* CliEventPrinter::FailureName(SignInFailure kind)
{
    switch (kind) {
    // None maps to an empty name, and any value outside the listed cases falls through to the
    // empty string after the switch.
    case SignInFailure::None: return "";
    case SignInFailure::WrongPassword: return "wrong_password";
    case SignInFailure::ServerUnreachable: return "server_unreachable";
    case SignInFailure::PassportUnreachable: return "passport_unreachable";
    case SignInFailure::ConnectionBroken: return "connection_broken";
    case SignInFailure::SignedInElsewhere: return "signed_in_elsewhere";
    case SignInFailure::ServerGoingDown: return "server_going_down";
    case SignInFailure::AddressInUse: return "address_in_use";
    }
    return "";
}

JsonObject CliEventPrinter::DescribeContact(const MsnContact& contact)
{
    JsonObject object;
    object.Add("address", contact.GetAddress())
        .Add("name", contact.GetName())
        .Add("nickname", contact.GetNickname())
        .Add("id", contact.GetId())
        .Add("lists", contact.GetLists())
        .Add("groups", contact.GetGroups())
        .Add("status", contact.GetStatus());
    return object;
}

void CliEventPrinter::PrintContactList()
{
    std::vector<JsonObject> groups;
    std::vector<JsonObject> contacts;
    // Without a contact list, the line is still printed, with empty groups and contacts arrays.
    if (const MsnContactList* list = m_messenger.GetContactList()) {
        for (const auto& group : list->GetGroups()) {
            JsonObject object;
            object.Add("id", group->GetId()).Add("name", group->GetName());
            groups.push_back(object);
        }
        // Only the values of the contacts map are printed; each goes through DescribeContact.
        for (const auto& entry : list->GetContacts())
            contacts.push_back(DescribeContact(*entry.second));
    }
    Print(Event("contact_list").Add("groups", groups).Add("contacts", contacts));
}

void CliEventPrinter::PrintContactChange(const char* change, const std::shared_ptr<MsnContact>& contact,
                                         const wxString* group)
{
    // A change event without a contact prints nothing.
    if (!contact)
        return;
    JsonObject line = Event("contact");
    line.Add("change", change)
        .Add("address", contact->GetAddress())
        .Add("name", contact->GetName())
        .Add("nickname", contact->GetNickname())
        .Add("status", contact->GetStatus())
        .Add("lists", contact->GetLists())
        .Add("groups", contact->GetGroups());
    // The picture hash is added only when the contact has a picture.
    if (contact->GetPicture())
        line.Add("picture", contact->GetPicture()->sha1d);
    if (group)
        line.Add("group", *group);
    Print(line);
}

void CliEventPrinter::PrintGroupChange(const char* change, const wxString& id, const std::shared_ptr<MsnGroup>& group)
{
    // The id comes from the event's string. The name is empty when the event carries no group
    // object.
    Print(Event("group").Add("change", change).Add("id", id).Add("name", group ? group->GetName() : wxString()));
}
