// Received command lines: any bytes, decoded as UTF-8 the way a transport
// does, must give a command whose every accessor and serialisation works.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "util/ByteBuffer.h"
#include "commands/CommandFactory.h"
#include "commands/InCommands.h"
#include "commands/MsnPacket.h"
#include "util/TextEncoding.h"

namespace
{
// Tries the shown incoming command types one by one, with separate checks rather than else-if
// chains, and calls every typed getter on the matching one; the results go into `sink` and
// `number` and are never read, so each getter only has to return without crashing or asserting on
// whatever parameters the line gave.
void ReadTypedFields(const MsnCommand& command)
{
    wxString sink;
    long long number = 0;
    if (auto* c = dynamic_cast<const InCommandUSR*>(&command))
        sink << c->IsOk() << c->GetAccount() << c->GetChallenge();
    if (auto* c = dynamic_cast<const InCommandXFR*>(&command))
        sink << c->GetServerType() << c->GetHostAndPort() << c->GetHost() << c->GetPort() << c->GetCookie();
    if (auto* c = dynamic_cast<const InCommandCHL*>(&command))
        sink << c->GetChallenge();
    if (auto* c = dynamic_cast<const InCommandSYN*>(&command)) {
        sink << c->GetListVersion();
        // The counts are summed only so that their getters are called.
        number += c->GetContactCount() + c->GetGroupCount();
    }
    if (auto* c = dynamic_cast<const InCommandLSG*>(&command))
        sink << c->GetGroupName() << c->GetGroupId();
    if (auto* c = dynamic_cast<const InCommandLST*>(&command)) {
        sink << c->GetAddress() << c->GetFriendlyName() << c->GetContactId() << c->GetListBits();
        // Every group id an LST line yields must be non-empty; an empty one traps.
        for (const wxString& group : c->GetGroupIds())
            FUZZ_CHECK(!group.empty());
    }
    if (auto* c = dynamic_cast<const InCommandILN*>(&command))
        sink << c->GetStatus() << c->GetAddress() << c->GetFriendlyName();
    if (auto* c = dynamic_cast<const InCommandNLN*>(&command))
        sink << c->GetStatus() << c->GetAddress() << c->GetFriendlyName();
    if (auto* c = dynamic_cast<const InCommandFLN*>(&command))
        sink << c->GetAddress();
    if (auto* c = dynamic_cast<const InCommandPRP*>(&command))
        sink << c->GetPropertyName() << c->GetPropertyValue();
    if (auto* c = dynamic_cast<const InCommandCHG*>(&command))
        sink << c->GetStatus();
    if (auto* c = dynamic_cast<const InCommandADC*>(&command))
        sink << c->GetList() << c->GetAddress() << c->GetFriendlyName() << c->GetContactId() << c->GetGroupId();
    if (auto* c = dynamic_cast<const InCommandADG*>(&command))
        sink << c->GetGroupName() << c->GetGroupId();
    if (auto* c = dynamic_cast<const InCommandREM*>(&command))
        sink << c->GetList() << c->GetContactIdOrAddress() << c->GetGroupId();
    if (auto* c = dynamic_cast<const InCommandRMG*>(&command))
        sink << c->GetGroupId();
    if (auto* c = dynamic_cast<const InCommandREG*>(&command))
        sink << c->GetGroupId() << c->GetGroupName();
    if (auto* c = dynamic_cast<const InCommandRNG*>(&command))
        sink << c->GetSessionId() << c->GetHost() << c->GetPort() << c->GetCookie() << c->GetInviter()
             << c->GetInviterName();
    if (auto* c = dynamic_cast<const InCommandMSG*>(&command)) {
        sink << c->GetSender() << c->GetSenderName();
        // The payload length is read from the command line alone, with no payload bytes attached.
        number += c->GetPayloadLength();
    }
    if (auto* c = dynamic_cast<const InCommandJOI*>(&command))
        sink << c->GetAddress() << c->GetFriendlyName();
    if (auto* c = dynamic_cast<const InCommandIRO*>(&command))
        sink << c->GetAddress() << c->GetFriendlyName();
    if (auto* c = dynamic_cast<const InCommandBYE*>(&command))
        sink << c->GetAddress();
    (void)number;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // libFuzzer calls this once before any input, so the toolkit is up and output is silenced for
    // every run.
    InitialiseFuzzTarget();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const wxString line = FromUtf8(data, size);
    // The factory must give a command for any line, however malformed; a null result traps.
    std::unique_ptr<MsnCommand> command = CommandFactory::CreateIncoming(line);
    FUZZ_CHECK(command != nullptr);

    // The bound includes the index one past the last parameter, so every accessor is also asked
    // for a parameter that is absent.
    for (size_t i = 0; i <= command->GetParamCount(); ++i) {
        command->GetParam(i);
        command->GetParamInt(i);
        command->GetParamInt64(i);
    }
    ReadTypedFields(*command);

    ByteBuffer wire;
    command->Serialize(wire);
    // The serialised form must hold at least two bytes and end in a line feed, whatever the input
    // line was.
    FUZZ_CHECK(wire.GetLength() >= 2);
    FUZZ_CHECK(wire[wire.GetLength() - 1] == '\n');

    // The packet takes ownership of the command; `command` is empty from here on, so only `packet`
    // is used after this.
    MsnPacket packet(std::move(command));
    const long long length = packet.GetPayloadLength();
    // A command whose name carries no payload must report a payload length of zero.
    if (!CommandFactory::CommandCarriesPayload(packet.GetName()))
        FUZZ_CHECK(length == 0);
    return 0;
}
