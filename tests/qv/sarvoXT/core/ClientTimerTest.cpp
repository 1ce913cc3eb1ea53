// Client timers on a running reactor, as a host schedules and drives them.
#include "AceFixture.h"

#include "qv/sarvoXT/Status.h"
#include "qv/sarvoXT/qvsxtcor/ClientTimerManager.h"
#include "tests/support/Environment.h"
#include "tests/support/HeldPoint.h"
#include "tests/support/OwnProcess.h"

#include <atomic>
#include <functional>
#include <mutex>

namespace {

using namespace qv::sarvoXT;
using namespace qv::sarvoXT::XTCore;
using qv::bxl::SmartPtr;
using qv::bxl::StatusChain;

class Owner : public qv::bxl::RefCountedImplementation<ITimerOwner, qv::bxl::RefCountedThreadSafePolicy>
{
public:
    void tick(uint32_t handle, StatusChain&) override
    {
        std::lock_guard<std::mutex> guard(mutex);
        lastHandle = handle;
        ++ticks;
        if (onTick)
            onTick();
    }
    void setOnTick(std::function<void()> action)
    {
        std::lock_guard<std::mutex> guard(mutex);
        onTick = std::move(action);
    }

    std::atomic<uint32_t> lastHandle{0};
    std::atomic<int> ticks{0};

private:
    std::mutex mutex;
    std::function<void()> onTick;
};

class ClientTimerTest : public test::AceTest
{
protected:
    void SetUp() override
    {
        test::AceTest::SetUp();
        RunReactor();
        manager = std::make_unique<ClientTimerManager>(reactor.get());
        owner = new Owner;
    }
    void TearDown() override
    {
        manager.reset();
        owner.reset();
        StopReactor();
        test::AceTest::TearDown();
    }

