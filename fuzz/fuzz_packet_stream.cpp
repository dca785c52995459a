// The transports' stream cutter on arbitrary bytes, fed in arbitrary
// pieces: it must never crash, never hold more than the bounds allow, and
// cut the same stream into the same packets however it is split.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "PacketDrain.h"
#include "commands/ProtocolLimits.h"

namespace
{
PacketOutcome Cut(const uint8_t* data, size_t size, size_t piece)
{
    PacketReader reader;
    PacketOutcome out;
    for (size_t at = 0; at < size && !out.error; at += piece) {
        const size_t length = std::min(piece, size - at);
        reader.Feed(data + at, length);
        DrainPackets(reader, out);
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
    const PacketOutcome whole = Cut(data + 1, size - 1, size);
    const PacketOutcome pieces = Cut(data + 1, size - 1, piece);
    FUZZ_CHECK(whole.error == pieces.error);
    if (!whole.error)
        FUZZ_CHECK(whole.packets == pieces.packets);
    return 0;
}
