/*
 * Drives gain, brightness, exposure, software trigger and fixed frame rate through a fake unit,
 * and checks both the status and the records that reach the camera head. Tests move unit.state and
 * timingMode by hand, write with unit.Set, then read back with unit.Get or inspect unit.sent. In
 * the Initialized state a bad gain or exposure is stored and fails at a later validation; in
 * Running it is refused at once and the old value stays. One status variable runs through a test,
 * so it goes back to 0 after an expected error.
 */
#include "FakeUnit.h"

#include "vexa/source/User/Attributes/Policies/SimpleManagers.h"
#include "vexa/source/User/Attributes/Policies/ZavennaCameraHead.h"

#include "vexa/VexaAttributes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace AttributeManagers;
using namespace ExecutionState;
using AttributeAccess::kAlways;
using AttributeAccess::kNever;

using test::Make;

using PlainDouble = Simple<double, AttributeValidators::True<double>>;

// Rows that are not replaced keep the driver's prototypes, so gain, brightness and exposure behave
// as in the driver. The two rates are fixed and differ, which shows where a programmed period came
// from: 50 MHz / 60 rounds up to 833334, while 50 MHz / 50 would give 1000000.
std::vector<DefaultAttributeEntry> Table()
{
    // Stand-ins for the frame rates and the lighting current that an exposure change consults.
    return test::DefaultTableWith({
        {kAttrFrameRate,
         Make<double>(Simple<double, AttributeValidators::InRange<double>>{60.0, {1.0, 60.0, kErrFrameRateTooHigh}},
                      kAlways, kAlways)},
        {kAttrMaxFrameRate, Make<double>(PlainDouble{50.0, {}}, kAlways, kNever)},
        {kAttrLightingUserSetCurrent, Make<double>(PlainDouble{0.5, {}}, kAlways, kAlways)},
    });
}

