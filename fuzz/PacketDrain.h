#pragma once
// What a packet reader gave for one input: each packet as "line|payload",
// and whether the stream was refused. Targets compare outcomes of the same
// bytes fed in different ways.

#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "net/PacketReader.h"
#include "commands/MsnCommand.h"
#include "commands/MsnPacket.h"
#include "commands/ProtocolLimits.h"

struct PacketOutcome
{
    std::vector<std::string> packets;
    bool error = false;
};

// Takes every packet the reader can complete from what it was fed so far.
inline void DrainPackets(PacketReader& reader, PacketOutcome& out)
{
    std::unique_ptr<MsnPacket> packet;
    for (;;) {
        const PacketReader::Result result = reader.Next(packet);
        if (result == PacketReader::Result::NeedMore)
            return;
        if (result == PacketReader::Result::Error) {
            out.error = true;
            return;
        }
        FUZZ_CHECK(packet != nullptr);
        FUZZ_CHECK(packet->GetPayload().GetLength() <= static_cast<size_t>(kMaxPayloadLength));
        std::string text(packet->GetCommand()->ToLine().utf8_str());
        text += '|';
        text += packet->GetPayload().ToStdString();
        out.packets.push_back(text);
    }
}
