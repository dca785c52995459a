/*
 * Tests P2PReassembler. It buffers the parts of messages whose payload is shorter than their total
 * size, keyed by identifier, and returns one joined message once the bytes reach that total. It
 * refuses parts that claim an oversize total and drops a message whose parts overflow it. It keeps
 * at most kMaxPending messages, dropping the oldest first.
 */
#include <gtest/gtest.h>

#include <string>

#include "messages/P2PReassembler.h"

namespace {

// The offset is left at its default; the tests rely only on the order parts arrive in.
P2PMessage Part(uint32_t identifier, uint64_t totalSize, const std::string& data)
{
    P2PMessage part;
    part.SetIdentifier(identifier);
    part.SetTotalSize(totalSize);
    part.SetLength(static_cast<uint32_t>(data.size()));
    part.SetPayload(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    return part;
}

} // namespace

TEST(P2PReassembler, JoinsPartsInArrivalOrderOnceComplete)
{
    const std::string slp = "INVITE MSNMSGR:me@x.com MSNSLP/1.0\r\nTo: <msnmsgr:me@x.com>\r\n\r\nA: 1\r\n\r\n";
    // The last part takes the remainder, so the three pieces always add up to slp.size().
    const size_t third = slp.size() / 3;
    P2PReassembler reassembler;
    // A part is a message whose payload is shorter than its total, so the whole SLP in one packet
    // is not a part.
    EXPECT_TRUE(P2PReassembler::IsPart(Part(5, slp.size(), slp.substr(0, third))));
    EXPECT_FALSE(P2PReassembler::IsPart(Part(5, slp.size(), slp)));

    EXPECT_EQ(reassembler.Add(Part(5, slp.size(), slp.substr(0, third))), nullptr);
    // An unrelated message interleaved does not disturb it.
    EXPECT_EQ(reassembler.Add(Part(6, 100, "zz")), nullptr);
    EXPECT_EQ(reassembler.Add(Part(5, slp.size(), slp.substr(third, third))), nullptr);
    auto whole = reassembler.Add(Part(5, slp.size(), slp.substr(2 * third)));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->GetPayload().ToStdString(), slp);
    // The joined message reports the full length, not the length of its last part.
    EXPECT_EQ(whole->GetLength(), slp.size());
    // The one pending message is identifier 6; completing identifier 5 removed it.
    EXPECT_EQ(reassembler.GetPendingCount(), 1u);
    ASSERT_TRUE(whole->ParseSLP());
    EXPECT_EQ(whole->GetSLP()->GetField("A"), "1");
}

TEST(P2PReassembler, RefusesOversizeAndOverflowingParts)
{
    P2PReassembler reassembler;
    // A claimed size beyond the limit is never buffered.
    EXPECT_EQ(reassembler.Add(Part(1, P2PReassembler::kMaxMessageSize + 1, "x")), nullptr);
    // A total of 0x100000000 is refused as well and leaves nothing buffered.
    EXPECT_EQ(reassembler.Add(Part(2, 0x100000000ull, "x")), nullptr);
    EXPECT_EQ(reassembler.GetPendingCount(), 0u);

    // Data past the announced size drops the whole message.
    EXPECT_EQ(reassembler.Add(Part(3, 4, "ab")), nullptr);
    EXPECT_EQ(reassembler.Add(Part(3, 4, "cde")), nullptr);
    EXPECT_EQ(reassembler.GetPendingCount(), 0u);
    // A fresh start under the same identifier works afterwards.
    EXPECT_EQ(reassembler.Add(Part(3, 4, "ab")), nullptr);
    ASSERT_NE(reassembler.Add(Part(3, 4, "cd")), nullptr);
}

TEST(P2PReassembler, HoldsABoundedNumberOfMessages)
{
    P2PReassembler reassembler;
    for (uint32_t id = 1; id <= P2PReassembler::kMaxPending + 5; ++id)
        reassembler.Add(Part(id, 10, "a"));
    // With kMaxPending + 5 one-byte starts, the five oldest, ids 1 to 5, are evicted.
    EXPECT_EQ(reassembler.GetPendingCount(), P2PReassembler::kMaxPending);
    // The oldest were dropped: their next part starts over instead of completing.
    EXPECT_EQ(reassembler.Add(Part(1, 2, "b")), nullptr);
    // The newest id kept its first byte, "a", so nine more bytes reach its total of 10.
    auto newest = reassembler.Add(Part(P2PReassembler::kMaxPending + 5, 10, "bcdefghij"));
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->GetPayload().ToStdString(), "abcdefghij");
}
