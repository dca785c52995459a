// File-transfer commands of wrenlix-cli (send, accept, decline, cancel,
// and the test aids direct-ports and direct-loopback) and the printing of
// transfer events:
//
//   {"event":"file_offer","conv":N,"transfer":"ID","direction":"in"|"out",
//    "from":ADDRESS,"to":ADDRESS,"file":NAME,"size":BYTES}
//   {"event":"transfer","transfer":"ID","change":"started"|"progress"|
//    "completed"|"failed","direction":..,"via":"direct"|"switchboard",
//    "bytes":BYTES DONE,"rate":BYTES PER SECOND,"path":PATH}
//
// A transfer ended from this side (decline, cancel) fails with "reason":
// "declined" or "cancelled"; one ended by the peer or the data path has
// no reason.
#include <memory>

#include "cli/CliCommands.h"
#include "cli/CliConversationNumbers.h"
#include "cli/CliEventPrinter.h"
#include "engine/MsnEvent.h"
#include "engine/MsnMessenger.h"
#include "engine/MsnSession.h"
#include "engine/MsnSessionList.h"
#include "engine/TransferSnapshot.h"

namespace {

const char* Direction(const TransferSnapshot& transfer)
{
    return transfer.IsOutgoing() ? "out" : "in";
}

// The unfinished transfer with this id in any conversation, and its
// conversation.
std::shared_ptr<const TransferSnapshot> FindTransfer(CliContext& context, const wxString& key,
                                                     std::shared_ptr<MsnSession>& owner)
{
    // Sessions are searched in order and the first one whose FindTransfer knows the key wins;
    // owner is set only on a hit.
    for (const auto& session : context.GetMessenger().GetSessions()) {
        if (auto transfer = session->FindTransfer(key)) {
            owner = session;
            return transfer;
        }
    }
    // The error is printed here, so callers only test the returned pointer and return on null.
    context.Error(wxT("unknown transfer: ") + key);
    return nullptr;
}

// Fields shared by every "transfer" line; PrintChange adds "rate" and, when set, "reason".
JsonObject TransferLine(const TransferSnapshot& transfer, const char* change)
{
    JsonObject line = CliEventPrinter::Event("transfer");
    line.Add("transfer", transfer.id);
    line.Add("change", change);
    line.Add("direction", Direction(transfer));
    line.Add("via", transfer.via == TransferSnapshot::Via::Direct ? "direct" : "switchboard");
    line.Add("bytes", static_cast<long long>(transfer.bytesDone));
    line.Add("path", transfer.path);
    return line;
}

// Prints one "file_offer" line for a sent or a received invitation; an event without a transfer
// record prints nothing.
void PrintOffer(CliEventPrinter& printer, MsnEvent& event)
{
    const auto& record = event.GetTransfer();
    if (!record)
        return;
    const wxString self = printer.GetMessenger().GetAccount();
    JsonObject line = CliEventPrinter::Event("file_offer");
    line.Add("conv", CliConversationNumber(event.GetSession()));
    line.Add("transfer", record->id);
    line.Add("direction", Direction(*record));
    // Both ends follow the direction: on an outgoing offer this account is "from" and the peer
    // "to", on an incoming one the reverse.
    line.Add("from", record->IsOutgoing() ? self : record->peer);
    line.Add("to", record->IsOutgoing() ? record->peer : self);
    line.Add("file", record->fileName);
    line.Add("size", static_cast<long long>(record->totalSize));
    printer.Print(line);
}

// The reason follows the snapshot's ending, not the change name, so any line for a transfer ended
// here carries it.
void PrintChange(CliEventPrinter& printer, MsnEvent& event, const char* change)
{
    const auto& record = event.GetTransfer();
    if (!record)
        return;
    JsonObject line = TransferLine(*record, change);
    line.Add("rate", static_cast<long long>(event.GetRate()));
    if (record->ending == TransferSnapshot::Ending::DeclinedHere)
        line.Add("reason", "declined");
    else if (record->ending == TransferSnapshot::Ending::CancelledHere)
        line.Add("reason", "cancelled");
    printer.Print(line);
}

// "ID" or "ID REST"; false (usage printed) when there is no id.
bool SplitTransferArgs(CliContext& context, const wxString& name, const wxString& usage, const wxString& args,
                       wxString& key, wxString& rest)
{
    // A false return is taken as "no id"; rest may be empty, which accept passes on as an empty
    // path.
    if (!SplitFirstWord(args, key, rest)) {
        UsageError(context, name, usage);
        return false;
    }
    return true;
}

} // namespace

