#include "FakeUnit.h"

#include "tests/support/Environment.h"

#include "vexa/source/User/Interrupt/UserModeInterruptHandler.h"

#include "vexa/VexaStatus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

/// A board without a device: the handler collects nothing from a kernel, so only unit checks and steps end waits.
class InterruptHandlers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        int32_t status = 0;
        handler = std::make_unique<UserModeInterruptHandler>(&unit, VEXADeviceHandle{0}, status);
        ASSERT_EQ(status, 0);
    }

    /// Runs the wait on a thread of its own that holds the board, as an export does.
    struct Waiter
    {
        std::thread thread;
        std::atomic<bool> done{false};
        std::atomic<int32_t> status{0};
    };
    void StartWaiter(Waiter& waiter, std::function<void(int32_t&)> wait)
    {
        waiter.thread = std::thread([this, &waiter, wait] {
            unit.access.Acquire();
            int32_t status = 0;
            wait(status);
            waiter.status = status;
            waiter.done = true;
            unit.access.Release();
        });
    }
    /// Reports a step as the unit does, holding the board.
    void Step(ExecutionState::Enum entry, ExecutionState::Enum next)
    {
        unit.access.Acquire();
        handler->SetUnitWatch(0, entry, next);
        unit.access.Release();
    }
    bool Armed(const std::string& what)
    {
        std::lock_guard lock(unit.interruptsMutex);
        return std::find(unit.interrupts.begin(), unit.interrupts.end(), what) != unit.interrupts.end();
    }

    test::FakeUnit unit;
    std::unique_ptr<UserModeInterruptHandler> handler;
};

TEST_F(InterruptHandlers, AWaitThatIsAlreadyOverNeitherQueuesNorGivesUpTheBoard)
{
    unit.state = ExecutionState::Running;
    unit.access.Acquire();
    int32_t status = 0;
    handler->WaitForExecutionState(0, ExecutionState::Running, ExecutionStateWaitMode::IsIn, kSyncWaitForever, status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(unit.access.HeldBy(tThreadUtility::getCurrentThreadId()));
    unit.access.Release();

    unit.state = ExecutionState::Preinitialized;
    handler->WaitForFrameStart(0, kSyncWaitForever, status);
    EXPECT_EQ(status, kErrUnitNotInitialized);
    status = 0;
    handler->WaitForFrameStart(1, kSyncWaitForever, status);
    EXPECT_EQ(status, kErrUnitNotInitialized);
}

TEST_F(InterruptHandlers, ATimedOutWaitLeavesTheListAndDisarms)
{
    unit.lastAcquired = 2;
    int32_t status = 0;
    unit.access.Acquire();
    handler->WaitForAIC(0, 3, 20, status);
    EXPECT_EQ(status, kKslStatusTimeout);
    EXPECT_EQ(unit.interrupts, (std::vector<std::string>{"+AIC", "-AIC"}));
    // The board is the caller's again.
    EXPECT_TRUE(unit.access.HeldBy(tThreadUtility::getCurrentThreadId()));

    // A buffer reached meanwhile turns the time-out into success.
    unit.lastAcquired = 3;
    status = 0;
    handler->WaitForAIC(0, 3, 20, status);
    EXPECT_EQ(status, 0);
    unit.access.Release();
    // The handler still serves: the two waits left nothing queued that a step could end.
    Step(ExecutionState::Running, ExecutionState::Stopped);
}

TEST_F(InterruptHandlers, AReportedStepEndsTheWaitsItConcernsBeforeTheUnitGoesOn)
{
    unit.state = ExecutionState::Running;
    Waiter buffer, state;
    StartWaiter(buffer, [&](int32_t& status) { handler->WaitForAIC(0, 10, kSyncWaitForever, status); });
    StartWaiter(state, [&](int32_t& status) {
        handler->WaitForExecutionState(0, ExecutionState::Stopped, ExecutionStateWaitMode::Entering, kSyncWaitForever,
                                       status);
    });
    ASSERT_TRUE(test::Eventually([&] { return unit.access.suspends == 2; }));
    Step(ExecutionState::Running, ExecutionState::Paused);
    EXPECT_FALSE(buffer.done);
    EXPECT_FALSE(state.done);
    Step(ExecutionState::Running, ExecutionState::Stopped);
    // The step has reached both waits by the time it returns.
    EXPECT_TRUE(buffer.done);
    EXPECT_TRUE(state.done);
    buffer.thread.join();
    state.thread.join();
    EXPECT_EQ(buffer.status, kErrBufferNotAvailable);
    EXPECT_EQ(state.status, 0);
}

TEST_F(InterruptHandlers, TakingTheUnitDownEndsEveryWaitButOneForThatState)
{
    unit.state = ExecutionState::Running;
    Waiter frame, down;
    StartWaiter(frame, [&](int32_t& status) { handler->WaitForFrameStart(0, kSyncWaitForever, status); });
    StartWaiter(down, [&](int32_t& status) {
        handler->WaitForExecutionState(0, ExecutionState::Preinitialized, ExecutionStateWaitMode::IsIn,
                                       kSyncWaitForever, status);
    });
    ASSERT_TRUE(test::Eventually([&] { return unit.access.suspends == 2; }));
    Step(ExecutionState::Initialized, ExecutionState::Preinitialized);
    frame.thread.join();
    down.thread.join();
    EXPECT_EQ(frame.status, kErrUnitNotInitialized);
    EXPECT_EQ(down.status, 0);
    EXPECT_TRUE(Armed("-FS"));
}

TEST_F(InterruptHandlers, AUnitCheckEndsTheStopWaitOnlyOnceTheHandlerIsResumed)
{
    unit.state = ExecutionState::Running;
    Waiter stop;
    StartWaiter(stop, [&](int32_t& status) { handler->WaitForPrimaryEngineStopped(0, kSyncWaitForever, status); });
    ASSERT_TRUE(test::Eventually([&] { return unit.access.suspends == 1; }));
    handler->Suspend();
    handler->RequestUnitCheck(0);
    // Wake-ups while suspended satisfy nothing; the state steps still arrive.
    Step(ExecutionState::AcquisitionConfigured, ExecutionState::Running);
    EXPECT_FALSE(stop.done);
    handler->Resume();
    stop.thread.join();
    EXPECT_EQ(stop.status, 0);
}

TEST_F(InterruptHandlers, AStepDuringTheUnloadStillEndsAStopRequestsWait)
{
    // The module's detach event closes running units; their stop requests wait on their handler.
    unit.state = ExecutionState::Running;
    Waiter stop;
    StartWaiter(stop, [&](int32_t& status) { handler->WaitForPrimaryEngineStopped(0, kSyncWaitForever, status); });
    ASSERT_TRUE(test::Eventually([&] { return unit.access.suspends == 1; }));
    Step(ExecutionState::Running, ExecutionState::Stopped);
    stop.thread.join();
    EXPECT_EQ(stop.status, kErrBufferNotAvailable);
}

TEST_F(InterruptHandlers, PollingWithoutADeviceFindsNothing)
{
    int32_t status = kErrTimeout;
    EXPECT_FALSE(handler->PollInterruptInfo(0, status));
    EXPECT_EQ(status, kErrTimeout);
}

TEST_F(InterruptHandlers, ATriggerWaitOnAPinTypeWithoutLinesIsRefused)
{
    int32_t status = 0;
    handler->WaitForTrigger(0, TriggerPinType::Software, 0, TriggerWaitState::High, 10, status);
    EXPECT_EQ(status, kErrBadTriggerLine);
}

} // namespace
