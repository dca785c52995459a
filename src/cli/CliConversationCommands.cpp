// Conversation commands of wrenlix-cli (msg, say, invite, close, typing)
// and the printing of conversation events. Conversations are numbered in
// the order they first appear (1, 2, ...), whether the user opened them or
// a contact did.
#include <map>
#include <memory>

#include <wx/timer.h>

#include "cli/CliCommands.h"
#include "cli/CliConversationNumbers.h"
#include "cli/CliEventPrinter.h"
#include "engine/IncomingText.h"
#include "engine/MsnEvent.h"
#include "engine/MsnMessenger.h"
#include "engine/MsnSession.h"
#include "engine/MsnSessionList.h"

namespace {

// The sweep reports messages by age, so running it often only makes the
// reports prompt; the engine's own minute timer is too coarse for a script.
constexpr int kSweepMilliseconds = 2000;

// In TEXT, "\n" is a line break and "\\" a backslash; any other backslash
// stays as typed.
wxString UnescapeText(const wxString& text)
{
    wxString out;
    out.reserve(text.length());
    for (size_t i = 0; i < text.length(); ++i) {
        // A lone backslash at the very end has no next character, so it is copied as is. A
        // backslash-backslash pair is consumed whole, so backslash-backslash-n gives a backslash
        // followed by a plain n, not a line break.
        if (text[i] == '\\' && i + 1 < text.length()) {
            if (text[i + 1] == 'n') {
                out += '\n';
                ++i;
                continue;
            }
            if (text[i + 1] == '\\') {
                out += '\\';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

wxString ColourText(const ChatStyle& style)
{
    // Each channel becomes two lowercase hex digits when it is in 0 to 255. For example, red 255,
    // green 0 and blue 16 gives "#ff0010".
    return wxString::Format("#%02x%02x%02x", style.red, style.green, style.blue);
}

class ConversationModule : public wxEvtHandler
{
public:
    // The timer's owner is this handler, so its ticks arrive here as wxEVT_TIMER. The timer
    // repeats every kSweepMilliseconds until it is stopped.
    explicit ConversationModule(CliEventPrinter& printer) : m_printer(printer), m_sweep(this)
    {
        // The sweep goes through the messenger that the printer holds; what it reports is up to
        // the session list.
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { m_printer.GetMessenger().GetSessions().SweepAll(); });
        m_sweep.Start(kSweepMilliseconds);
    }

    ~ConversationModule() override { m_sweep.Stop(); }

    // The conversation's number, given (and announced as "opened") on
    // first sight.
    int NumberOf(const std::shared_ptr<MsnSession>& session)
    {
        // The lookup is keyed by raw pointer. m_sessions holds a shared_ptr to the same session,
        // so that address cannot be reused by another session while the number is held.
        // m_lastNumber only grows, so a number is never given twice. The "opened" line is printed
        // inside this call, before any line the caller is building.
        auto found = m_numbers.find(session.get());
        if (found != m_numbers.end())
            return found->second;
        const int number = ++m_lastNumber;
        m_numbers[session.get()] = number;
        m_sessions[number] = session;
        PrintConversation(session, number, "opened", wxString());
        return number;
    }

    std::shared_ptr<MsnSession> Find(CliContext& context, const wxString& text)
    {
        long number = 0;
        // ToLong fails on empty or non-numeric text and on trailing words. So "close", "close x"
        // and "close 1 x" all report an unknown conversation.
        if (text.ToLong(&number)) {
            auto found = m_sessions.find(static_cast<int>(number));
            if (found != m_sessions.end())
                return found->second;
        }
        context.Error(wxT("unknown conversation: ") + text);
        return nullptr;
    }

    void Forget(const std::shared_ptr<MsnSession>& session)
    {
        // A session that was never numbered is left alone. If a later event names a forgotten
        // session, NumberOf numbers it again as new and announces it as opened.
        auto found = m_numbers.find(session.get());
        if (found == m_numbers.end())
            return;
        m_sessions.erase(found->second);
        m_numbers.erase(found);
    }

    void PrintConversation(const std::shared_ptr<MsnSession>& session, int number, const char* change,
                           const wxString& address)
    {
        JsonObject line = CliEventPrinter::Event("conversation");
        line.Add("conv", number);
        line.Add("change", change);
        // The whole list when a conversation opens or its switchboard is
        // ready; a join or a leave names only who came or went, so a crowd
        // joining one by one costs one short line each.
        const std::string what = change;
        if (what == "opened" || what == "ready")
            line.Add("participants", session->GetParticipants());
        // For "opened" the address is always empty, because NumberOf passes an empty string.
        line.Add("address", address);
        m_printer.Print(line);
    }

    void OnConversationChange(MsnEvent& event, const char* change)
    {
        const auto& session = event.GetSession();
        if (!session)
            return;
        // A conversation first seen through this event is announced as
        // opened before the change itself.
        const int number = NumberOf(session);
        PrintConversation(session, number, change, event.GetString());
    }

    void OnMessage(MsnEvent& event)
    {
        const auto& text = event.GetText();
        if (!text || !text->session)
            return;
        JsonObject line = CliEventPrinter::Event("message");
        // NumberOf runs before this line is printed. A message from a conversation not seen before
        // therefore appears after its "opened" line.
        line.Add("conv", NumberOf(text->session));
        line.Add("from", text->sender);
        line.Add("text", text->text);
        line.Add("font", text->style.fontName);
        line.Add("color", ColourText(text->style));
        m_printer.Print(line);
    }

    void OnFailed(MsnEvent& event)
    {
        const auto& session = event.GetSession();
        JsonObject line = CliEventPrinter::Event("message_failed");
        // A failure without a session is still reported, with conv 0. That value never names a
        // real conversation, because numbers start at 1.
        line.Add("conv", session ? NumberOf(session) : 0);
        line.Add("text", event.GetString());
        m_printer.Print(line);
    }

    void OnTyping(MsnEvent& event)
    {
        // Typing lines carry only the sender, not a conversation number, and need no session.
        m_printer.Print(CliEventPrinter::Event("typing").Add("from", event.GetString()));
    }

    void OnNudge(MsnEvent& event)
    {
        const auto& session = event.GetSession();
        if (!session)
            return;
        JsonObject line = CliEventPrinter::Event("nudge");
        line.Add("conv", NumberOf(session));
        line.Add("address", event.GetString());
        m_printer.Print(line);
    }

private:
    CliEventPrinter& m_printer;
    wxTimer m_sweep;
    int m_lastNumber = 0;
    // m_numbers and m_sessions are the two directions of the same mapping. NumberOf and Forget
    // keep them in step, and m_sessions keeps each numbered session alive.
    std::map<const MsnSession*, int> m_numbers;
    std::map<int, std::shared_ptr<MsnSession>> m_sessions;
};

// "CONV REST" with a known conversation and a non-empty rest.
bool ParseConversationAndText(CliContext& context, ConversationModule& module, const wxString& name,
                              const wxString& usage, const wxString& args, std::shared_ptr<MsnSession>& session,
                              wxString& rest)
{
    wxString number;
    // For "say 2 hello there", number is "2" and rest is "hello there". A missing text is reported
    // as a usage error before any lookup, and Find reports an unknown number itself.
    if (!SplitFirstWord(args, number, rest) || rest.empty()) {
        UsageError(context, name, usage);
        return false;
    }
    session = module.Find(context, number);
    return session != nullptr;
}

// Lets other modules (file transfers) name conversations by number.
std::weak_ptr<ConversationModule> g_module;

} // namespace

void AddConversationCommands(CliCommandTable& table, CliEventPrinter& printer)
{
    auto module = std::make_shared<ConversationModule>(printer);
    // Only a weak reference is kept here. The event bindings and command handlers below each
    // capture their own shared_ptr, and those copies keep the module alive.
    g_module = module;

    // Joins, leaves and switchboard readiness all share OnConversationChange and differ only in
    // the change word they print.
    printer.Bind(EVT_MSN_PARTICIPANT_JOINED, [module](MsnEvent& event) { module->OnConversationChange(event, "joined"); });
    printer.Bind(EVT_MSN_PARTICIPANT_LEFT, [module](MsnEvent& event) { module->OnConversationChange(event, "left"); });
    printer.Bind(EVT_MSN_SESSION_READY, [module](MsnEvent& event) { module->OnConversationChange(event, "ready"); });
    printer.Bind(EVT_MSN_MESSAGE_RECEIVED, [module](MsnEvent& event) { module->OnMessage(event); });
    printer.Bind(EVT_MSN_MESSAGE_FAILED, [module](MsnEvent& event) { module->OnFailed(event); });
    printer.Bind(EVT_MSN_TYPING, [module](MsnEvent& event) { module->OnTyping(event); });
    printer.Bind(EVT_MSN_NUDGE_RECEIVED, [module](MsnEvent& event) { module->OnNudge(event); });

    table.Add(wxT("msg"), wxT("ADDRESS TEXT"), [module](CliContext& context, const wxString& args) {
        wxString address;
        wxString text;
        if (!SplitFirstWord(args, address, text) || text.empty()) {
            UsageError(context, wxT("msg"), wxT("ADDRESS TEXT"));
            return;
        }
        // The number is taken before sending, so a conversation started here is announced as
        // opened before anything about its text is printed.
        auto session = context.GetMessenger().GetSessions().GetOrCreate(address);
        module->NumberOf(session);
        session->SendText(UnescapeText(text));
    });
    table.Add(wxT("say"), wxT("CONV TEXT"), [module](CliContext& context, const wxString& args) {
        std::shared_ptr<MsnSession> session;
        wxString text;
        if (ParseConversationAndText(context, *module, wxT("say"), wxT("CONV TEXT"), args, session, text))
            session->SendText(UnescapeText(text));
    });
    table.Add(wxT("invite"), wxT("CONV ADDRESS"), [module](CliContext& context, const wxString& args) {
        std::shared_ptr<MsnSession> session;
        wxString address;
        if (!ParseConversationAndText(context, *module, wxT("invite"), wxT("CONV ADDRESS"), args, session, address))
            return;
        // A space in the rest means more than one word. "invite 1 a@b c" is therefore a usage
        // error.
        if (address.find(' ') != wxString::npos) {
            UsageError(context, wxT("invite"), wxT("CONV ADDRESS"));
            return;
        }
        session->Invite(address);
    });
    table.Add(wxT("close"), wxT("CONV"), [module](CliContext& context, const wxString& args) {
        auto session = module->Find(context, args);
        if (!session)
            return;
        // The number is dropped here and the session is removed from the engine's list. The number
        // is not given out again, because m_lastNumber only grows.
        module->Forget(session);
        context.GetMessenger().GetSessions().Remove(session);
    });
    table.Add(wxT("typing"), wxT("CONV"), [module](CliContext& context, const wxString& args) {
        // As with close, the arguments must be exactly the conversation number.
        if (auto session = module->Find(context, args))
            session->SendTyping();
    });
    table.Add(wxT("nudge"), wxT("CONV"), [module](CliContext& context, const wxString& args) {
        if (auto session = module->Find(context, args))
            session->SendNudge();
    });
}

int CliConversationNumber(const std::shared_ptr<MsnSession>& session)
{
    // lock gives null before AddConversationCommands has run or once the module is gone. The
    // result is then 0, the same as for a null session.
    auto module = g_module.lock();
    return module && session ? module->NumberOf(session) : 0;
}
