// Acquisition triggers of a unit of the model board, configured through the unit and acquired by the kernel side.
#include "tests/vexa/board/BoardFixture.h"

#include "vexa/source/User/TriggerDrive/AcquisitionTrigger.h"
#include "vexa/source/User/TriggerDrive/TriggerParts.h"

#include "vexa/source/Kernel/KernelCall.h"

#include "platform/board/Boards.h"

namespace trigtest {
namespace {

using namespace ExecutionState;
using boardtest::kImage;

class TriggeredUnit : public boardtest::BoardTest
{
protected:
    void SetUp() override
    {
        InstallTriggerParts();
        BoardTest::SetUp();
        int32_t status = 0;
        holder = OpenUnit0(status);
        ASSERT_EQ(status, 0);
        unit = holder.GetAcqUnit();
        ASSERT_NE(unit->GetTriggerList(), nullptr);
    }
    void TearDown() override
    {
        holder = ScopedBoardReference();
        BoardTest::TearDown();
    }

    void Run()
    {
        int32_t status = 0;
        unit->Configure(&list, ListDisposal::ByCaller, status);
        unit->ChangeExecutionState(Running, status);
        ASSERT_EQ(status, 0);
    }
    /// The images transferred for `cause` and the time of a few frames after it. The model runs every event on the
    /// way and has each interrupt handled before the next, so one step of that time is as exact as single ticks.
    template <typename Cause>
    uint64_t FramesOf(Cause&& cause)
    {
        const uint64_t before = TransfersDone();
        cause();
        board::Boards().front()->Advance(kFrameTicks);
        return TransfersDone() - before;
    }
    static constexpr uint64_t kFrameTicks = 2'000'000;

    ScopedBoardReference holder;
    VEXAAcqUnit* unit = nullptr;
    /// Lives as long as the fixture, so that the unit lets it go first.
    boardtest::TestBufferList list{5, kImage, false};
};

TEST_F(TriggeredUnit, ThreeSoftwareTriggersGiveThreeFrames)
{
    int32_t status = 0;
    unit->ConfigureTriggerTimed(TriggerPinType::Software, 0, TriggerAction::Buffer, Polarity::ActiveHigh, 0.0,
                                TriggerDelayUnits::Milliseconds, status);
    ASSERT_EQ(status, 0);
    Run();
    EXPECT_EQ(FramesOf([] {}), 0u) << "no frame without a trigger";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(FramesOf([&] { Kernel::ZavennaSendSoftwareTrigger(unit->GetHandle(), unit->GetNumber(), status); }),
                  1u)
            << "trigger " << i;
        ASSERT_EQ(status, 0);
    }
    EXPECT_EQ(TransfersDone(), 3u);
    unit->ChangeExecutionState(Stopped, status);
}

TEST_F(TriggeredUnit, AnEdgeOnAnIsolatedInputGivesOneFrame)
{
    int32_t status = 0;
    unit->ConfigureTriggerTimed(TriggerPinType::IsoInput, 0, TriggerAction::Buffer, Polarity::ActiveHigh, 0.0,
                                TriggerDelayUnits::Milliseconds, status);
    ASSERT_EQ(status, 0);
    Run();
    board::BoardModel& model = *board::Boards().front();
    EXPECT_EQ(FramesOf([] {}), 0u);
    EXPECT_EQ(FramesOf([&] { model.SetIsolatedInput(0, true); }), 1u);
    EXPECT_EQ(FramesOf([] {}), 0u) << "a level is no further edge";
    EXPECT_EQ(FramesOf([&] { model.SetIsolatedInput(0, false); }), 0u) << "nor is a falling edge";
    unit->ChangeExecutionState(Stopped, status);
    EXPECT_EQ(status, 0);

    // Down the ladder the trigger gives its route back.
    unit->ChangeExecutionState(Initialized, status);
    EXPECT_EQ(status, 0);
}

TEST_F(TriggeredUnit, TheFamilyRefusesAnyActionButBufferWhenTheUnitValidates)
{
    int32_t status = 0;
    unit->ConfigureTriggerTimed(TriggerPinType::IsoInput, 0, TriggerAction::StartOfAcquisition, Polarity::ActiveHigh,
                                0.0, TriggerDelayUnits::Milliseconds, status);
    ASSERT_EQ(status, 0);
    unit->ChangeExecutionState(Validated, status);
    EXPECT_EQ(status, kErrTriggerConflict);
}

} // namespace
} // namespace trigtest