TEST(CameraHead, GainAboveTheMaximumFailsValidationOrIsRefusedWhileRunning)
{
    const auto table = Table();
    test::FakeUnit unit(table);
    int32_t status = 0;
    EXPECT_EQ(unit.Get<uint32_t>(kAttrGainMax, status), 511u);

    unit.Set<uint32_t>(kAttrGain, 512, status);
    EXPECT_EQ(status, 0) << "idle, the value waits for validation";
    EXPECT_EQ(unit.Get<uint32_t>(kAttrGain, status), 512u);
    EXPECT_TRUE(unit.sent.empty());
    unit.map.ValidateAll(status);
    EXPECT_EQ(status, kErrGainTooHigh);

    status = 0;
    unit.Set<uint32_t>(kAttrGain, 100, status);
    unit.state = Running;
    unit.Set<uint32_t>(kAttrGain, 512, status);
    EXPECT_EQ(status, kErrGainTooHigh);
    // The assignment yields status itself, so this clears the expected error and passes the same
    // variable by reference in one step.
    EXPECT_EQ(unit.Get<uint32_t>(kAttrGain, status = 0), 100u) << "the refused value does not stay";
    EXPECT_TRUE(unit.sent.empty());

    // The maximum itself is allowed. The gain of 100 above was stored before the unit ran and was
    // not sent, so this write makes the first record.
    unit.Set<uint32_t>(kAttrGain, 511, status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(unit.sent.size(), 1u);
    EXPECT_EQ(unit.sent[0].changeMask, 0x2u);
    EXPECT_EQ(unit.sent[0].gain, 511u + 7u) << "the head gets the gain plus the board's offset";
}

TEST(CameraHead, BrightnessGoesToItsOwnField)
{
    const auto table = Table();
    test::FakeUnit unit(table);
    unit.state = BoardConfigured;
    int32_t status = 0;
    unit.Set<uint32_t>(kAttrBrightness, 32, status);
    EXPECT_EQ(status, kErrBrightnessTooHigh);
    status = 0;
    unit.Set<uint32_t>(kAttrBrightness, 31, status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(unit.sent.size(), 1u);
    EXPECT_EQ(unit.sent[0].changeMask, 0x4u);
    EXPECT_EQ(unit.sent[0].brightness, 31u);
    // The gain field stays 0 although the board's offset is 7: the offset is added only when a
    // gain is sent, and the mask marks brightness alone.
    EXPECT_EQ(unit.sent[0].gain, 0u);
}

TEST(CameraHead, ExposureReadsBackQuantised)
{
    const auto table = Table();
    test::FakeUnit unit(table);
    int32_t status = 0;
    EXPECT_DOUBLE_EQ(unit.Get<double>(kAttrExposure, status), 4.99708);
    // Readings are whole steps of 0.0312 ms plus 0.00508 ms. Here 20.0 / 0.0312 = 641.03, so 641
    // steps give 19.9992 + 0.00508 = 20.00428. The minimum below is a single step, 0.0312 +
    // 0.00508 = 0.03628.
    unit.Set<double>(kAttrExposure, 20.0, status);
    EXPECT_DOUBLE_EQ(unit.Get<double>(kAttrExposure, status), 20.00428);
    EXPECT_DOUBLE_EQ(unit.Get<double>(kAttrExposureMin, status), 0.03628);
    EXPECT_NEAR(unit.Get<double>(kAttrExposureMax, status), 2000.01868, 1e-9);
    EXPECT_DOUBLE_EQ(unit.Get<double>(kAttrExposureIncrement, status), 0.0312);
    EXPECT_EQ(status, 0);

    unit.Set<double>(kAttrExposureMax, 10.0, status);
    EXPECT_EQ(status, kErrAttributeNotWritable);
}

TEST(CameraHead, ExposureRangeIsCheckedAtValidationAndAtOnceWhenRunning)
{
    const auto table = Table();
    test::FakeUnit unit(table);
    int32_t status = 0;
    // Stored camera files hold exposures above the maximum that the attribute shows.
    unit.Set<double>(kAttrExposure, 60000.0, status);
    unit.map.ValidateAll(status);
    EXPECT_EQ(status, 0);
    // The limit in force is the extended one, about 60000.0075 ms after quantising, not the
    // 2000.01868 ms that kAttrExposureMax reports.
    unit.Set<double>(kAttrExposure, 60001.0, status);
    unit.map.ValidateAll(status);
    EXPECT_EQ(status, kErrExposureRange);
    status = 0;
    unit.Set<double>(kAttrExposure, -5.0, status);
    unit.map.ValidateAll(status);
    EXPECT_EQ(status, kErrExposureRange);

    status = 0;
    unit.Set<double>(kAttrExposure, 20.0, status);
    unit.state = Running;
    unit.Set<double>(kAttrExposure, 70000.0, status);
    EXPECT_EQ(status, kErrExposureRange);
    EXPECT_DOUBLE_EQ(unit.Get<double>(kAttrExposure, status = 0), 20.00428);
    EXPECT_TRUE(unit.sent.empty());
}

TEST(CameraHead, ARunningExposureChangeProgramsStepsAndFramePeriod)
{
    const auto table = Table();
    test::FakeUnit unit(table);
    unit.state = Running;
    int32_t status = 0;
    unit.Set<double>(kAttrExposure, 20.0, status);
    EXPECT_EQ(status, 0);
    unit.Set<double>(kAttrExposure, 20.0, status);
    ASSERT_EQ(unit.sent.size(), 1u) << "the same exposure again sends nothing";
    // 0x88 joins 0x8 for the exposure steps with 0x80 for the frame period, so both change in one
    // record.
    EXPECT_EQ(unit.sent[0].changeMask, 0x88u);
    EXPECT_EQ(unit.sent[0].exposureWidth, 641u);
    EXPECT_EQ(unit.sent[0].triggerDelay, 833334u) << "ceil(50 MHz / 60 frames per second)";

    // Triggered frames keep their own pace: only the steps change.
    unit.timingMode = FrameTimingMode::Triggered;
    unit.Set<double>(kAttrExposure, 5.0, status);
    ASSERT_EQ(unit.sent.size(), 2u);
    EXPECT_EQ(unit.sent[1].changeMask, 0x8u);
    EXPECT_EQ(unit.sent[1].exposureWidth, 160u);
}

TEST(CameraHead, ASoftwareTriggerNeedsOneInTheTriggerListAtValidation)
{
    const auto table = Table();
    test::FakeUnit unit(table);
    int32_t status = 0;
    unit.Set<uint32_t>(kAttrSendSoftwareTrigger, 1, status);
    EXPECT_EQ(status, 0) << "below board configured a trigger does nothing";
    EXPECT_EQ(unit.Get<uint32_t>(kAttrSendSoftwareTrigger, status), 0u);
    EXPECT_EQ(status, kErrAttributeNotReadable);

    status = 0;
    unit.state = BoardConfigured;
    unit.Set<uint32_t>(kAttrSendSoftwareTrigger, 1, status);
    EXPECT_EQ(status, kErrNoSoftwareTrigger);

    status = 0;
    unit.softwareTrigger = true;
    // Validates this one attribute instead of the whole map. Status is not cleared between here
    // and the check after the two writes, so that check covers the validation as well.
    unit.map.LookupTyped<uint32_t>(kAttrSendSoftwareTrigger)->Validate(status);
    unit.state = Running;
    unit.Set<uint32_t>(kAttrSendSoftwareTrigger, 0, status);
    unit.Set<uint32_t>(kAttrSendSoftwareTrigger, 1, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(unit.triggers, 1);
}

TEST(CameraHead, FixedFrameRateModeProgramsThePeriodOrFallsBackToTheFastestRate)
{
    const auto table = Table();
    test::FakeUnit unit(table);
    unit.state = Running;
    int32_t status = 0;
    unit.Set<uint32_t>(kAttrFixedFrameRateMode, 1, status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(unit.sent.size(), 1u);
    EXPECT_EQ(unit.sent[0].changeMask, 0x80u);
    EXPECT_EQ(unit.sent[0].triggerDelay, 833334u);

    // A fixed rate out of range gives way to the maximum rate.
    unit.state = Initialized;
    unit.Set<uint32_t>(kAttrFixedFrameRateMode, 0, status);
    // 70.0 lies outside the row's range of 1 to 60, yet it is stored without an error because the
    // unit is only Initialized. Switching the mode on while Running then replaces it with the 50.0
    // of kAttrMaxFrameRate.
    unit.Set<double>(kAttrFrameRate, 70.0, status);
    unit.state = Running;
    unit.Set<uint32_t>(kAttrFixedFrameRateMode, 1, status);
    EXPECT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(unit.Get<double>(kAttrFrameRate, status), 50.0);

    // Triggered frames: stored, nothing sent.
    unit.timingMode = FrameTimingMode::Triggered;
    // Drops the records of the earlier switches, so that the empty list below speaks for this
    // write alone.
    unit.sent.clear();
    unit.Set<uint32_t>(kAttrFixedFrameRateMode, 0, status);
    EXPECT_EQ(unit.Get<uint32_t>(kAttrFixedFrameRateMode, status), 0u);
    EXPECT_TRUE(unit.sent.empty());
}

TEST(CameraHead, AUnitWithoutCameraHeadRefuses)
{
    const auto table = Table();
    // The table still holds the exposure row; what differs is that PlainFakeUnit does not override
    // GetZavenna, so the attribute has no camera head to ask.
    test::PlainFakeUnit plain(table);
    int32_t status = 0;
    plain.Get<double>(kAttrExposure, status);
    EXPECT_EQ(status, kErrAttributeNotSupported);
}

} // namespace
