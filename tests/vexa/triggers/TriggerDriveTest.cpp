/*
 * Tests the list of trigger drives, which routes a source such as a fixed level, an input line or
 * the scaled encoder to an output line. Drive either adds an entry that claims the line or
 * re-programs the entry already there, and a refused call adds none. Entries go by line, by unit
 * or with the whole list, and each way frees the line. The tests compare the list's count with the
 * levels of the board model and the in-use state of the lines, since all three must agree.
 */
#include "TriggerFixture.h"

#include "vexa/source/User/TriggerDrive/TriggerDrive.h"

namespace trigtest {
namespace {

using Pin = TriggerPinType::Enum;

class TriggerDrives : public OnTheBoard
{
protected:
    void SetUp() override
    {
        OnTheBoard::SetUp();
        NewList();
    }
    void TearDown() override
    {
        // The list holds a raw pointer to the board and releases its lines when destroyed, so it
        // has to go before the base fixture is torn down.
        list.reset();
        OnTheBoard::TearDown();
    }
    // Has to follow each Make, because a list stays bound to the board and handle it was built
    // with. The old list goes first, so its lines are released before the new one exists.
    void NewList()
    {
        list.reset();
        int32_t status = 0;
        list = std::make_unique<TriggerDriveList>(new TriggerDriveThirdGen(board.get(), handle), status);
        ASSERT_EQ(status, 0);
    }
    int32_t Drive(uint32_t unitNumber, Pin type, uint32_t number, uint32_t source, Polarity::Enum polarity)
    {
        int32_t status = 0;
        list->Drive(unitNumber, type, number, source, polarity, status);
        return status;
    }
    // Bit n is the level of isolated output n, so 0x2 means that output 1 alone is high.
    uint32_t IsoOutputLevels()
    {
        int32_t status = 0;
        const uint32_t levels = Kernel::GetTrigState(handle, Pin::IsoOutput, status);
        EXPECT_EQ(status, 0);
        return levels;
    }

