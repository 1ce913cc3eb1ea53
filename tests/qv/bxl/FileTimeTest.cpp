#include "qv/bxl/FileTime.h"

#include <gtest/gtest.h>

using namespace qv::bxl;

TEST(FileTime, DaysAndNanoseconds)
{
    EXPECT_EQ(inline_NanosecsToDays(86400000000000), 1.0);
    EXPECT_EQ(inline_NanosecsToDays(43200000000000), 0.5);
    EXPECT_EQ(inline_NanosecsToDays(0), 0.0);
    EXPECT_EQ(inline_DaysToNanosecs(1.5), 129600000000000u);
    EXPECT_EQ(inline_DaysToNanosecs(36526.75), 3155911200000000000u);
}

TEST(FileTime, LargeCountsAreCutToFiftyThreeBits)
{
    // 2^53 + 1 would round to 2^53 either way; 2^54 + 3 rounds up to 2^54 + 4 but is cut to 2^54.
    EXPECT_EQ(inline_UnsignedToDouble((uint64_t(1) << 54) + 3), 18014398509481984.0);
    EXPECT_EQ(inline_UnsignedToDouble(0xFFFFFFFFFFFFFFFF), 18446744073709549568.0);
    EXPECT_EQ(inline_UnsignedToDouble((uint64_t(1) << 52) - 1), 4503599627370495.0);
    EXPECT_EQ(inline_UnsignedToDouble(uint64_t(1) << 52), 4503599627370496.0);
}

TEST(FileTime, FileTimeCounts)
{
    EXPECT_EQ(inline_NanosecsToFileTime(0), 94353120000000000u);
    EXPECT_EQ(inline_FileTimeToNanosecs(94353120000000000), 0u);
    EXPECT_EQ(inline_NanosecsToFileTime(199), 94353120000000001u);
    const FileTimePair pair = inline_NanosecsToFileTimePair(0);
    EXPECT_EQ(pair.low, 0xA90CC000u);
    EXPECT_EQ(pair.high, 0x014F35A9u);
    EXPECT_EQ(inline_FileTimePairToNanosecs({0xA90CC064, 0x014F35A9}), 10000u);
    EXPECT_EQ(inline_FileTimeToDays(94353120000000000 + 864000000000), 1.0);
    EXPECT_EQ(inline_DaysToFileTime(1.0), 94353120000000000u + 864000000000u);
    EXPECT_EQ(inline_FileTimeToNanosecs(94353119999999999), 0xFFFFFFFFFFFFFF9Cu); // wraps before 1899
}