    std::unique_ptr<ClientTimerManager> manager;
    SmartPtr<Owner> owner;
};

TEST_F(ClientTimerTest, ARepeatingTimerTicksWithItsHandleUntilStopped)
{
    StatusChain status;
    SmartPtr<ITimer> timer = manager->scheduleTimer(0.05, true, true, 7, owner.get(), status);
    ASSERT_TRUE(timer);
    EXPECT_EQ(status.code(), 0);
    EXPECT_TRUE(timer->running(status));
    EXPECT_TRUE(test::Eventually([&] { return owner->ticks >= 3; }));
    EXPECT_EQ(owner->lastHandle, 7u);
    timer->stop(status);
    EXPECT_EQ(status.code(), 0);
    EXPECT_FALSE(timer->running(status));
}

TEST_F(ClientTimerTest, ArgumentsAndStatesAreChecked)
{
    StatusChain status;
    EXPECT_FALSE(manager->scheduleTimer(0.1, true, true, 1, {}, status));
    EXPECT_EQ(status.code(), status::k_InvalidArgument);

    SmartPtr<ITimer> timer = manager->scheduleTimer(10, true, false, 1, owner.get(), status);
    ASSERT_TRUE(timer);
    EXPECT_FALSE(timer->running(status));
    timer->stop(status);
    EXPECT_EQ(status.code(), status::k_InvalidArgument);
    timer->changePeriod(1.0, status);
    EXPECT_EQ(status.code(), status::k_InvalidOperation);
    EXPECT_EQ(timer->period(status), 10);
    timer->changePeriod(0, status);
    EXPECT_EQ(status.code(), status::k_InvalidArgument);
    timer->start(-1, status);
    EXPECT_EQ(status.code(), status::k_InvalidArgument);
    timer->start(status);
    EXPECT_EQ(status.code(), 0);
    timer->start(status);
    EXPECT_EQ(status.code(), status::k_InvalidArgument);
    timer->changePeriod(0, status);
    EXPECT_EQ(status.code(), status::k_InvalidArgument);
    timer->changePeriod(20, status);
    EXPECT_EQ(status.code(), 0);
    EXPECT_EQ(timer->period(status), 20);

    // A period that was never checked is not handed to the reactor.
    SmartPtr<ITimer> zero = manager->scheduleTimer(0, false, true, 1, owner.get(), status);
    EXPECT_FALSE(zero);
    EXPECT_EQ(status.code(), status::k_InvalidArgument);
}

TEST_F(ClientTimerTest, AOneShotTimerEndsBeforeItsTickSoTheOwnerMayStartItAgain)
{
    StatusChain status;
    SmartPtr<ITimer> timer = manager->scheduleTimer(0.02, false, false, 3, owner.get(), status);
    ASSERT_TRUE(timer);
    std::atomic<int32_t> stopAnswer{0}, restartAnswer{-1};
    owner->setOnTick([&] {
        StatusChain inTick;
        timer->stop(inTick);
        stopAnswer = inTick.code();
        if (owner->ticks == 1) {
            timer->start(inTick);
            restartAnswer = inTick.code();
        }
    });
    timer->start(status);
    EXPECT_TRUE(test::Eventually([&] { return owner->ticks == 2 && !timer->running(status); }));
    EXPECT_EQ(stopAnswer, status::k_InvalidArgument);
    EXPECT_EQ(restartAnswer, 0);
    owner->setOnTick(nullptr);
}

TEST_F(ClientTimerTest, TheManagersEndWaitsForATickUnderWayAndTheTickLeavesTheLetGoOwnerAlone)
{
    if (test::HandedToAProcessOfItsOwn())
        return;
    // The reactor thread is held in the expiry, holding the timer, until the manager's end waits for it.
    test::HeldPoint& point = test::HeldPoint::Arm("ClientTimer::tick", "ClientTimerManager::awaitExpiries");
    StatusChain status;
    SmartPtr<ITimer> timer = manager->scheduleTimer(0.01, false, true, 3, owner.get(), status);
    ASSERT_TRUE(timer);
    ASSERT_TRUE(test::Eventually([&] { return point.held(); }));
    timer.reset();
    manager.reset();
    point.open();
    // The expiry let go of the timer, whose last release needs the manager, before the manager went.
    EXPECT_TRUE(point.passed());
    EXPECT_EQ(owner->ticks, 0);
}

TEST_F(ClientTimerTest, AnExpiryOfAnEarlierStartDoesNothingToTheRestartedTimer)
{
    StatusChain status;
    SmartPtr<ITimer> timer = manager->scheduleTimer(30, false, true, 3, owner.get(), status);
    ASSERT_TRUE(timer);
    // The expiry of the first start was on its way when the timer was stopped and started again.
    const void* earlier = static_cast<ClientTimer*>(timer.get())->expiryArgument();
    timer->stop(status);
    timer->start(0.05, status);
    ASSERT_EQ(status.code(), 0);
    manager->handle_timeout(ACE_Time_Value::zero, earlier);
    EXPECT_EQ(owner->ticks, 0);
    EXPECT_TRUE(timer->running(status));
    // The restart's own expiry still comes, once.
    EXPECT_TRUE(test::Eventually([&] { return owner->ticks == 1 && !timer->running(status); }));
}

TEST_F(ClientTimerTest, ChangingTheRunningOneShotsPeriodKeepsItOneShot)
{
    StatusChain status;
    SmartPtr<ITimer> timer = manager->scheduleTimer(0.05, false, true, 3, owner.get(), status);
    timer->changePeriod(0.01, status);
    EXPECT_EQ(status.code(), 0);
    EXPECT_TRUE(test::Eventually([&] { return owner->ticks == 1 && !timer->running(status); }));
    // A repeating timer left behind would tick again within a few of its periods.
    SmartPtr<ITimer> later = manager->scheduleTimer(0.2, false, true, 4, owner.get(), status);
    EXPECT_TRUE(test::Eventually([&] { return owner->lastHandle == 4u; }));
    EXPECT_EQ(owner->ticks, 2);
    EXPECT_EQ(timer->period(status), 0.01);
}

TEST_F(ClientTimerTest, SlotIdsAreReusedAndTheTableGrowsTwoNPlusOne)
{
    StatusChain status;
    std::vector<SmartPtr<ITimer>> timers;
    for (int i = 0; i < 10; ++i)
        timers.push_back(manager->scheduleTimer(60, false, false, uint32_t(i), owner.get(), status));
    EXPECT_EQ(manager->capacity(), 15u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(static_cast<ClientTimer*>(timers[i].get())->slotId(), uint32_t(i + 1));
    timers[2].reset();
    timers[4].reset();
    SmartPtr<ITimer> first = manager->scheduleTimer(60, false, false, 0, owner.get(), status);
    SmartPtr<ITimer> second = manager->scheduleTimer(60, false, false, 0, owner.get(), status);
    EXPECT_EQ(static_cast<ClientTimer*>(first.get())->slotId(), 5u);
    EXPECT_EQ(static_cast<ClientTimer*>(second.get())->slotId(), 3u);
}

TEST_F(ClientTimerTest, ReleasingARunningTimerCancelsIt)
{
    StatusChain status;
    SmartPtr<ITimer> timer = manager->scheduleTimer(0.05, true, true, 1, owner.get(), status);
    timer.reset();
    SmartPtr<ITimer> marker = manager->scheduleTimer(0.3, false, true, 2, owner.get(), status);
    EXPECT_TRUE(test::Eventually([&] { return owner->lastHandle == 2u; }));
    EXPECT_EQ(owner->ticks, 1);
}

} // namespace
