// The transports' stream cutter on arbitrary bytes, fed in arbitrary
// pieces: it must never crash, never hold more than the bounds allow, and
// cut the same stream into the same packets however it is split.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "net/PacketReader.h"
#include "protocol/MsnCommand.h"
#include "protocol/MsnPacket.h"
#include "protocol/ProtocolLimits.h"

namespace
{
struct Outcome
{
    std::vector<std::string> packets;
    bool error = false;
};

void Drain(PacketReader& reader, Outcome& out)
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

Outcome Cut(const uint8_t* data, size_t size, size_t piece)
{
    PacketReader reader;
    Outcome out;
    for (size_t at = 0; at < size && !out.error; at += piece) {
        const size_t length = std::min(piece, size - at);
        reader.Feed(data + at, length);
        Drain(reader, out);
        // Never more than one piece on top of the longest line.
        FUZZ_CHECK(reader.GetPendingLength() <= kMaxLineLength + 1 + piece + kMaxPayloadLength);
    }
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool initialised = (InitialiseFuzzTarget(), true);
    (void)initialised;
    if (size == 0)
        return 0;
    // The first byte picks the piece size for the second cutting.
    const size_t piece = 1 + data[0] % 97;
    const Outcome whole = Cut(data + 1, size - 1, size);
    const Outcome pieces = Cut(data + 1, size - 1, piece);
    FUZZ_CHECK(whole.error == pieces.error);
    if (!whole.error)
        FUZZ_CHECK(whole.packets == pieces.packets);
    return 0;
}
