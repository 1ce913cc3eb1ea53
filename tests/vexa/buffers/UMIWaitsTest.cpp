/*
 * Checks each kind of wait by direct calls, without a handler or threads. A wait needs its unit
 * set first; it then decides whether it has to be queued, arming its interrupt if so, and is
 * judged against snapshots of the interrupt news and against state steps. The outcome is left in
 * its result, where 0 is success. The fake unit supplies the state, counts and trigger levels that
 * the waits look at and records each interrupt armed or released.
 */
#include "FakeUnit.h"

#include "vexa/source/User/Interrupt/UMIWaits.h"

#include "vexa/VexaStatus.h"

#include <gtest/gtest.h>

namespace {

using namespace UMIWaits;

TEST(BufferNumberOrders, NumbersAreOrderedModulo2To28)
{
    // Going up from 0x0FFFFFFF, the number wraps to 0 and then 1, so 1 lies two steps ahead and
    // counts as the later one.
    EXPECT_TRUE(BufferNumberOrder::Precedes(0x0FFFFFFF, 0x00000001));
    EXPECT_FALSE(BufferNumberOrder::Precedes(0x00000001, 0x0FFFFFFF));
    EXPECT_TRUE(BufferNumberOrder::Precedes(kNoBufferNumber, 0));
    EXPECT_FALSE(BufferNumberOrder::Precedes(kNoBufferNumber, kNoBufferNumber));
    EXPECT_FALSE(BufferNumberOrder::Precedes(5, kNoBufferNumber));
    EXPECT_FALSE(BufferNumberOrder::Precedes(5, 5));
    // Half the range is the limit: a number 0x08000000 ahead still counts as later, one 0x08000001
    // ahead already counts as earlier.
    EXPECT_TRUE(BufferNumberOrder::Precedes(0, 0x08000000));
    EXPECT_FALSE(BufferNumberOrder::Precedes(0, 0x08000001));

    EXPECT_TRUE(BufferNumberOrder::ReachedAtLastChance(kNoBufferNumber, kNoBufferNumber));
    EXPECT_FALSE(BufferNumberOrder::ReachedAtLastChance(kNoBufferNumber, 0));
    // The first argument is the count reached, the second the target. Count 1 is past target
    // 0x0FFFFFFF because of the wrap, while 3 has not reached 4.
    EXPECT_TRUE(BufferNumberOrder::ReachedAtLastChance(0x00000001, 0x0FFFFFFF));
    EXPECT_FALSE(BufferNumberOrder::ReachedAtLastChance(3, 4));
}

class Waits : public ::testing::Test
{
protected:
    // Sets the unit, which the other calls on a wait read, and hands the same wait back.
    template <typename W>
    W& Bind(W& wait)
    {
        wait.unit = &unit;
        return wait;
    }
    // A snapshot in which unit 0, the fake unit's number unless a test changes it, reports a new
    // acquired count. Everything else stays at its default.
    UserModeInterruptInfo Acquired(BufferNumber last)
    {
        UserModeInterruptInfo info;
        info.acqUnit[0].aicChanged = 1;
        info.acqUnit[0].lastAcquiredBufferNumber = last;
        return info;
    }

