/*
 * Checks how waits on one handler end: at once when their condition already holds, by a time-out,
 * by a step passed to SetUnitWatch or by a requested unit check. A thread whose wait blocks holds
 * the board when it calls; the wait gives the hold up while it blocks and has it back when it
 * returns, which lets another thread acquire the board and report a step meanwhile. Most tests
 * watch the fake unit's suspend count to know that a wait is queued before they act. The last test
 * uses a board whose two units share an AccessManager.
 */
#include "FakeUnit.h"

#include "tests/support/Environment.h"

#include "vexa/source/User/Board/AccessManager.h"
#include "vexa/source/User/Interrupt/UserModeInterruptHandler.h"

#include "vexa/VexaStatus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
        // A handle of 0 gives a handler without a device, and construction still reports success.
        handler = std::make_unique<UserModeInterruptHandler>(&unit, VEXADeviceHandle{0}, status);
        ASSERT_EQ(status, 0);
    }

    /// Runs the wait on a thread of its own that holds the board, as an export does.
    struct Waiter
    {
        std::thread thread;
        // Atomic, as is status, because the tests read both while the thread may still run. It is
        // set after status, so whoever sees done also finds the final status.
        std::atomic<bool> done{false};
        std::atomic<int32_t> status{0};
    };
    // The waiter is captured by reference and must outlive its thread, so each test joins it. The
    // wait function is copied, since the caller's temporary is gone once this returns.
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
    // An entry is a sign and the interrupt's name: "+FS" when a frame start wait arms its
    // interrupt, "-FS" when it releases it. The list is read under its mutex because waits on
    // other threads can add to it.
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
    // The time-out is endless, so returning at all shows that the condition is checked before
    // anything is queued.
    handler->WaitForExecutionState(0, ExecutionState::Running, ExecutionStateWaitMode::IsIn, kSyncWaitForever, status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(unit.access.HeldBy(tThreadUtility::getCurrentThreadId()));
    unit.access.Release();

    unit.state = ExecutionState::Preinitialized;
    handler->WaitForFrameStart(0, kSyncWaitForever, status);
    EXPECT_EQ(status, kErrUnitNotInitialized);
    status = 0;
    // Unit 1 ends in the same error. The status is cleared before the call so that the code cannot
    // be left over from unit 0.
    handler->WaitForFrameStart(1, kSyncWaitForever, status);
    EXPECT_EQ(status, kErrUnitNotInitialized);
}

TEST_F(InterruptHandlers, ATimedOutWaitLeavesTheListAndDisarms)
{
    // One short of the target 3, so the look at the unit's count after the 20 ms finds nothing to
    // turn into success.
    unit.lastAcquired = 2;
    int32_t status = 0;
    unit.access.Acquire();
    handler->WaitForAIC(0, 3, 20, status);
    EXPECT_EQ(status, kKslStatusTimeout);
    // The interrupt is released even though the wait failed; otherwise it would stay armed with
    // nobody waiting for it.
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
    // Two suspends mean that both waits are queued. A step reported earlier could pass before one
    // of them was there to be ended.
    ASSERT_TRUE(test::Eventually([&] { return unit.access.suspends == 2; }));
    // Paused is neither a stop for the buffer wait nor the state that the other wait is for, so
    // both must go on.
    Step(ExecutionState::Running, ExecutionState::Paused);
    EXPECT_FALSE(buffer.done);
    EXPECT_FALSE(state.done);
    Step(ExecutionState::Running, ExecutionState::Stopped);
    // The step has reached both waits by the time it returns.
    EXPECT_TRUE(buffer.done);
    EXPECT_TRUE(state.done);
    buffer.thread.join();
    state.thread.join();
    // One step, two outcomes: buffer 10 will not come from a stopped unit, so that wait fails,
    // while the state wait has got what it asked for.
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
    // The fake's own state is still Running here, so the waits have to judge by the states passed
    // with the step.
    Step(ExecutionState::Initialized, ExecutionState::Preinitialized);
    frame.thread.join();
    down.thread.join();
    EXPECT_EQ(frame.status, kErrUnitNotInitialized);
    EXPECT_EQ(down.status, 0);
    // The wait ended with an error, yet its frame start interrupt has been released.
    EXPECT_TRUE(Armed("-FS"));
}

TEST_F(InterruptHandlers, AUnitCheckEndsTheStopWaitOnlyOnceTheHandlerIsResumed)
{
    unit.state = ExecutionState::Running;
    Waiter stop;
    StartWaiter(stop, [&](int32_t& status) { handler->WaitForPrimaryEngineStopped(0, kSyncWaitForever, status); });
    ASSERT_TRUE(test::Eventually([&] { return unit.access.suspends == 1; }));
    // Suspended before the check is requested, so that the handler cannot act on the request
    // straight away.
    handler->Suspend();
    handler->RequestUnitCheck(0);
    // Wake-ups while suspended satisfy nothing; the state steps still arrive.
    Step(ExecutionState::AcquisitionConfigured, ExecutionState::Running);
    // The step has returned, so the handler has made a pass while suspended and still left the
    // requested check alone. The request is kept, and Resume lets it end the wait.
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
    // A stop request takes this code to mean that the unit has already stopped, and then leaves
    // the unit's state as it is.
    EXPECT_EQ(stop.status, kErrBufferNotAvailable);
}