    std::unique_ptr<TriggerDriveList> list;
};

TEST_F(TriggerDrives, ADrivenIsolatedOutputReadsBackItsLevel)
{
    // The inverted level drives the line high with ActiveHigh and low with ActiveLow, so the
    // polarity alone flips the output in the next step.
    ASSERT_EQ(Drive(0, Pin::IsoOutput, 1, DriveSource::kLevelInverted, Polarity::ActiveHigh), 0);
    EXPECT_TRUE(Model().IsolatedOutput(1));
    EXPECT_FALSE(Model().IsolatedOutput(0));
    EXPECT_EQ(IsoOutputLevels(), 0x2u);

    // The same line again with the other polarity re-programs it in place.
    ASSERT_EQ(Drive(0, Pin::IsoOutput, 1, DriveSource::kLevelInverted, Polarity::ActiveLow), 0);
    EXPECT_EQ(list->Count(), 1u);
    EXPECT_FALSE(Model().IsolatedOutput(1));
    EXPECT_EQ(IsoOutputLevels(), 0u);

    // Another source re-routes it in place; an isolated input routed through follows the input.
    ASSERT_EQ(Drive(0, Pin::IsoOutput, 1, DriveSource::kIsoInputBase + 0, Polarity::ActiveHigh), 0);
    EXPECT_EQ(list->Count(), 1u);
    Model().SetIsolatedInput(0, true);
    EXPECT_EQ(IsoOutputLevels(), 0x2u);
    Model().SetIsolatedInput(0, false);
    EXPECT_EQ(IsoOutputLevels(), 0u);

    int32_t status = 0;
    list->RemoveDrive(Pin::IsoOutput, 1, status);
    EXPECT_EQ(list->Count(), 0u);
    EXPECT_FALSE(InUse(Pin::IsoOutput, 1));
}

TEST_F(TriggerDrives, RefusedDrivesLeaveNoDrive)
{
    struct Case
    {
        const char* what;
        Pin type;
        uint32_t number;
        uint32_t source;
        int32_t expected;
    };
    const Case cases[] = {
        {"an unknown source", Pin::IsoOutput, 0, 3, kErrBadDriveSource},
        {"a source past the routable lines", Pin::IsoOutput, 0, DriveSource::kIsoInputBase + 3, kErrBadDriveSource},
        {"an isolated input as destination", Pin::IsoInput, 0, DriveSource::kLevel, kErrBadTriggerLine},
        {"a line the board lacks", Pin::IsoOutput, 2, DriveSource::kLevel, kErrBadTriggerLine},
        {"an external line on a board without", Pin::ExternalTrigger, 0, DriveSource::kLevel, kErrBadTriggerLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Drive(0, c.type, c.number, c.source, Polarity::ActiveHigh), c.expected);
        EXPECT_EQ(list->Count(), 0u);
    }
}

TEST_F(TriggerDrives, TheScaledEncoderNeedsTheUnitsEncoder)
{
    Make({}, 4, BoardCapability::kTriggerDelay);
    NewList();
    EXPECT_EQ(Drive(0, Pin::IsoOutput, 0, DriveSource::kScaledEncoder, Polarity::ActiveHigh), kErrEncoderUnavailable);
    EXPECT_EQ(list->Count(), 0u);

    Make();
    NewList();
    EXPECT_EQ(Drive(0, Pin::IsoOutput, 0, DriveSource::kScaledEncoder, Polarity::ActiveHigh), 0);
    int32_t status = 0;
    EXPECT_TRUE(board->encoder->GetEnable(0, status)) << "the drive claims the encoder for the unit";
}

TEST_F(TriggerDrives, ALineClaimedByAnotherOwnerIsRefused)
{
    int32_t status = 0;
    // This claim goes straight to the kernel, so the list has no entry for the line. Drive
    // therefore cannot re-program in place, as it does for a line of its own, and has to be
    // refused without touching the existing route.
    Kernel::ThirdGenDriveTrigger(handle, 0, Pin::IsoOutput, 0, true, ThirdGenTriggerSourceType::Timing, 1, false, false,
                                 0, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Drive(0, Pin::IsoOutput, 0, DriveSource::kLevel, Polarity::ActiveHigh), kErrTriggerLineInUse);
    EXPECT_EQ(list->Count(), 0u);
    EXPECT_TRUE(Model().IsolatedOutput(0)) << "the owner's route stays";
}

TEST_F(TriggerDrives, RemovingTheDrivesOfAUnitKeepsTheOthersInOrder)
{
    ASSERT_EQ(Drive(0, Pin::IsoOutput, 0, DriveSource::kLevel, Polarity::ActiveHigh), 0);
    ASSERT_EQ(Drive(1, Pin::IsoOutput, 1, DriveSource::kLevel, Polarity::ActiveHigh), 0);
    int32_t status = 0;
    list->RemoveDrives(1, false, status);
    EXPECT_EQ(list->Count(), 1u);
    EXPECT_NE(list->Find(Pin::IsoOutput, 0), nullptr);
    EXPECT_EQ(list->Find(Pin::IsoOutput, 1), nullptr);
}

// The level outlives the drive only if the caller asks to relinquish and the board attribute is 1.
// With the attribute at 0, or with a plain clear, the output falls back to low. In each case the
// entry goes and the claim ends, so a line may stay high with no owner.
TEST_F(TriggerDrives, ATornDownUnitRelinquishesItsLinesWhereTheBoardAllowsIt)
{
    struct Case
    {
        const char* what;
        uint32_t boardAllows;
        bool relinquishOnly;
        bool levelStays;
    };
    const Case cases[] = {
        {"teardown, board allows", 1, true, true},
        {"teardown, board does not allow", 0, true, false},
        {"clear, board allows", 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        board->Set<uint32_t>(kAttrRelinquishWithoutClear, c.boardAllows);
        ASSERT_EQ(Drive(0, Pin::IsoOutput, 0, DriveSource::kLevelInverted, Polarity::ActiveHigh), 0);
        ASSERT_TRUE(Model().IsolatedOutput(0));
        int32_t status = 0;
        list->RemoveDrives(0, c.relinquishOnly, status);
        EXPECT_EQ(list->Count(), 0u);
        EXPECT_EQ(Model().IsolatedOutput(0), c.levelStays);
        EXPECT_FALSE(InUse(Pin::IsoOutput, 0)) << "the line is free either way";
        // Free the line for the next case.
        Map().ClearDest(0, Pin::IsoOutput, 0, status, true);
    }
}

TEST_F(TriggerDrives, TheListReleasesEveryLineWhenItGoes)
{
    ASSERT_EQ(Drive(0, Pin::IsoOutput, 0, DriveSource::kLevelInverted, Polarity::ActiveHigh), 0);
    ASSERT_EQ(Drive(0, Pin::IsoOutput, 1, DriveSource::kLevelInverted, Polarity::ActiveHigh), 0);
    // Destroying the list clears the routes as well as the claims: both outputs were driven high,
    // and the level mask falls to 0.
    list.reset();
    EXPECT_EQ(IsoOutputLevels(), 0u);
    EXPECT_FALSE(InUse(Pin::IsoOutput, 0));
    EXPECT_FALSE(InUse(Pin::IsoOutput, 1));
}

} // namespace
} // namespace trigtest
