#include "commands/CommandFactory.h"

#include <climits>
#include <mutex>

#include "commands/InCommands.h"

namespace
{
template <typename Command>
std::unique_ptr<MsnCommand> Create()
{
    return std::make_unique<Command>();
}

struct IncomingEntry
{
    const char* code;
    std::unique_ptr<MsnCommand> (*create)();
};

// Every code with a class of its own. Constant data, so transport threads
// may read it at any time without a lock.
const IncomingEntry kIncomingCommands[] = {
    {"VER", Create<InCommandVER>},
    {"CVR", Create<InCommandCVR>},
    {"USR", Create<InCommandUSR>},
    {"XFR", Create<InCommandXFR>},
    {"CHL", Create<InCommandCHL>},
    {"SYN", Create<InCommandSYN>},
    {"LSG", Create<InCommandLSG>},
    {"LST", Create<InCommandLST>},
    {"ILN", Create<InCommandILN>},
    {"NLN", Create<InCommandNLN>},
    {"FLN", Create<InCommandFLN>},
    {"OUT", Create<InCommandOUT>},
    {"PRP", Create<InCommandPRP>},
    {"CHG", Create<InCommandCHG>},
    {"ADC", Create<InCommandADC>},
    {"ADG", Create<InCommandADG>},
    {"REM", Create<InCommandREM>},
    {"RMG", Create<InCommandRMG>},
    {"REG", Create<InCommandREG>},
    {"RNG", Create<InCommandRNG>},
    {"MSG", Create<InCommandMSG>},
    {"ACK", Create<InCommandACK>},
    {"NAK", Create<InCommandNAK>},
    {"CAL", Create<InCommandCAL>},
    {"JOI", Create<InCommandJOI>},
    {"ANS", Create<InCommandANS>},
    {"IRO", Create<InCommandIRO>},
    {"BYE", Create<InCommandBYE>},
    {"FIL", Create<InCommandFIL>},
};

// The entry for `code` (case-sensitive), or null. The table is short enough
// that a linear search costs less than hashing the code.
const IncomingEntry* FindIncoming(const wxString& code)
{
    for (const IncomingEntry& entry : kIncomingCommands)
        if (code == entry.code)
            return &entry;
    return nullptr;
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
    const IncomingEntry* entry = FindIncoming(FirstWord(line));
    std::unique_ptr<MsnCommand> command = entry ? entry->create() : std::make_unique<InCommandOther>();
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