    test::FakeUnit unit;
};

TEST_F(Waits, EveryKindRefusesAUnitThatIsNotInitialized)
{
    AICWait aic(3);
    TICWait tic(3);
    TriggerWait trigger(TriggerPinType::ExternalTrigger, 0, TriggerWaitState::RisingEdge,
                        *UMIInfo::FamilyOf(TriggerPinType::ExternalTrigger));
    ExecutionStateWait state(ExecutionState::Running, ExecutionStateWaitMode::Entering);
    FrameStartWait frame;
    PrimaryEngineStoppedWait primary;
    AcquisitionEngineStoppedWait engine;
    for (uint32_t below : {ExecutionState::Unpreinitialized, ExecutionState::Preinitialized}) {
        unit.state = below;
        for (Wait* wait : std::initializer_list<Wait*>{&aic, &tic, &trigger, &state, &frame, &primary, &engine}) {
            wait->unit = &unit;
            int32_t status = 0;
            EXPECT_FALSE(wait->ShouldBeQueued(status));
            EXPECT_EQ(status, kErrUnitNotInitialized);
        }
    }
    // The state is checked before the interrupt is armed, so a refused wait leaves nothing to
    // release.
    EXPECT_TRUE(unit.interrupts.empty());
}

TEST_F(Waits, ABufferWaitEndsWhenTheCountReachesItsTarget)
{
    AICWait wait(5);
    Bind(wait);
    int32_t status = 0;
    EXPECT_TRUE(wait.ShouldBeQueued(status));
    EXPECT_FALSE(wait.Satisfied(Acquired(4)));
    // A snapshot without news for the unit does not end the wait, whatever its target.
    EXPECT_FALSE(wait.Satisfied(UserModeInterruptInfo{}));
    EXPECT_TRUE(wait.Satisfied(Acquired(5)));
    EXPECT_EQ(wait.result, 0);

    UserModeInterruptInfo failed;
    // Two errors are flagged at once, but the result can carry only one. The expected code fixes
    // which of them is reported.
    failed.acqUnit[0].acquisitionError[1] = 1;
    failed.acqUnit[0].acquisitionError[3] = 1;
    EXPECT_TRUE(wait.Satisfied(failed));
    EXPECT_EQ(wait.result, kErrFifoOverflow);

    // A stop or a teardown ends it; its last chance looks at the unit's count after a time-out or a stop only.
    EXPECT_TRUE(wait.StateChanging(ExecutionState::Running, ExecutionState::Stopped));
    EXPECT_EQ(wait.result, kErrBufferNotAvailable);
    unit.lastAcquired = 6;
    EXPECT_TRUE(wait.LastChance(kErrBufferNotAvailable));
    EXPECT_TRUE(wait.LastChance(kKslStatusTimeout));
    // Count 6 is past target 5, yet the wait is not turned into a success, because the unit has
    // been taken down.
    EXPECT_FALSE(wait.LastChance(kErrUnitNotInitialized));
    unit.lastAcquired = 4;
    EXPECT_FALSE(wait.LastChance(kKslStatusTimeout));
    wait.DisableInterrupt(status);
    EXPECT_EQ(unit.interrupts, (std::vector<std::string>{"+AIC", "-AIC"}));
}

TEST_F(Waits, ATransferWaitOutlivesAStopWhileOnboardTransfersGoOn)
{
    TICWait wait(2);
    Bind(wait);
    EXPECT_TRUE(wait.StateChanging(ExecutionState::Running, ExecutionState::Stopped));
    EXPECT_EQ(wait.result, kErrBufferNotAvailable);
    // Cleared so that the next checks cannot pass on the code left by the first step.
    wait.result = 0;
    // With this attribute at 0 a stop no longer ends the transfer wait, since transfers can still
    // follow it; only the teardown below does.
    unit.Set(kAttrAcquireToSystemMemory, 0);
    EXPECT_FALSE(wait.StateChanging(ExecutionState::Running, ExecutionState::Stopped));
    EXPECT_TRUE(wait.StateChanging(ExecutionState::Stopped, ExecutionState::Preinitialized));
    EXPECT_EQ(wait.result, kErrUnitNotInitialized);
}

TEST_F(Waits, ATriggerWaitFollowsTheLinesEdgesAndLevel)
{
    const TriggerLineFamily& family = *UMIInfo::FamilyOf(TriggerPinType::IsoInput);
    auto snapshot = [](uint32_t edges, bool high, bool storm = false) {
        UserModeInterruptInfo info;
        info.isoInChanged = 1;
        info.isoInEdges[1] = edges;
        info.isoInState = high ? 0x2 : 0;
        info.isoInStorm[1] = storm;
        return info;
    };
    {
        TriggerWait rising(TriggerPinType::IsoInput, 1, TriggerWaitState::RisingEdge, family);
        Bind(rising);
        int32_t status = 0;
        EXPECT_TRUE(rising.ShouldBeQueued(status));
        EXPECT_FALSE(rising.Satisfied(UserModeInterruptInfo{}));
        // One edge that leaves the line low was a fall: the wait goes on for the line to go high.
        EXPECT_FALSE(rising.Satisfied(snapshot(1, false)));
        // No edge is counted, but the line is high now, which is enough for a wait on a rising
        // edge.
        EXPECT_TRUE(rising.Satisfied(snapshot(0, true)));
        // Two edges that leave the line low must have been a rise and then a fall, so the rise did
        // happen.
        EXPECT_TRUE(rising.Satisfied(snapshot(2, false)));
        rising.DisableInterrupt(status);
        EXPECT_EQ(unit.interrupts, (std::vector<std::string>{"+TRIG1", "-TRIG1"}));
    }
    {
        TriggerWait falling(TriggerPinType::IsoInput, 1, TriggerWaitState::FallingEdge, family);
        Bind(falling);
        // The mirror case: one edge that leaves the line low was a fall.
        EXPECT_TRUE(falling.Satisfied(snapshot(1, false)));
        // One edge that leaves the line high was a rise and would not end this wait; the storm
        // flag does, with an error as the result.
        EXPECT_TRUE(falling.Satisfied(snapshot(1, true, true)));
        EXPECT_EQ(falling.result, kErrTriggerStorm);
    }
    {
        // A level that already holds needs no wait; a line past the family's lines is refused.
        TriggerWait high(TriggerPinType::IsoInput, 1, TriggerWaitState::High, family);
        Bind(high);
        unit.triggerState = 0x2;
        int32_t status = 0;
        EXPECT_FALSE(high.ShouldBeQueued(status));
        EXPECT_EQ(status, 0);
        TriggerWait beyond(TriggerPinType::IsoInput, 3, TriggerWaitState::High, family);
        Bind(beyond);
        EXPECT_FALSE(beyond.ShouldBeQueued(status));
        EXPECT_EQ(status, kErrBadTriggerLine);
    }
}

TEST_F(Waits, AnExecutionStateWaitComparesStepsByItsMode)
{
    struct Case
    {
        ExecutionStateWaitMode::Enum mode;
        bool queued;                // with the unit running and the target running
        ExecutionState::Enum entry; // a step that ends the wait
        ExecutionState::Enum next;
    };
    const Case cases[] = {
        {ExecutionStateWaitMode::Entering, true, ExecutionState::Paused, ExecutionState::Running},
        {ExecutionStateWaitMode::Leaving, true, ExecutionState::Running, ExecutionState::Stopped},
        {ExecutionStateWaitMode::IsIn, false, ExecutionState::Paused, ExecutionState::Running},
        {ExecutionStateWaitMode::IsNotIn, true, ExecutionState::Running, ExecutionState::Stopped},
    };
    unit.state = ExecutionState::Running;
    for (const Case& c : cases) {
        ExecutionStateWait wait(ExecutionState::Running, c.mode);
        Bind(wait);
        int32_t status = 0;
        // Only IsIn is already over while the unit runs; the other modes need a change still to
        // come.
        EXPECT_EQ(wait.ShouldBeQueued(status), c.queued);
        EXPECT_TRUE(wait.StateChanging(c.entry, c.next));
        EXPECT_EQ(wait.result, 0);
        // Validated to BoardConfigured neither enters nor leaves Running, so it ends no wait here.
        // IsNotIn is left out because both states of that step already satisfy it.
        if (c.mode != ExecutionStateWaitMode::IsNotIn) {
            EXPECT_FALSE(wait.StateChanging(ExecutionState::Validated, ExecutionState::BoardConfigured));
        }
    }
    // A teardown ends it with an error unless the target is the state torn down to.
    ExecutionStateWait other(ExecutionState::Running, ExecutionStateWaitMode::Entering);
    Bind(other);
    EXPECT_TRUE(other.StateChanging(ExecutionState::Initialized, ExecutionState::Preinitialized));
    EXPECT_EQ(other.result, kErrUnitNotInitialized);
    // The same teardown as above, but its end state is this wait's target, so the result is 0.
    ExecutionStateWait down(ExecutionState::Preinitialized, ExecutionStateWaitMode::IsIn);
    Bind(down);
    EXPECT_TRUE(down.StateChanging(ExecutionState::Initialized, ExecutionState::Preinitialized));
    EXPECT_EQ(down.result, 0);
}

TEST_F(Waits, AFailedFrameStartWaitStillReleasesItsInterrupt)
{
    FrameStartWait wait;
    Bind(wait);
    int32_t status = 0;
    EXPECT_TRUE(wait.ShouldBeQueued(status));
    UserModeInterruptInfo started;
    started.acqUnit[0].frameStart = 1;
    EXPECT_TRUE(wait.Satisfied(started));
    status = kKslStatusTimeout;
    // Called with an error held, it must still release the interrupt and leave the caller's code
    // as it was; otherwise each timed-out wait would leave its interrupt armed.
    wait.DisableInterrupt(status);
    EXPECT_EQ(status, kKslStatusTimeout);
    EXPECT_EQ(unit.interrupts, (std::vector<std::string>{"+FS", "-FS"}));
}

TEST_F(Waits, EngineWaitsEndOnTheirOwnFlagOrAnAcquisitionError)
{
    PrimaryEngineStoppedWait primary;
    AcquisitionEngineStoppedWait engine;
    Bind(primary);
    Bind(engine);
    UserModeInterruptInfo info;
    info.acqUnit[0].primaryEngineStopped = 1;
    EXPECT_TRUE(primary.Satisfied(info));
    // The snapshot flags only the primary engine, and the other engine's wait must not take that
    // for its own.
    EXPECT_FALSE(engine.Satisfied(info));
    info.acqUnit[0].acquisitionError[5] = 1;
    // An acquisition error ends the wait without its engine flag; index 5 becomes
    // kErrAcquisitionError5.
    EXPECT_TRUE(engine.Satisfied(info));
    EXPECT_EQ(engine.result, kErrAcquisitionError5);
    // Unit 1's record is not unit 0's.
    unit.unitNumber = 1;
    // The wait reads the record at its unit's number. Both the flag and the error are in record 0,
    // and record 1 is still empty.
    EXPECT_FALSE(primary.Satisfied(info));
}

} // namespace
