/*
 * Drives TimeoutTimer with a counter that moves only when a test or the fake sleeper changes it,
 * so timeouts, expiry and waits come out as exact counts of microseconds. The timer reads
 * g_counter through TestTimebase, and its waits advance it through TestSleeper. Both globals
 * outlive a single test, so the tests compare differences of the counter and put g_canSleep back
 * to true. Only the last test runs on the platform's own clocks.
 */
#include "vexa/shared/TimeoutTimer.h"

#include <gtest/gtest.h>

namespace {

// A timebase whose counter the test moves: one count is a microsecond.
uint64_t g_counter = 1'000;

struct TestTimebase
{
    uint64_t getCounterValue(tStatus* = nullptr) const { return g_counter; }
    uint64_t getResolutionValue() const { return 1; }
    tTimerTimeUnit getResolutionUnit() const { return kTimerUnitMicroseconds; }
};

bool g_canSleep = true;

// Sleeping moves the test's clock.
struct TestSleeper
{
    tTimerTimeUnit getResolutionUnit() const { return kTimerUnitMicroseconds; }
    bool canSleepNow() const { return g_canSleep; }
    void sleep(uint64_t value, tTimerTimeUnit unit, tStatus* status)
    {
        // Nothing else moves this clock during a wait, so a wait reaches its deadline only through
        // this addition.
        g_counter += tTimerUtility::convert(value, unit, kTimerUnitMicroseconds, status);
    }
};

using Timer = TimeoutTimer<TestTimebase, TestSleeper>;

} // namespace

TEST(TimeoutTimer, RoundsTheDeadlineUpByOneCounterStep)
{
    tStatus status = 0;
    // 10 milliseconds are 10'000 counts, plus one: a timer may start just before the counter
    // steps, and a bare 10'000 could then end almost one count early.
    EXPECT_EQ(Timer(10, kTimerUnitMilliseconds, false, &status).getTimeoutInResolutionUnit(), 10'001u);
    // A zero timeout is stored as 2 counts, so it still runs at 0 and 1 elapsed counts and expires
    // at 2.
    Timer zero(0, kTimerUnitMilliseconds, true, &status);
    EXPECT_EQ(zero.getTimeoutInResolutionUnit(), 2u);
    EXPECT_FALSE(zero.isExpired(&status));
    g_counter += 1;
    EXPECT_FALSE(zero.isExpired(&status));
    g_counter += 1;
    EXPECT_TRUE(zero.isExpired(&status));
    EXPECT_EQ(Timer(UINT64_MAX, kTimerUnitMicroseconds, false).getTimeoutInResolutionUnit(), UINT64_MAX)
        << "no overflow";
    EXPECT_EQ(status, 0);
}

TEST(TimeoutTimer, MeasuresElapsedAndRemainingTime)
{
    tStatus status = 0;
    Timer timer(5, kTimerUnitMilliseconds, false, &status);
    g_counter += 100;
    EXPECT_EQ(timer.getElapsedTime(kTimerUnitMicroseconds, &status), 0u) << "not started";
    timer.start(&status);
    const uint64_t started = g_counter;
    g_counter += 2'500;
    EXPECT_EQ(timer.getElapsedTime(kTimerUnitMicroseconds, &status), 2'500u);
    // 2'500 microseconds are cut to 2 whole milliseconds, not rounded up.
    EXPECT_EQ(timer.getElapsedTime(kTimerUnitMilliseconds, &status), 2u);
    // The stored timeout is 5'001 counts, and 5'001 - 2'500 leaves 2'501.
    EXPECT_EQ(timer.getRemainingTime(kTimerUnitMicroseconds, &status), 2'501u);

    timer.start(&status);
    EXPECT_EQ(status, kKslStatusBadState);
    status = 0;
    timer.setTimeout(1, kTimerUnitSeconds, &status);
    EXPECT_EQ(status, kKslStatusBadState) << "not while it runs";
    status = 0;
    EXPECT_EQ(timer.getElapsedTime(kTimerUnitMicroseconds, &status), g_counter - started) << "the first start stays";

    g_counter += 10'000;
    EXPECT_EQ(timer.getRemainingTime(kTimerUnitMicroseconds, &status), 0u);
    EXPECT_TRUE(timer.isExpired(&status));
    timer.restart(false);
    EXPECT_FALSE(timer.isStarted());
    EXPECT_EQ(timer.getElapsedTime(kTimerUnitMicroseconds), 0u);
    EXPECT_EQ(status, 0);
}

TEST(TimeoutTimer, WarnsWhenTheCounterGoesBackwards)
{
    Timer timer(1, kTimerUnitMilliseconds, true);
    // The counter begins at 1'000, so taking 10 away does not wrap below zero even when this test
    // runs alone.
    g_counter -= 10;
    tStatus status = 0;
    EXPECT_EQ(timer.getElapsedTime(kTimerUnitMicroseconds, &status), 0u);
    EXPECT_EQ(status, 50202);
    status = -7;
    EXPECT_TRUE(timer.isExpired(&status)) << "an error ends polling loops";
    EXPECT_EQ(timer.getRemainingTime(kTimerUnitMicroseconds, &status), 0u);
    EXPECT_EQ(status, -7);
}

TEST(TimeoutTimer, WaitsUntilTheDeadlineWhereItMaySleep)
{
    tStatus status = 0;
    Timer stopped(1, kTimerUnitMilliseconds, false);
    EXPECT_FALSE(stopped.waitUntilExpired(&status));
    EXPECT_EQ(status, kKslStatusNotStarted);
    EXPECT_FALSE(stopped.waitUntilExpired()) << "a null status is the timer's own";

    status = 0;
    Timer timer(3, kTimerUnitMilliseconds, true, &status);
    const uint64_t start = g_counter;
    EXPECT_TRUE(timer.waitUntilExpired(&status));
    // The wait lasts the stored timeout, 3'000 counts plus the extra one.
    EXPECT_EQ(g_counter - start, 3'001u);
    EXPECT_EQ(status, 0);

    g_canSleep = false;
    Timer atInterruptTime(3, kTimerUnitMilliseconds, true);
    EXPECT_FALSE(atInterruptTime.waitUntilExpired(&status));
    EXPECT_EQ(status, kKslStatusBadState);
    // The expectations above do not end the test when they fail, so this line is still reached and
    // later waits may sleep again.
    g_canSleep = true;
}

TEST(TimeoutTimer, RunsOnThePlatformTimebases)
{
    TimeoutTimer<tTimerTimebaseEfficient> efficient(3, kTimerUnitMilliseconds, true);
    EXPECT_TRUE(efficient.waitUntilExpired());
    EXPECT_GE(efficient.getElapsedTime(kTimerUnitMicroseconds), 3'000u);
    TimeoutTimer<tTimerTimebasePrecise> precise(1, kTimerUnitMicroseconds, true);
    // One microsecond becomes 1'000 counts plus one, so this timebase counts in nanoseconds.
    EXPECT_EQ(precise.getTimeoutInResolutionUnit(), 1'001u);
    EXPECT_TRUE(precise.waitUntilExpired());
}