// The event lambdas keep printer by reference, so it has to outlive these bindings.
void AddTransferCommands(CliCommandTable& table, CliEventPrinter& printer)
{
    printer.Bind(EVT_MSN_FILE_INVITE_SENT, [&printer](MsnEvent& event) { PrintOffer(printer, event); });
    printer.Bind(EVT_MSN_FILE_INVITE_RECEIVED, [&printer](MsnEvent& event) { PrintOffer(printer, event); });
    printer.Bind(EVT_MSN_TRANSFER_STARTED, [&printer](MsnEvent& event) { PrintChange(printer, event, "started"); });
    printer.Bind(EVT_MSN_TRANSFER_PROGRESS, [&printer](MsnEvent& event) { PrintChange(printer, event, "progress"); });
    printer.Bind(EVT_MSN_TRANSFER_COMPLETED,
                 [&printer](MsnEvent& event) { PrintChange(printer, event, "completed"); });
    printer.Bind(EVT_MSN_TRANSFER_FAILED, [&printer](MsnEvent& event) { PrintChange(printer, event, "failed"); });

    table.Add(wxT("send"), wxT("ADDRESS PATH"), [](CliContext& context, const wxString& args) {
        wxString address, path;
        // Both words are required: "send ADDRESS" with no path prints the usage.
        if (!SplitFirstWord(args, address, path) || path.empty()) {
            UsageError(context, wxT("send"), wxT("ADDRESS PATH"));
            return;
        }
        // GetOrCreate gets the address's session, creating one when needed, so a file can go out
        // without an earlier conversation.
        auto session = context.GetMessenger().GetSessions().GetOrCreate(address);
        // The returned number is not used here; the call is made before SendFile.
        CliConversationNumber(session);
        // A false return from SendFile is reported as an unreadable file.
        if (!session->SendFile(path))
            context.Error(wxT("cannot read file: ") + path);
    });
    table.Add(wxT("accept"), wxT("TRANSFER [PATH]"), [](CliContext& context, const wxString& args) {
        wxString key, path;
        std::shared_ptr<MsnSession> owner;
        if (!SplitTransferArgs(context, wxT("accept"), wxT("TRANSFER [PATH]"), args, key, path))
            return;
        auto record = FindTransfer(context, key, owner);
        // record is tested first because owner stays null when the lookup failed, and that error
        // is already printed.
        if (record && !owner->AcceptTransfer(key, path))
            context.Error(wxT("cannot accept transfer: ") + key);
    });
    table.Add(wxT("decline"), wxT("TRANSFER"), [](CliContext& context, const wxString& args) {
        // Unlike accept, the whole argument is the id, so "decline ID extra" looks up "ID extra"
        // and fails as unknown.
        std::shared_ptr<MsnSession> owner;
        // The failed event that follows says "declined".
        if (FindTransfer(context, args, owner))
            owner->DeclineTransfer(args);
    });
    table.Add(wxT("cancel"), wxT("TRANSFER"), [](CliContext& context, const wxString& args) {
        // The whole argument is the id here too.
        std::shared_ptr<MsnSession> owner;
        // The failed event that follows says "cancelled".
        if (FindTransfer(context, args, owner))
            owner->CancelTransfer(args);
    });
    // Test aid: the ports this client listens on for direct transfers.
    table.Add(wxT("direct-ports"), wxT("FIRST LAST"), [](CliContext& context, const wxString& args) {
        wxString first, last;
        long firstPort = 0, lastPort = 0;
        // FIRST 0 to LAST 65535 with FIRST not above LAST: "5000 5000" gives one port, "6000 5000"
        // or a word that is not a number prints the usage.
        if (!SplitFirstWord(args, first, last) || !first.ToLong(&firstPort) || !last.ToLong(&lastPort)
            || firstPort < 0 || lastPort < firstPort || lastPort > 65535) {
            UsageError(context, wxT("direct-ports"), wxT("FIRST LAST"));
            return;
        }
        // A static setting of MsnSession, not tied to any one conversation.
        MsnSession::SetDirectListenPorts(int(firstPort), int(lastPort));
    });
    // Test aid: peers may announce loopback addresses for direct transfers
    // (both clients on one machine). Off by default.
    table.Add(wxT("direct-loopback"), wxT("on|off"), [](CliContext& context, const wxString& args) {
        // Blanks around the word are removed and the match is case-sensitive, so "ON" prints the
        // usage.
        const wxString value = args.Strip(wxString::both);
        if (value != wxT("on") && value != wxT("off")) {
            UsageError(context, wxT("direct-loopback"), wxT("on|off"));
            return;
        }
        MsnSession::SetLoopbackPeersAllowed(value == wxT("on"));
    });
}