TEST_F(InterruptHandlers, PollingWithoutADeviceFindsNothing)
{
    // An error is put in beforehand so that an untouched status can be told from one set to 0.
    int32_t status = kErrTimeout;
    EXPECT_FALSE(handler->PollInterruptInfo(0, status));
    EXPECT_EQ(status, kErrTimeout);
}

TEST_F(InterruptHandlers, ATriggerWaitOnAPinTypeWithoutLinesIsRefused)
{
    int32_t status = 0;
    // Refused before anything is queued, so the 10 ms never start to run and the board need not be
    // held.
    handler->WaitForTrigger(0, TriggerPinType::Software, 0, TriggerWaitState::High, 10, status);
    EXPECT_EQ(status, kErrBadTriggerLine);
}

/// Two units of one board, which shares its board hold between them as a real board does.
class TwoUnitBoard final : public BoardServices
{
public:
    // The unit's own number must match the one FindAcqUnitServices answers to, because a wait
    // picks its unit's record in the news by that number.
    TwoUnitBoard() : access(std::make_unique<AccessManager>(accessStatus)) { second.unitNumber = 1; }

    BoardAccess& GetBoardAccess() override { return *access; }
    uint32_t GetNumAcqUnits() const override { return 2; }
    AcqUnitServices* FindAcqUnitServices(uint32_t number) override
    {
        return number == 0 ? &first : number == 1 ? &second : nullptr;
    }
    uint32_t GetTriggerState(TriggerPinType::Enum, int32_t&) override { return 0; }
    void EnableTrigChangedInterrupt(TriggerPinType::Enum, uint32_t, int32_t&) override {}
    void ReleaseTrigChangedInterrupt(TriggerPinType::Enum, uint32_t, int32_t&) override {}
    bool CanAddressAbove4GB() const override { return true; }

    // Declared before access so that it is initialised by the time the AccessManager's constructor
    // receives it.
    int32_t accessStatus = 0;
    std::unique_ptr<AccessManager> access;
    test::FakeUnit first{0x40000A00};
    test::FakeUnit second{0x40000B00};
};

// The buffer wait is queued ahead of the state wait on purpose. The step for unit 1 wakes the
// state waiter, which then stops unit 0 from its own thread. A handler that merely carried on down
// its list from there would miss the buffer wait and leave it to its time-out.
TEST(InterruptHandlerOfTwoUnits, AStepThatAWokenCallerReportsReachesTheWaitsQueuedAheadOfItsOwn)
{
    TwoUnitBoard board;
    ASSERT_EQ(board.accessStatus, 0);
    int32_t status = 0;
    UserModeInterruptHandler handler(&board, VEXADeviceHandle{0}, status);
    ASSERT_EQ(status, 0);
    board.first.state = ExecutionState::Running;
    board.second.state = ExecutionState::Running;
    AccessManager& access = *board.access;

    // Each waiter holds the board from before it says so until its wait is queued, so the next hold taken after
    // that is proof of the queueing.
    const auto queue = [&](std::atomic<bool>& holding) {
        ASSERT_TRUE(test::Eventually([&] { return holding.load(); }));
        access.Acquire();
        access.Release();
    };
    // Finite, so that a missed step shows up as a time-out instead of hanging the test.
    constexpr uint32_t kPatienceMs = 3000;
    std::atomic<bool> bufferHolding{false}, stateHolding{false};
    // Each status starts with a value that its final check rejects: the buffer wait must end in an
    // error, the state wait in 0.
    std::atomic<int32_t> bufferStatus{0}, stateStatus{1};
    std::chrono::steady_clock::duration bufferWaited{};
    std::thread buffer([&] {
        access.Acquire();
        bufferHolding = true;
        const auto start = std::chrono::steady_clock::now();
        int32_t own = 0;
        handler.WaitForAIC(0, 10, kPatienceMs, own);
        bufferWaited = std::chrono::steady_clock::now() - start;
        bufferStatus = own;
        access.Release();
    });
    queue(bufferHolding);
    // The second unit's caller, once its wait ends, stops the first unit while the handler is still on its pass.
    std::thread state([&] {
        access.Acquire();
        stateHolding = true;
        int32_t own = 0;
        handler.WaitForExecutionState(1, ExecutionState::Stopped, ExecutionStateWaitMode::Entering, kPatienceMs, own);
        stateStatus = own;
        // The wait has returned with the board held again, so the step can be reported without
        // another Acquire. The state is changed first, so that a look at the unit agrees with the
        // step.
        board.first.state = ExecutionState::Stopped;
        handler.SetUnitWatch(0, ExecutionState::Running, ExecutionState::Stopped);
        access.Release();
    });
    queue(stateHolding);

    access.Acquire();
    board.second.state = ExecutionState::Stopped;
    // This step concerns unit 1 only. Unit 0's buffer wait may end only through the step that the
    // woken thread reports.
    handler.SetUnitWatch(1, ExecutionState::Running, ExecutionState::Stopped);
    access.Release();
    state.join();
    buffer.join();
    EXPECT_EQ(stateStatus, 0);
    EXPECT_EQ(bufferStatus, kErrBufferNotAvailable) << "the first unit's stop ends its buffer wait";
    EXPECT_LT(bufferWaited, std::chrono::milliseconds(kPatienceMs));
}

} // namespace
