/*
 * Checks that each list code parses back to the same list and that near-miss codes are refused.
 */
#include <gtest/gtest.h>

#include "commands/MsnList.h"

TEST(MsnList, CodesRoundTripAndOthersAreRefused)
{
    for (MsnList list : {MsnList::Forward, MsnList::Allow, MsnList::Block, MsnList::Reverse})
        EXPECT_EQ(ParseListCode(ListCode(list)), list);
    EXPECT_EQ(ListCode(MsnList::Reverse), "RL");
    // Lowercase, padded, one-letter and empty codes all fail.
    for (const char* other : {"", "fl", "PL", "FL ", "F"})
        EXPECT_FALSE(ParseListCode(other).has_value()) << other;
}
