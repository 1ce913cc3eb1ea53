/*
 * Checks that a change of partial scan or binning rescales the sensor rectangles. The two policies
 * keep their values in separate mode settings, take the unit down to Preinitialized, scale the
 * heights by the ratio of old to new mode, and climb back to the state they started from. A mode
 * that is out of range or conflicts with the other is stored and left for ValidateAll to report.
 * If the climb fails, mode and rectangles end up as they were.
 */
#include "FakeUnit.h"

#include "vexa/source/User/Attributes/Policies/ZavennaScanModes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace AttributeManagers;
using namespace ExecutionState;
using AttributeAccess::kAlways;
using AttributeAccess::kBeforeInitialization;
using AttributeAccess::kBelowRunning;

constexpr uint32_t kSecondMaxImageRect = 0x3FF60432;

using test::Make;

using PlainRect = Simple<Rect, AttributeValidators::True<Rect>>;

// The setting starts at 0, and the validator holds the range 0 to maximum with the error for
// values outside it.
ModeSetting Mode(uint32_t maximum, int32_t error)
{
    ModeSetting mode;
    mode.value = 0;
    mode.validator = {0, maximum, error};
    return mode;
}

// The two maximum rectangles refuse writes once the unit is initialized, so a policy that scaled
// them without stepping down would be noticed.
std::vector<DefaultAttributeEntry> Table()
{
    const Rect sensor(0, 0, 640, 480);
    return {
        {kAttrPartialScan, Make<uint32_t>(ZavennaPartialScan{}, kAlways, kBelowRunning)},
        {kAttrBinning, Make<uint32_t>(ZavennaBinning{}, kAlways, kBelowRunning)},
        {kAttrScanMode, Make<uint32_t>(Mode(2, kErrBadScanMode), kAlways, kBelowRunning)},
        {kAttrBinningMode, Make<uint32_t>(Mode(1, kErrBadBinningMode), kAlways, kBelowRunning)},
        // Stand-ins for the sensor rectangles; the maximum ones accept writes only before initialization.
        {kAttrMaxImageRect, Make<Rect>(PlainRect{sensor, {}}, kAlways, kBeforeInitialization)},
        {kSecondMaxImageRect, Make<Rect>(PlainRect{sensor, {}}, kAlways, kBeforeInitialization)},
        {kAttrAcqWindowRect, Make<Rect>(PlainRect{sensor, {}}, kAlways, kAlways)},
        {kAttrStoredUserRect, Make<Rect>(PlainRect{Rect(10, 10, 100, 100), {}}, kAlways, kAlways)},
        {kAttrInvalidU32, Make<uint32_t>(InvalidAttribute<uint32_t>{}, kAlways, kAlways)},
        {kAttrInvalidRect, Make<Rect>(InvalidAttribute<Rect>{}, kAlways, kAlways)},
    };
}

// The status is dropped, so a failed read would show up as a wrong height.
int32_t Height(test::FakeUnit& unit, uint32_t id)
{
    int32_t status = 0;
    return unit.Get<Rect>(id, status).height;
}

std::vector<int32_t> Heights(test::FakeUnit& unit)
{
    return {Height(unit, kAttrMaxImageRect), Height(unit, kSecondMaxImageRect), Height(unit, kAttrAcqWindowRect)};
}

TEST(ScanModes, EachChangeScalesTheSensorHeight)
{
    struct Step
    {
        uint32_t id;
        uint32_t value;
        int32_t height;
    };
    // Partial scan 1 halves the height and 2 quarters it, so going from 2 to 1 turns 120 into 240.
    // Combined with binning the factors multiply: 480 / 2 / 2 = 120. After 1 and the invalid 3, a
    // 0 doubles 240 to 480, since 1 is still the mode scaled from.
    const std::vector<std::vector<Step>> walks = {
        {{kAttrBinning, 1, 240}, {kAttrBinning, 0, 480}},
        {{kAttrPartialScan, 2, 120}, {kAttrPartialScan, 1, 240}, {kAttrPartialScan, 0, 480}},
        // Mutually exclusive, but only validation says so.
        {{kAttrPartialScan, 1, 240}, {kAttrBinning, 1, 120}},
        // Out of range: stored, not scaled; the next change scales from the last mode in range.
        {{kAttrPartialScan, 1, 240}, {kAttrPartialScan, 3, 240}, {kAttrPartialScan, 0, 480}},
        {{kAttrBinning, 7, 480}, {kAttrBinning, 1, 240}},
    };
    for (const auto& walk : walks) {
        const auto table = Table();
        test::FakeUnit unit(table);
        for (const Step& step : walk) {
            SCOPED_TRACE(testing::Message() << std::hex << "id 0x" << step.id << " value " << step.value);
            int32_t status = 0;
            unit.Set<uint32_t>(step.id, step.value, status);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(Heights(unit), std::vector<int32_t>(3, step.height));
            EXPECT_EQ(unit.state, Initialized);
        }
    }
}

TEST(ScanModes, ValidationReportsBadAndConflictingModes)
{
    const auto table = Table();
    test::FakeUnit unit(table);
    int32_t status = 0;
    unit.Set<uint32_t>(kAttrPartialScan, 3, status);
    unit.map.ValidateAll(status);
    EXPECT_EQ(status, kErrBadScanMode);

    status = 0;
    // The 1 replaces the bad 3, so the error that remains is the conflict between two modes that
    // are each in range.
    unit.Set<uint32_t>(kAttrPartialScan, 1, status);
    unit.Set<uint32_t>(kAttrBinning, 1, status);
    EXPECT_EQ(status, 0);
    unit.map.ValidateAll(status);
    EXPECT_EQ(status, kErrScanModeAndBinning);
}

TEST(ScanModes, AChangeClearsTheStoredUserRectangle)
{
    const auto table = Table();
    test::FakeUnit unit(table);
    int32_t status = 0;
    unit.Set<uint32_t>(kAttrBinning, 1, status);
    const Rect user = unit.Get<Rect>(kAttrStoredUserRect, status);
    // Cleared fields hold -1; right and bottom follow as -1 + -1 = -2.
    EXPECT_EQ((std::vector<int32_t>{user.left, user.width, user.top, user.height, user.right, user.bottom}),
              (std::vector<int32_t>{-1, -1, -1, -1, -2, -2}));
    EXPECT_EQ(unit.steps, (std::vector<uint32_t>{Preinitialized, Initialized}));
}

TEST(ScanModes, AUnitThatCannotClimbBackKeepsModeAndRectangles)
{
    const auto table = Table();
    test::FakeUnit unit(table);
    unit.state = BoardConfigured;
    // Makes the climb back to the starting state fail with kErrBufferTooSmall, which the write has
    // to pass on.
    unit.failingClimb = BoardConfigured;
    int32_t status = 0;
    unit.Set<uint32_t>(kAttrBinning, 1, status);
    EXPECT_EQ(status, kErrBufferTooSmall);
    unit.state = Initialized;
    EXPECT_EQ(unit.Get<uint32_t>(kAttrBinningMode, status = 0), 0u);
    EXPECT_EQ(Heights(unit), std::vector<int32_t>(3, 480));
    // A successful change would have left -1 here.
    EXPECT_EQ(Height(unit, kAttrStoredUserRect), 100);
}

} // namespace
