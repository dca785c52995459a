/*
 * Wraps a received command with its payload buffer. The name is copied first, so it stays readable
 * even for a null command.
 */
#include "commands/MsnPacket.h"

#include "commands/CommandFactory.h"
#include "util/TextHelpers.h"

MsnPacket::MsnPacket(std::unique_ptr<MsnCommand> command)
    : m_name(command ? command->GetName() : wxString())
    , m_command(std::move(command))
{
}

long long MsnPacket::GetPayloadLength() const
{
    if (!m_command || !CommandFactory::CommandCarriesPayload(m_name))
        return 0;
    return ParseLeadingInteger(m_command->GetLastParam());
}
