#include "qv/bxl/osdep/Atomic.h"
#include "qv/bxl/osdep/Event.h"
#include "qv/bxl/osdep/Memory.h"
#include "qv/bxl/osdep/RecursiveMutex.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace qv::bxl::osdep;

TEST(Atomic, OperationsAnswerTheirValues)
{
    int32_t word = 0x7FFFFFFF;
    EXPECT_EQ(AtomicIncrement(&word), INT32_MIN);
    EXPECT_EQ(AtomicDecrement(&word), INT32_MAX);
    EXPECT_EQ(AtomicExchange(&word, 5), INT32_MAX);
    EXPECT_EQ(AtomicCompareExchange(&word, 4, 9), 5);
    EXPECT_EQ(AtomicCompareExchange(&word, 5, 9), 5);
    EXPECT_TRUE(AtomicIsEqual(&word, 9));
    EXPECT_TRUE(AtomicIsGreater(&word, -1));
    EXPECT_TRUE(AtomicIsGreaterOrEqual(&word, 9));
    EXPECT_TRUE(AtomicIsNotEqual(&word, 8));
}

TEST(Memory, ExhaustionThrowsButAnEmptyReallocationDoesNot)
{
    void* block = Allocate(16);
    EXPECT_NO_THROW(Reallocate(block, 0));
    Free(nullptr);
    EXPECT_EQ(GetFreeMemory(), 0xFFFFFFFFu);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // The sanitizers end the process on a request this large instead of answering null.
    EXPECT_THROW(Allocate(SIZE_MAX), std::bad_alloc);
    EXPECT_THROW(Reallocate(nullptr, SIZE_MAX), std::bad_alloc);
#endif
}

TEST(CriticalSection, IsHeldUntilTheLastUnlockAndOnlyByItsHolder)
{
    CriticalSection section;
    section.lock();
    section.lock();
    EXPECT_TRUE(section.isLockedByCaller());
    bool otherHolds = true, otherGot = true;
    std::thread([&] {
        otherHolds = section.isLockedByCaller();
        otherGot = section.tryLock();
    }).join();
    EXPECT_FALSE(otherHolds);
    EXPECT_FALSE(otherGot);
    section.unlock();
    EXPECT_TRUE(section.isLockedByCaller());
    section.unlock();
    EXPECT_FALSE(section.isLockedByCaller());
    std::thread([&] {
        otherGot = section.tryLock();
        section.unlock();
    }).join();
    EXPECT_TRUE(otherGot);
}

TEST(Event, TimeOutsAreWholeTicksRoundedDownWithoutWrapping)
{
    EXPECT_EQ(MillisecondsToTicks(10, 60), 0u);
    EXPECT_EQ(MillisecondsToTicks(1000, 60), 60u);
    // Beyond 72 minutes at 1000 ticks a second the 32-bit product would wrap.
    EXPECT_EQ(MillisecondsToTicks(4'320'000, 1000), 4'320'000u);
    EXPECT_EQ(MillisecondsToTicks(0xFFFFFFFF, 60), 257'698'037u);
}

TEST(Event, AutomaticResetReleasesOneWaitPerSetAndSignalsDoNotAddUp)
{
    Event initially(false, true);
    EXPECT_TRUE(initially.isSignalled());
    EXPECT_TRUE(initially.tryWait());
    EXPECT_FALSE(initially.wait(10));

    Event event(false, false);
    event.set();
    event.set();
    EXPECT_TRUE(event.wait(0));
    EXPECT_FALSE(event.tryWait());
    event.set();
    event.drain();
    EXPECT_FALSE(event.tryWait());

    std::atomic<int> released = 0;
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            event.wait();
            ++released;
        });
    ASSERT_TRUE(test::Eventually([&] { return event.waitingThreads() == 3; }));
    for (int i = 1; i <= 3; ++i) {
        event.set();
        EXPECT_TRUE(test::Eventually([&] { return released == i; }));
    }
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_FALSE(event.tryWait());
}

TEST(Event, SettingAndAtOnceResettingAManualEventReleasesAllWaiters)
{
    Event event(true, false);
    constexpr int kWaiters = 6;
    std::atomic<int> released = 0;
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i)
        waiters.emplace_back([&] {
            event.wait();
            ++released;
        });
    ASSERT_TRUE(test::Eventually([&] { return event.waitingThreads() == kWaiters; }));
    event.set();
    event.reset();
    ASSERT_TRUE(test::Eventually([&] { return released == kWaiters; }));
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_FALSE(event.isSignalled());
    EXPECT_FALSE(event.wait(5));

    event.set();
    EXPECT_TRUE(event.wait(0));
    event.wait();
    EXPECT_TRUE(event.isSignalled());
}
