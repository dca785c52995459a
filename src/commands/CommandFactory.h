#pragma once
// Process-wide source of transaction ids and creator of incoming commands.
// Both operations may be called from any thread at any time, including the
// very first call.

#include <memory>

#include <wx/string.h>

class MsnCommand;

class CommandFactory
{
public:
    // Next transaction id: 1 for the first in the process, shared by every
    // connection, never reset while the program runs.
    static int NextTransactionId();

    // The command for a received line (without or with its "\r\n"): the
    // class the table gives for the first word, else InCommandOther.
    // Never null.
    static std::unique_ptr<MsnCommand> CreateIncoming(const wxString& line);

    // True for the codes whose line is followed by a payload whose length
    // is the last parameter: MSG, NOT, IPG, UBX, GCF (case-sensitive).
    // Transports must read such payloads so the stream stays in step, even
    // when nothing will use them.
    static bool CommandCarriesPayload(const wxString& name);
    // True only for MSG, the one payload the connections act on. Transports
    // read and discard the payloads of the other carrying commands.
    static bool IsPayloadDelivered(const wxString& name);
};
