/*
 * Keeps a table of commands keyed by name and runs one input line through it. Execute splits off
 * the first word with SplitFirstWord, looks it up with Find, and passes the handler the rest of
 * the line. Errors go through the context to the event printer. GetCliModules holds, in order, the
 * setup functions that fill the table and bind event printing.
 */
#include "cli/CliCommands.h"

#include "cli/CliEventPrinter.h"

void CliContext::Error(const wxString& message)
{
    m_printer.PrintError(message);
}

void CliCommandTable::Add(const wxString& name, const wxString& usage, Handler handler)
{
    m_entries[name] = Entry{usage, std::move(handler)};
}

const CliCommandTable::Entry* CliCommandTable::Find(const wxString& name) const
{
    auto it = m_entries.find(name);
    // Add overwrites an existing name's Entry in place, so the map keeps at most one entry per
    // name.
    return it == m_entries.end() ? nullptr : &it->second;
}

void CliCommandTable::Execute(CliContext& context, const wxString& line) const
{
    wxString name;
    wxString args;
    if (!SplitFirstWord(line, name, args))
        return;
    const Entry* entry = Find(name);
    if (!entry) {
        context.Error(wxT("unknown command: ") + name);
        return;
    }
    // SplitFirstWord already removed the leading blanks, so only the trailing ones remain. For
    // "say 1 hi \r", the handler gets "1 hi".
    entry->handler(context, args.Strip(wxString::trailing));
}

bool SplitFirstWord(const wxString& text, wxString& word, wxString& rest)
{
    const wxString blanks = wxT(" \t\r\n");
    const size_t start = text.find_first_not_of(blanks);
    if (start == wxString::npos) {
        word.clear();
        rest.clear();
        return false;
    }
    const size_t end = text.find_first_of(blanks, start);
    // For "  add bob  x", start is 2 and end is 5, so word is "add". restStart is 6, so rest is
    // "bob  x" with its inner blanks kept.
    word = text.substr(start, end == wxString::npos ? wxString::npos : end - start);
    const size_t restStart = end == wxString::npos ? wxString::npos : text.find_first_not_of(blanks, end);
    // A line with a single word has no end position, so rest comes back empty and the function
    // still returns true.
    rest = restStart == wxString::npos ? wxString() : text.substr(restStart);
    return true;
}

void UsageError(CliContext& context, const wxString& name, const wxString& usage)
{
    context.Error(wxT("usage: ") + name + (usage.empty() ? wxString() : wxT(" ") + usage));
}

const std::vector<CliModuleSetup>& GetCliModules()
{
    // Conversations come before transfers: transfer lines name the
    // conversation's number.
    static const std::vector<CliModuleSetup> modules = {
        AddConversationCommands,
        AddEngineCommands,
        AddTransferCommands,
    };
    return modules;
}
