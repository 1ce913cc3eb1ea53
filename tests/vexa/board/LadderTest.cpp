// The walk along the execution-state ladder, through a unit whose steps only record themselves.
#include "tests/vexa/board/BoardFixture.h"
#include "tests/vexa/board/UnitWithoutHardware.h"

#include "vexa/source/User/Board/VEXABoardZavenna.h"

#include <string>
#include <vector>

namespace boardtest {
namespace {

using namespace ExecutionState;

// Overrides the steps of the ladder so that a walk leaves a list of step names and touches no
// engine. A test picks one step by name to fail and reads the resulting state, status and list.
class LadderUnit final : public UnitWithoutHardware
{
public:
    using UnitWithoutHardware::UnitWithoutHardware;

    std::vector<std::string> steps;
    // Name of the step that reports failure; while it is empty, no step matches and all of them
    // succeed.
    std::string failing;
    int32_t failure = kErrBufferTooSmall;
    // Lets Pause go on to the base class after it is recorded, for the test of a unit that cannot
    // pause.
    bool realPause = false;

    void Preinitialize(int32_t& s) override { Step("Preinitialize", s); }
    void Initialize(int32_t& s) override { Step("Initialize", s); }
    void Validate(int32_t& s) override { Step("Validate", s); }
    void ConfigureBoard(int32_t& s) override { Step("ConfigureBoard", s); }
    void ConfigureAcquisition(int32_t& s) override { Step("ConfigureAcquisition", s); }
    void Run(int32_t& s) override { Step("Run", s); }
    void Pause(int32_t& s) override
    {
        Step("Pause", s);
        if (realPause)
            VEXAAcqUnit::Pause(s);
    }
    void Resume(int32_t& s) override { Step("Resume", s); }
    void Stop(int32_t& s) override { Step("Stop", s); }
    void ResetAcquisition(int32_t& s) override { Step("ResetAcquisition", s); }
    void UnconfigureAcquisition(int32_t& s) override { Step("UnconfigureAcquisition", s); }
    void UnconfigureBoard(int32_t& s) override { Step("UnconfigureBoard", s); }
    void Unvalidate(int32_t& s) override { Step("Unvalidate", s); }
    void Uninitialize(int32_t& s) override { Step("Uninitialize", s); }
    void Unpreinitialize(int32_t& s) override { Step("Unpreinitialize", s); }

private:
    void Step(const char* name, int32_t& s)
    {
        // Every step starts with a fresh status.
        EXPECT_EQ(s, 0) << name;
        // Recorded before the failure is set, so a failing step is in the list too.
        steps.emplace_back(name);
        if (failing == name)
            s = failure;
    }
};

// Holds a board open and walks a separate LadderUnit on it. The unit is built on the board's
// pointer, so holder has to outlive it.
class Ladder : public BoardTest
{
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        int32_t status = 0;
        // Opens the board by its type as unit 1. The watches that the tests expect carry unit 0,
        // the number of the ladder unit.
        holder = VEXABoard::OpenByInterfaceType(VEXABoardZavenna::kInterfaceType, 1, status);
        ASSERT_EQ(status, 0);
        handler = LastHandler();
        unit = std::make_unique<LadderUnit>(holder.board(), status);
        ASSERT_EQ(status, 0);
        // Drops the watches recorded so far, so that a test sees only those of its own walks.
        handler->ClearWatches();
    }
    void TearDown() override
    {
        // The order matters: the unit goes while its board is still held, then the hold is given
        // up, and only then does the base close all boards and unload the module.
        unit.reset();
        holder = ScopedBoardReference();
        BoardTest::TearDown();
    }

    /// Walks to `state` and forgets what the walk did.
    void Reach(Enum state)
    {
        int32_t status = 0;
        unit->ChangeExecutionState(state, status);
        ASSERT_EQ(status, 0);
        ASSERT_EQ(unit->GetExecutionState(), state);
        unit->steps.clear();
    }

