#pragma once
// What a transport hands to its connection for each received command: the
// command (owned) and, for MSG, its payload bytes. Created on the transport
// thread and consumed there.

#include <memory>

#include <wx/string.h>

#include "util/ByteBuffer.h"
#include "commands/MsnCommand.h"

class MsnPacket
{
public:
    explicit MsnPacket(std::unique_ptr<MsnCommand> command);

    const wxString& GetName() const { return m_name; }
    MsnCommand* GetCommand() const { return m_command.get(); }
    ByteBuffer& GetPayload() { return m_payload; }
    const ByteBuffer& GetPayload() const { return m_payload; }

    // For a command that carries a payload (CommandFactory::
    // CommandCarriesPayload) its last parameter read the way atoi reads,
    // unclamped so the transport can reject negative or oversized lengths
    // (ProtocolLimits.h); 0 for every other command.
    long long GetPayloadLength() const;

private:
    wxString m_name;
    std::unique_ptr<MsnCommand> m_command;
    ByteBuffer m_payload;
};
