#include "qv/bxl/osdep/CallQPC.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

using qv::bxl::osdep::CallQPC;

TEST(CallQPC, ScalesTicksWithoutOverflow)
{
    EXPECT_EQ(CallQPC::Scale(3 * 33000000, CallQPC::k_MILLI, 33000000), 3000u);
    EXPECT_EQ(CallQPC::Scale(2999, CallQPC::k_MILLI, 1000000), 2u); // rounded down
    EXPECT_EQ(CallQPC::Scale(1000000001, CallQPC::k_FILETIME, 1000000000), 10000000u);
    EXPECT_EQ(CallQPC::Scale(123456789, CallQPC::k_MICRO, 1000000000), 123456u);
    EXPECT_EQ(CallQPC::Scale(5000000000, CallQPC::k_SECOND, 1000000000), 5u);
    EXPECT_EQ(CallQPC::Scale(1000, 250, 1000), 4000000u); // 1e9 / 250 units per second
    // Ten years of nanosecond ticks in 100-ns units: ticks x 10^7 far exceeds 64 bits.
    const uint64_t tenYears = uint64_t(315360000) * 1000000000;
    EXPECT_EQ(CallQPC::Scale(tenYears, CallQPC::k_FILETIME, 1000000000), uint64_t(3153600000000000));
    EXPECT_EQ(CallQPC::Scale(0xFFFFFFFFFFFFFFFF, CallQPC::k_MILLI, 4294967295), 4294967297000u);
    EXPECT_EQ(CallQPC::Scale(10, CallQPC::k_MILLI, 0), 0u);
}

TEST(CallQPC, FollowsThePlatformCounter)
{
    const CallQPC timer;
    EXPECT_GT(timer.frequency, 0u);
    const uint64_t start = timer.now(CallQPC::k_MICRO);
    EXPECT_TRUE(test::Eventually([&] { return timer.now(CallQPC::k_MICRO) > start + 1000; }));
    EXPECT_GE(timer.now(CallQPC::k_MILLI), start / 1000);
}
