#include <gtest/gtest.h>

#include <array>
#include <set>

#include "util/Random.h"

TEST(Random, RangeEndsAreIncludedAndNeverPassed)
{
    const struct
    {
        uint32_t low;
        uint32_t high;
    } cases[] = {{7, 7}, {1, 3}, {0xFFFFFFFE, 0xFFFFFFFF}, {0, 0xFFFFFFFF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << ".." << c.high);
        std::set<uint32_t> seen;
        for (int i = 0; i < 300; ++i) {
            const uint32_t value = RandomInRange(c.low, c.high);
            ASSERT_GE(value, c.low);
            ASSERT_LE(value, c.high);
            seen.insert(value);
        }
        // Small ranges are hit everywhere, the full one is not stuck.
        if (c.high - c.low < 3)
            EXPECT_EQ(seen.size(), size_t(c.high - c.low + 1));
        else
            EXPECT_GT(seen.size(), 290u);
    }
}

TEST(Random, BytesFillEveryPositionOfTheBuffer)
{
    // A nonce only partly filled could be guessed: across a few draws every
    // byte position must take more than one value.
    std::array<std::set<uint8_t>, 16> seen;
    for (int draw = 0; draw < 8; ++draw) {
        std::array<uint8_t, 16> nonce{};
        RandomBytes(nonce.data(), nonce.size());
        for (size_t i = 0; i < nonce.size(); ++i)
            seen[i].insert(nonce[i]);
    }
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_GT(seen[i].size(), 1u) << "byte " << i;
}
