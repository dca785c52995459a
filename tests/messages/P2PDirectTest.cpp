/*
 * Tests the pieces of a direct P2P handshake: converting GUID text to bytes, random GUIDs and ids,
 * the greeting, and the nonce packet. GuidToBytes feeds AppendP2PNoncePacket, which places the 16
 * GUID bytes at the end of a P2P header. The byte layout checked in TextToBinaryLayout is
 * therefore the one that goes on the wire.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "messages/Guid.h"
#include "messages/P2PDirectHandshake.h"
#include "messages/P2PHeader.h"
#include "messages/SLPBuilders.h"

namespace {

std::vector<uint8_t> Bytes(const ByteBuffer& buffer)
{
    return buffer.ToVector();
}

} // namespace

TEST(Guid, TextToBinaryLayout)
{
    uint8_t bytes[16];
    ASSERT_TRUE(GuidToBytes(kDirectNonceGuid, bytes));
    // The first three groups are stored byte-reversed and the last two in text order: 5B0E93C7
    // becomes C7 93 0E 5B and 2A64 becomes 64 2A, while 8E37 stays 8E 37.
    const std::vector<uint8_t> expected = {0xC7, 0x93, 0x0E, 0x5B, 0x64, 0x2A, 0x1D, 0x4F,
                                           0x8E, 0x37, 0xC6, 0xA9, 0x0D, 0x41, 0xB2, 0x5F};
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 16), expected);
    // Lowercase hex without braces gives the same bytes, so case does not matter.
    ASSERT_TRUE(GuidToBytes("5b0e93c7-2a64-4f1d-8e37-c6a90d41b25f", bytes));
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 16), expected);

    // Refused: empty text, an unmatched brace, a missing digit, a wrong separator, a non-hex
    // digit, and braces around undashed hex.
    for (const char* bad : {"", "{5B0E93C7-2A64-4F1D-8E37-C6A90D41B25F", "5B0E93C7-2A64-4F1D-8E37-C6A90D41B25",
                            "5B0E93C7-2A64-4F1D-8E37+C6A90D41B25F", "5B0E93C7-2A64-4F1D-8E37-C6A90D41B25G",
                            "{5B0E93C72A644F1D8E37C6A90D41B25F}"}) {
        EXPECT_FALSE(GuidToBytes(bad, bytes)) << bad;
    }
}

TEST(Guid, NewGuidShapeAndVariety)
{
    std::set<wxString> seen;
    for (int i = 0; i < 200; ++i) {
        const wxString guid = NewGuid();
        // 36 characters is the dashed form without braces, 32 hex digits plus four hyphens.
        ASSERT_EQ(guid.length(), 36u) << guid;
        uint8_t bytes[16];
        EXPECT_TRUE(GuidToBytes(guid, bytes)) << guid;
        EXPECT_EQ(guid, guid.Lower());
        seen.insert(guid);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(Guid, RandomIdsStayInRangeAndDifferWithinOneSecond)
{
    // With 100 draws from 32767 values, about 100·99/2/32767 ≈ 0.15 colliding pairs are expected,
    // so requiring more than 90 distinct ids leaves wide room.
    std::set<uint32_t> seen;
    for (int i = 0; i < 100; ++i) {
        const uint32_t id = RandomId();
        EXPECT_GE(id, 1u);
        EXPECT_LE(id, 32767u);
        seen.insert(id);
    }
    // Session ids drawn back to back must not collide as a rule.
    EXPECT_GT(seen.size(), 90u);
}

TEST(P2PDirectHandshake, GreetingBytes)
{
    ByteBuffer out;
    AppendP2PGreeting(out);
    // The greeting is a 4-byte little-endian length of 4, then the bytes f, o, o and a zero.
    EXPECT_EQ(Bytes(out), (std::vector<uint8_t>{4, 0, 0, 0, 'f', 'o', 'o', 0}));
    // IsP2PGreeting looks at the bytes after the prefix and needs all four of them.
    EXPECT_TRUE(IsP2PGreeting(out.GetData() + 4, 4));
    EXPECT_FALSE(IsP2PGreeting(out.GetData() + 4, 3));
    EXPECT_FALSE(IsP2PGreeting(reinterpret_cast<const uint8_t*>("fo\0\0"), 4));
}

TEST(P2PDirectHandshake, NoncePacket)
{
    ByteBuffer out;
    ASSERT_TRUE(AppendP2PNoncePacket(out, kDirectNonceGuid));
    // 52 bytes: the 4-byte length prefix holding 48, then one 48-byte header and nothing after it.
    ASSERT_EQ(out.GetLength(), 52u);
    EXPECT_EQ(out[0], 48);
    P2PHeader header;
    ASSERT_TRUE(header.Read(out.GetData() + 4, 48));
    EXPECT_EQ(header.identifier, 1024u);
    EXPECT_EQ(header.flags, uint32_t(kP2PFlagHandshake));
    EXPECT_EQ(header.sessionId | header.offset | header.totalSize | header.length, 0u);
    uint8_t guid[16];
    GuidToBytes(kDirectNonceGuid, guid);
    // Buffer bytes 36 to 51 are header bytes 32 to 47, the ack identifier, ack unique id and ack
    // size fields, and they hold the GUID bytes.
    EXPECT_EQ(std::vector<uint8_t>(out.GetData() + 36, out.GetData() + 52), std::vector<uint8_t>(guid, guid + 16));

    ByteBuffer untouched;
    // A GUID that does not parse leaves the buffer untouched, so no partly written packet remains.
    EXPECT_FALSE(AppendP2PNoncePacket(untouched, "not a guid"));
    EXPECT_TRUE(untouched.IsEmpty());
}