    ScopedBoardReference holder;
    TestInterruptHandler* handler = nullptr;
    std::unique_ptr<LadderUnit> unit;
};

using Steps = std::vector<std::string>;

TEST_F(Ladder, AFreshUnitClimbsToRunningOneStepAtATimeAndTheHandlerSeesEachState)
{
    // Taken before the walk and compared after it, to show that the walk gives back each reference
    // it takes.
    const uint32_t references = holder.board()->GetReferenceCount();
    int32_t status = 0;
    // The return value is the state before the walk, not the one reached.
    EXPECT_EQ(unit->ChangeExecutionState(Running, status), Unpreinitialized);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(unit->steps,
              (Steps{"Preinitialize", "Initialize", "Validate", "ConfigureBoard", "ConfigureAcquisition", "Run"}));
    using W = TestInterruptHandler::Watch;
    // The second number is the state the whole walk started from, so it stays 0x1 on all six
    // rungs; the third is the state about to be entered. The last, 0x100000, is Running.
    EXPECT_EQ(handler->Watches(), (std::vector<W>{{0, 0x1, 0x10},
                                                  {0, 0x1, 0x100},
                                                  {0, 0x1, 0x1000},
                                                  {0, 0x1, 0x8000},
                                                  {0, 0x1, 0x20000},
                                                  {0, 0x1, 0x100000}}));
    // The handler is suspended around the step into running only.
    EXPECT_EQ(handler->suspends, 1);
    EXPECT_EQ(handler->resumes, 1);
    EXPECT_FALSE(unit->IsBusy());
    EXPECT_EQ(holder.board()->GetReferenceCount(), references);
}

TEST_F(Ladder, WalksDownFromEachStateByTheTable)
{
    // The path depends on the start. Running goes down through Stop and ResetAcquisition, which
    // lead straight to BoardConfigured, while AcquisitionConfigured gets there by
    // UnconfigureAcquisition. Stopped has no direct way to Running: it falls back to
    // BoardConfigured and climbs again. Going from BoardConfigured to Stopped means climbing
    // through Running first.
    const struct
    {
        Enum from, to;
        Steps steps;
    } cases[] = {
        {Running,
         Unpreinitialized,
         {"Stop", "ResetAcquisition", "UnconfigureBoard", "Unvalidate", "Uninitialize", "Unpreinitialize"}},
        {AcquisitionConfigured,
         Unpreinitialized,
         {"UnconfigureAcquisition", "UnconfigureBoard", "Unvalidate", "Uninitialize", "Unpreinitialize"}},
        {Paused, Running, {"Resume"}},
        {Paused, BoardConfigured, {"Stop", "ResetAcquisition"}},
        {Stopped, Running, {"ResetAcquisition", "ConfigureAcquisition", "Run"}},
        {BoardConfigured, Stopped, {"ConfigureAcquisition", "Run", "Stop"}},
        {Stopped, Stopped, {}},
    };
    for (const auto& c : cases) {
        // Back to the bottom first, so each row's start state is reached by the same kind of
        // climb, whatever the row before left.
        Reach(Unpreinitialized);
        Reach(c.from);
        int32_t status = 0;
        EXPECT_EQ(unit->ChangeExecutionState(c.to, status), c.from);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(unit->GetExecutionState(), c.to);
        EXPECT_EQ(unit->steps, c.steps) << std::hex << c.from << " to " << c.to;
    }
}

TEST_F(Ladder, DownStepsRunWhateverFailsAndTheFirstErrorIsReported)
{
    Reach(Running);
    unit->failing = "Stop";
    int32_t status = 0;
    unit->ChangeExecutionState(Unpreinitialized, status);
    EXPECT_EQ(status, kErrBufferTooSmall);
    EXPECT_EQ(unit->GetExecutionState(), Unpreinitialized);
    // Six steps is the full way down from Running, so the failure of the first one skipped none of
    // the others.
    EXPECT_EQ(unit->steps.size(), 6u);
    // The handler hears of a down step before it runs.
    EXPECT_EQ(handler->Watches().back(), (TestInterruptHandler::Watch{0, Running, Unpreinitialized}));
}

TEST_F(Ladder, AnErrorHeldBeforeTheWalkStopsEveryUpStepButNoDownStep)
{
    Reach(Validated);
    // The walk is given a status that already holds an error. Up steps are then refused from the
    // start, while down steps still run, each with a fresh status, and the caller keeps the old
    // error.
    int32_t status = kErrTimeout;
    unit->ChangeExecutionState(Running, status);
    EXPECT_TRUE(unit->steps.empty());
    EXPECT_EQ(unit->GetExecutionState(), Validated);
    unit->ChangeExecutionState(Preinitialized, status);
    EXPECT_EQ(unit->steps, (Steps{"Unvalidate", "Uninitialize"}));
    EXPECT_EQ(status, kErrTimeout);
}

// The climb ends at the last rung that succeeded: Preinitialize and Initialize ran, Validate
// failed, so the unit stays Initialized.
TEST_F(Ladder, AFailedValidateLeavesTheUnitInitializedAndNothingHeld)
{
    const uint32_t references = holder.board()->GetReferenceCount();
    unit->failing = "Validate";
    int32_t status = 0;
    unit->ChangeExecutionState(Running, status);
    EXPECT_EQ(status, kErrBufferTooSmall);
    EXPECT_EQ(unit->GetExecutionState(), Initialized);
    EXPECT_FALSE(unit->IsBusy());
    EXPECT_EQ(holder.board()->GetReferenceCount(), references);
}

TEST_F(Ladder, AWarningGivesWayOnlyToAnError)
{
    unit->failing = "Preinitialize";
    // Positive, so it counts as a warning and not as an error. The climb goes on past it, and the
    // success of Initialize does not wipe it out.
    unit->failure = 0x3FF60001;
    int32_t status = 0;
    unit->ChangeExecutionState(Initialized, status);
    EXPECT_EQ(status, 0x3FF60001);
    EXPECT_EQ(unit->GetExecutionState(), Initialized);
}

TEST_F(Ladder, ABaseUnitCannotPauseAndKeepsRunning)
{
    Reach(Running);
    unit->realPause = true;
    int32_t status = 0;
    // Pause is recorded and then handed to the base class, which refuses. The state changes only
    // when the step succeeds, so the unit is still Running.
    unit->ChangeExecutionState(Paused, status);
    EXPECT_EQ(status, kErrNotSupported);
    EXPECT_EQ(unit->GetExecutionState(), Running);
}

TEST_F(Ladder, ATargetThatIsNoStateIsRefused)
{
    // No bit at all, a single bit that belongs to no state, and the bit of Running together with
    // another one.
    for (uint32_t target : {0u, 0x2u, 0x100000u | 0x10000000u}) {
        int32_t status = 0;
        unit->ChangeExecutionState(static_cast<Enum>(target), status);
        EXPECT_EQ(status, kErrInvalidArgument) << std::hex << target;
        EXPECT_EQ(unit->GetExecutionState(), Unpreinitialized);
    }
}

} // namespace
} // namespace boardtest
