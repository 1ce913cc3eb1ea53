/*
 * Checks a table of unit conversions, then reads two timebases before and after a sleep to see
 * that both advance by at least that long, each in its own unit.
 */
#include "platform/ksl/Timer.h"

#include <gtest/gtest.h>

TEST(Timer, ConvertsBetweenUnitsRoundingDownAndSaturating)
{
    struct Case
    {
        uint64_t value;
        tTimerTimeUnit from, to;
        uint64_t expected;
        tStatus status;
    };
    // 1'999 microseconds are 1.999 milliseconds and give 1, as fractions are dropped. UINT64_MAX /
    // 1000 + 1 is the smallest number of seconds whose milliseconds no longer fit in 64 bits, so
    // the result stays at the largest value with an error. Unit 0 is no unit and gives 0.
    const Case cases[] = {
        {10, kTimerUnitMilliseconds, kTimerUnitMicroseconds, 10'000, 0},
        {1'999, kTimerUnitMicroseconds, kTimerUnitMilliseconds, 1, 0},
        {3, kTimerUnitSeconds, kTimerUnitNanoseconds, 3'000'000'000, 0},
        {7, kTimerUnitMicroseconds, kTimerUnitMicroseconds, 7, 0},
        {UINT64_MAX / 1000 + 1, kTimerUnitSeconds, kTimerUnitMilliseconds, UINT64_MAX, kKslStatusOutOfRange},
        {5, 0, kTimerUnitSeconds, 0, kKslStatusBadParameter},
    };
    for (const auto& c : cases) {
        tStatus status = 0;
        EXPECT_EQ(tTimerUtility::convert(c.value, c.from, c.to, &status), c.expected) << c.value;
        EXPECT_EQ(status, c.status) << c.value;
    }
}

TEST(Timer, TheTimebasesCountForwardInTheirUnits)
{
    const tTimerTimebasePrecise precise;
    const tTimerTimebaseEfficient efficient;
    const uint64_t p0 = precise.getCounterValue(), e0 = efficient.getCounterValue();
    tTimerTimeWasterSleep sleeper;
    ASSERT_TRUE(sleeper.canSleepNow());
    tStatus status = 0;
    sleeper.sleep(2, kTimerUnitMilliseconds, &status);
    EXPECT_EQ(status, 0);
    // Two milliseconds are 2,000,000 nanoseconds here and 2,000 microseconds below. A sleep may
    // last longer, so there is no upper bound.
    EXPECT_GE(precise.getCounterValue() - p0, 2'000'000u);
    EXPECT_GE(efficient.getCounterValue() - e0, 2'000u);
    EXPECT_EQ(precise.getResolutionUnit(), kTimerUnitNanoseconds);
    EXPECT_EQ(efficient.getResolutionUnit(), kTimerUnitMicroseconds);
}
