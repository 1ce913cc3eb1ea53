/*
 * Checks the mapping between a single old signal number and a pair of type and identifier. Each
 * number in the table is converted to its pair and back, so the two functions must agree, and
 * values outside the mapping must be refused.
 */
#include "vexa/source/User/Interface/SignalNumbers.h"

#include <gtest/gtest.h>

using namespace SignalNumbers;

namespace {

TEST(SignalNumbers, OldNumbersNameLinesAndStatusSignals)
{
    struct Case
    {
        uint32_t old;
        uint32_t type;
        uint32_t identifier;
    };
    // Type 1 comes from two ranges: 4 to 7 give identifiers 0 to 3, and 12 to 14 give 4 to 6. Type
    // 4 keeps the old number as its identifier.
    const Case cases[] = {
        {0, 0, 0},   {3, 0, 3},  {4, 1, 0},  {7, 1, 3},  {8, 4, 8},   {9, 4, 9},
        {11, 4, 11}, {12, 1, 4}, {13, 1, 5}, {14, 1, 6}, {15, 4, 15}, {16, 4, 16},
    };
    for (const Case& c : cases) {
        // No case expects 99, so an output left unset fails the comparison.
        uint32_t type = 99;
        uint32_t identifier = 99;
        ASSERT_TRUE(OldSignalToSignal(c.old, type, identifier)) << c.old;
        EXPECT_EQ(type, c.type) << c.old;
        EXPECT_EQ(identifier, c.identifier) << c.old;
        uint32_t back = 99;
        ASSERT_TRUE(SignalToOldSignal(type, identifier, back)) << c.old;
        EXPECT_EQ(back, c.old);
    }
    for (uint32_t old : {17u, 20u, 0xFFFFFFFFu}) {
        uint32_t type = 0;
        uint32_t identifier = 0;
        EXPECT_FALSE(OldSignalToSignal(old, type, identifier)) << old;
    }
}

TEST(SignalNumbers, OnlyExternalQlnkAndStatusSignalsHaveAnOldNumber)
{
    uint32_t old = 0;
    EXPECT_FALSE(SignalToOldSignal(1, 7, old)) << "QLNK has lines 0 to 6";
    EXPECT_FALSE(SignalToOldSignal(2, 0, old));
    EXPECT_FALSE(SignalToOldSignal(0xFFFFFFFF, 0, old));
    ASSERT_TRUE(SignalToOldSignal(4, 16, old));
    EXPECT_EQ(old, 16u);
}

} // namespace
