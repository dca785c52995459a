#pragma once
// The command table of wrenlix-cli: one line on standard input names a
// command and its arguments ("add bob@example.com"). Each concern of the
// client (contacts, conversations, transfers) adds its commands and its
// event printing from its own file, in a function listed in GetCliModules
// (CliCommands.cpp), the one list of what the client offers:
//
//     void AddConversationCommands(CliCommandTable& table, CliEventPrinter& printer)
//     {
//         table.Add("msg", "ADDRESS TEXT", [](CliContext& context, const wxString& args) { ... });
//         printer.Bind(EVT_MSN_MESSAGE_RECEIVED, [&printer](MsnEvent& event) { ... });
//     }
//
// Thread: everything here runs on the main thread.
#include <functional>
#include <map>
#include <vector>

#include <wx/string.h>

class CliEventPrinter;
class MsnMessenger;

// What a command handler works with.
class CliContext
{
public:
    CliContext(MsnMessenger& messenger, CliEventPrinter& printer, std::function<void()> quit)
        : m_messenger(messenger), m_printer(printer), m_quit(std::move(quit))
    {
    }

    MsnMessenger& GetMessenger() { return m_messenger; }
    CliEventPrinter& GetPrinter() { return m_printer; }
    // Prints {"event":"error","message":...}; the client goes on.
    void Error(const wxString& message);
    // Signs out and ends the client with status 0.
    void Quit() { m_quit(); }

private:
    MsnMessenger& m_messenger;
    CliEventPrinter& m_printer;
    std::function<void()> m_quit;
};

class CliCommandTable
{
public:
    // `args`: the rest of the line after the command word, trimmed.
    using Handler = std::function<void(CliContext& context, const wxString& args)>;

    struct Entry
    {
        wxString usage; // the arguments, for error messages
        Handler handler;
    };

    // A later registration of the same name replaces the earlier one.
    void Add(const wxString& name, const wxString& usage, Handler handler);
    const Entry* Find(const wxString& name) const;

    // Runs one input line. Empty lines are ignored; an unknown command
    // prints an error.
    void Execute(CliContext& context, const wxString& line) const;

private:
    std::map<wxString, Entry> m_entries;
};

// Splits off the first blank-separated word of `text`; `rest` gets the
// remainder with leading blanks removed. Returns false when there is no
// word.
bool SplitFirstWord(const wxString& text, wxString& word, wxString& rest);

// Reports the usual "usage: NAME ARGS" error.
void UsageError(CliContext& context, const wxString& name, const wxString& usage);

using CliModuleSetup = std::function<void(CliCommandTable& table, CliEventPrinter& printer)>;

// The concerns of the client, each in its own file.
void AddEngineCommands(CliCommandTable& table, CliEventPrinter& printer);
void AddConversationCommands(CliCommandTable& table, CliEventPrinter& printer);
void AddTransferCommands(CliCommandTable& table, CliEventPrinter& printer);

// Every concern, in the order CliApp sets them up.
const std::vector<CliModuleSetup>& GetCliModules();
