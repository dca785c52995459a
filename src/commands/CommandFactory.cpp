#include "commands/CommandFactory.h"

#include <climits>
#include <mutex>
#include <unordered_map>

#include "commands/InCommands.h"

namespace
{
const wxString kIncomingClassPrefix = wxT("InCommand");

// The incoming command classes found in wxWidgets' class registry, keyed by
// code. The registry is filled during static initialisation; it is read
// once, on first use, and the snapshot is then only read, so transport
// threads never touch the registry's own (unsynchronised) hash table.
class IncomingClassTable
{
public:
    IncomingClassTable()
    {
        const wxClassInfo* base = wxCLASSINFO(MsnCommand);
        for (const wxClassInfo* info = wxClassInfo::GetFirst(); info != nullptr; info = info->GetNext()) {
            const wxString className = info->GetClassName();
            if (info->IsDynamic() && info->IsKindOf(base) && className.StartsWith(kIncomingClassPrefix))
                m_classes.emplace(className.Mid(kIncomingClassPrefix.length()).ToStdWstring(), info);
        }
    }

    const wxClassInfo* Find(const wxString& code) const
    {
        const auto it = m_classes.find(code.ToStdWstring());
        return it == m_classes.end() ? nullptr : it->second;
    }

private:
    std::unordered_map<std::wstring, const wxClassInfo*> m_classes;
};

const IncomingClassTable& IncomingClasses()
{
    // Function-local static: initialised exactly once even when two
    // transport threads race to the first line.
    static const IncomingClassTable table;
    return table;
}

std::mutex& TransactionIdMutex()
{
    static std::mutex mutex;
    return mutex;
}

int g_lastTransactionId = 0;

wxString FirstWord(const wxString& line)
{
    const size_t space = line.find(' ');
    wxString word = space == wxString::npos ? line : line.substr(0, space);
    // A line handed over with its terminator still names the same class.
    while (!word.empty() && (word.Last() == '\r' || word.Last() == '\n'))
        word.RemoveLast();
    return word;
}
} // namespace

int CommandFactory::NextTransactionId()
{
    std::lock_guard<std::mutex> lock(TransactionIdMutex());
    // Wrapping past INT_MAX (never reached in practice) skips 0 and the
    // negatives, which mean "no id".
    g_lastTransactionId = g_lastTransactionId == INT_MAX ? 1 : g_lastTransactionId + 1;
    return g_lastTransactionId;
}

std::unique_ptr<MsnCommand> CommandFactory::CreateIncoming(const wxString& line)
{
    std::unique_ptr<MsnCommand> command;
    if (const wxClassInfo* info = IncomingClasses().Find(FirstWord(line)))
        command.reset(dynamic_cast<MsnCommand*>(info->CreateObject()));
    if (!command)
        command = std::make_unique<InCommandOther>();
    command->Parse(line);
    return command;
}

bool CommandFactory::CommandCarriesPayload(const wxString& name)
{
    return name == wxT("MSG") || name == wxT("NOT") || name == wxT("IPG") || name == wxT("UBX")
        || name == wxT("GCF");
}

bool CommandFactory::IsPayloadDelivered(const wxString& name)
{
    return name == wxT("MSG");
}
