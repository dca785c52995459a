// Commands for the account itself: presence, name, contacts and groups.
#include "cli/CliCommands.h"
#include "cli/CliEventPrinter.h"
#include "engine/MsnContact.h"
#include "engine/MsnContactList.h"
#include "engine/MsnEvent.h"
#include "engine/MsnMessenger.h"
#include "engine/PresenceStatus.h"

namespace {

// Reports a command the engine refused to send.
bool Require(CliContext& context, bool sent, const wxString& what)
{
    // Returns `sent` unchanged, so a caller can test it. `what` is printed only on refusal.
    if (!sent)
        context.Error(what);
    return sent;
}

bool RequireSignedIn(CliContext& context)
{
    // Both conditions are needed because RequireContact and PrintContactList read the contact
    // list. RequireContact dereferences it without a check.
    if (context.GetMessenger().IsSignedIn() && context.GetMessenger().GetContactList())
        return true;
    context.Error(wxT("not signed in"));
    return false;
}

std::shared_ptr<MsnContact> RequireContact(CliContext& context, const wxString& address)
{
    // Each caller in this file calls RequireSignedIn first, which keeps the list non-null here.
    auto contact = context.GetMessenger().GetContactList()->FindContact(address);
    if (!contact)
        context.Error(wxT("unknown contact: ") + address);
    return contact;
}

// Commands taking exactly one address.
void AddAddressCommand(CliCommandTable& table, const wxString& name, bool (MsnMessenger::*operation)(const wxString&))
{
    // name and the member pointer are captured by value because the handler runs long after this
    // function returns.
    table.Add(name, wxT("ADDRESS"), [name, operation](CliContext& context, const wxString& args) {
        wxString address;
        wxString rest;
        // Exactly one word is allowed, so "add a b" leaves rest "b" and is a usage error. Usage is
        // checked before sign-in, so a malformed line gets a usage error even when signed out.
        if (!SplitFirstWord(args, address, rest) || !rest.empty()) {
            UsageError(context, name, wxT("ADDRESS"));
            return;
        }
        if (!RequireSignedIn(context))
            return;
        // The engine operation is called through the member pointer. A false return prints "cannot
        // send: NAME".
        Require(context, (context.GetMessenger().*operation)(address), wxT("cannot send: ") + name);
    });
}

// "ADDRESS GROUPID" -> the contact's id and the group id.
bool ParseContactAndGroup(CliContext& context, const wxString& name, const wxString& args, wxString& contactId,
                          wxString& groupId)
{
    wxString address;
    wxString rest;
    wxString extra;
    // For "bob@x 3" the address is "bob@x", groupId is "3" and extra is empty. For "bob@x" alone,
    // rest is empty, so the second split fails and a usage error follows.
    if (!SplitFirstWord(args, address, rest) || !SplitFirstWord(rest, groupId, extra) || !extra.empty()) {
        UsageError(context, name, wxT("ADDRESS GROUPID"));
        return false;
    }
    if (!RequireSignedIn(context))
        return false;
    auto contact = RequireContact(context, address);
    if (!contact)
        return false;
    // Group operations take the contact's id, not the address. A contact found without an id is
    // therefore refused here instead of being sent.
    if (contact->GetId().empty()) {
        context.Error(wxT("not on the contact list: ") + address);
        return false;
    }
    contactId = contact->GetId();
    return true;
}

// "ADDRESS GROUPID" commands: put into or take out of a group.
void AddGroupMembershipCommand(CliCommandTable& table, const wxString& name,
                               bool (MsnMessenger::*operation)(const wxString&, const wxString&))
{
    table.Add(name, wxT("ADDRESS GROUPID"), [name, operation](CliContext& context, const wxString& args) {
        wxString contactId;
        wxString groupId;
        if (ParseContactAndGroup(context, name, args, contactId, groupId))
            Require(context, (context.GetMessenger().*operation)(contactId, groupId), wxT("cannot send: ") + name);
    });
}

} // namespace

void AddEngineCommands(CliCommandTable& table, CliEventPrinter& printer)
{
    // Prints the picture event's address, picture hash and file path exactly as the event carries
    // them.
    printer.Bind(EVT_MSN_PICTURE, [&printer](MsnEvent& event) {
        printer.Print(CliEventPrinter::Event("picture")
                          .Add("address", event.GetString())
                          .Add("sha1d", event.GetPictureSha1())
                          .Add("path", event.GetPath()));
    });
    // The file goes as it is (after the engine's checks): this client has
    // no image code to scale it.
    table.Add(wxT("picture"), wxT("[PATH]"), [](CliContext& context, const wxString& args) {
        if (!RequireSignedIn(context))
            return;
        MsnMessenger& messenger = context.GetMessenger();
        // No arguments means removing the current picture. Otherwise the whole rest, inner spaces
        // included, is the path.
        if (args.empty()) {
            if (!messenger.RemoveOwnPicture())
                context.Error(wxT("no picture to remove"));
            return;
        }
        // The engine returns a refusal kind. None means accepted, and any other kind becomes the
        // engine's own text in the error line.
        const MsnMessenger::PictureRefusal refusal = messenger.SetOwnPicture(args);
        if (refusal != MsnMessenger::PictureRefusal::None)
            context.Error(MsnMessenger::PictureRefusalText(refusal));
    });
    table.Add(wxT("picture-get"), wxT("ADDRESS"), [](CliContext& context, const wxString& args) {
        // The whole rest is taken as the address, and it must name a known contact before the
        // request is tried.
        if (!RequireSignedIn(context) || !RequireContact(context, args))
            return;
        if (!context.GetMessenger().RequestPicture(args))
            context.Error(wxT("no picture to fetch: ") + args);
    });
    table.Add(wxT("status"), wxT("CODE"), [](CliContext& context, const wxString& args) {
        // The code is checked before sign-in. An unknown code is therefore reported even when
        // signed out.
        if (PresenceStatus::IndexOfCode(args) < 0) {
            context.Error(wxT("unknown status: ") + args);
            return;
        }
        if (RequireSignedIn(context))
            Require(context, context.GetMessenger().SetStatus(args), wxT("cannot send: status"));
    });
    // TEXT is the whole rest, with inner spaces kept.
    table.Add(wxT("name"), wxT("TEXT"), [](CliContext& context, const wxString& args) {
        if (RequireSignedIn(context))
            Require(context, context.GetMessenger().SetDisplayName(args), wxT("cannot send: name"));
    });
    table.Add(wxT("contacts"), wxString(), [](CliContext& context, const wxString&) {
        if (RequireSignedIn(context))
            context.GetPrinter().PrintContactList();
    });
    // All four commands share the one-address form, the sign-in check and the "cannot send"
    // report.
    AddAddressCommand(table, wxT("add"), &MsnMessenger::AddContact);
    AddAddressCommand(table, wxT("allow"), &MsnMessenger::AllowContact);
    AddAddressCommand(table, wxT("block"), &MsnMessenger::BlockContact);
    AddAddressCommand(table, wxT("unblock"), &MsnMessenger::UnblockContact);
    table.Add(wxT("delete"), wxT("ADDRESS"), [](CliContext& context, const wxString& args) {
        // Execute already trimmed args at both ends, so a space-free, non-empty args is exactly
        // one word. The contact must be known before the delete is sent.
        if (args.empty() || args.find(' ') != wxString::npos) {
            UsageError(context, wxT("delete"), wxT("ADDRESS"));
            return;
        }
        if (RequireSignedIn(context) && RequireContact(context, args))
            Require(context, context.GetMessenger().DeleteContact(args), wxT("cannot send: delete"));
    });

    // The whole rest is the group name, so names with spaces work.
    table.Add(wxT("group-add"), wxT("NAME"), [](CliContext& context, const wxString& args) {
        if (args.empty()) {
            UsageError(context, wxT("group-add"), wxT("NAME"));
            return;
        }
        if (RequireSignedIn(context))
            Require(context, context.GetMessenger().AddGroup(args), wxT("cannot send: group-add"));
    });
    table.Add(wxT("group-rename"), wxT("GROUPID NAME"), [](CliContext& context, const wxString& args) {
        wxString id;
        wxString name;
        // The first word is the group id and the rest, spaces included, is the new name.
        if (!SplitFirstWord(args, id, name) || name.empty()) {
            UsageError(context, wxT("group-rename"), wxT("GROUPID NAME"));
            return;
        }
        if (RequireSignedIn(context))
            Require(context, context.GetMessenger().RenameGroup(id, name), wxT("cannot send: group-rename"));
    });
    table.Add(wxT("group-delete"), wxT("GROUPID"), [](CliContext& context, const wxString& args) {
        if (args.empty() || args.find(' ') != wxString::npos) {
            UsageError(context, wxT("group-delete"), wxT("GROUPID"));
            return;
        }
        if (RequireSignedIn(context))
            Require(context, context.GetMessenger().DeleteGroup(args), wxT("cannot send: group-delete"));
    });
    AddGroupMembershipCommand(table, wxT("group-put"), &MsnMessenger::AddContactToGroup);
    AddGroupMembershipCommand(table, wxT("group-take"), &MsnMessenger::RemoveContactFromGroup);
    table.Add(wxT("nickname"), wxT("ADDRESS [TEXT]"), [](CliContext& context, const wxString& args) {
        wxString address;
        wxString nickname;
        // SplitFirstWord fails only when args has no word. "nickname bob@x" is therefore accepted
        // with an empty nickname.
        if (!SplitFirstWord(args, address, nickname)) {
            UsageError(context, wxT("nickname"), wxT("ADDRESS [TEXT]"));
            return;
        }
        if (RequireSignedIn(context) && RequireContact(context, address))
            context.GetMessenger().SetNickname(address, nickname);
    });
    table.Add(wxT("quit"), wxString(), [](CliContext& context, const wxString&) { context.Quit(); });
}
