/*
 * Checks how lighting limits are loaded from a light file record and turned into the largest
 * permitted current. The tests fill a record, Load it into a ZavennaLightingLimits next to a
 * FakeUnit, and then read the maximum current, its reason or the result of Check. The unit's
 * attributes are plain stored values, so the hardware limits, frame rate and exposure in the
 * calculation are those of Table unless a test sets them. Reason is read after
 * GetLightingMaxCurrent, whose latest result it explains.
 */
#include "FakeUnit.h"

#include "vexa/source/User/Attributes/Policies/SimpleManagers.h"
#include "vexa/source/User/Attributes/Policies/ZavennaLightingLimits.h"

#include "vexa/VexaAttributes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace AttributeManagers;
using namespace ExecutionState;
using AttributeAccess::kAlways;
using QVVEXAShared::LightFileData;
using QVVEXAShared::LightingData;

using test::Make;

using PlainDouble = Simple<double, AttributeValidators::True<double>>;
using PlainWord = Simple<uint32_t, AttributeValidators::True<uint32_t>>;

// With these values the light is on for 1.0 + 0.156 = 1.156 ms of each 10 ms period, a duty cycle
// of 11.56 %. That is just above the 10 % threshold, so the strobed hardware maximum has begun to
// fall from 4.0 towards 2.0.
std::vector<DefaultAttributeEntry> Table()
{
    return {
        {kAttrLightingMode, Make<uint32_t>(PlainWord{LightingMode::Continuous, {}}, kAlways, kAlways)},
        {kAttrLightingHardwareLimit0, Make<double>(PlainDouble{2.0, {}}, kAlways, kAlways)},  // continuous
        {kAttrLightingHardwareLimit1, Make<double>(PlainDouble{4.0, {}}, kAlways, kAlways)},  // strobed
        {kAttrLightingHardwareLimit2, Make<double>(PlainDouble{0.1, {}}, kAlways, kAlways)},  // minimum
        {kAttrLightingHardwareLimit3, Make<double>(PlainDouble{10.0, {}}, kAlways, kAlways)}, // threshold, %
        {kAttrFrameRate, Make<double>(PlainDouble{100.0, {}}, kAlways, kAlways)},
        {kAttrExposure, Make<double>(PlainDouble{1.0, {}}, kAlways, kAlways)},
        {kAttrLightingRampUpDelay, Make<double>(PlainDouble{0.156, {}}, kAlways, kAlways)},
        {kAttrInvalidU32, Make<uint32_t>(InvalidAttribute<uint32_t>{}, kAlways, kAlways)},
        {kAttrInvalidDouble, Make<double>(InvalidAttribute<double>{}, kAlways, kAlways)},
    };
}

// The continuous 1.5 lies below the hardware's 2.0, so in continuous mode the file's value
// decides. Points keep the order given, which lets a test pass an unsorted curve, and the list
// must fit the curve array because the loop has no bound.
LightingData Limits(std::initializer_list<QVVEXAShared::LightingCurvePoint> curve)
{
    LightingData limits{};
    limits.maxCurrentContinuous = 1.5;
    limits.maxDutyCycleStrobed = 50.0;
    for (const auto& point : curve)
        limits.curve[limits.curveCount++] = point;
    return limits;
}

// The name and limits are set before encoding, since the blob is made from what the record holds
// at that moment. The checks are EXPECT because a fatal ASSERT can't be used in a function that
// returns a value.
LightFileData Checked(const LightingData& limits)
{
    LightFileData record;
    std::strcpy(record.IdField1, "Ring");
    record.SetLightingData(limits);
    int32_t status = 0;
    record.EncodeBinaryBlob(status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(record.HasBinaryBlob());
    return record;
}

TEST(LightingLimits, ACheckedRecordSetsTheMaximumCurrent)
{
    const auto table = Table();
    test::FakeUnit unit(table);
    ZavennaLightingLimits limits;
    int32_t status = 0;
    limits.Load(Checked(Limits({{0.5, 3.0}, {2.0, 1.0}})), unit, status);
    ASSERT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(limits.GetLightingMaxCurrent(unit, status), 1.5);
    EXPECT_EQ(limits.Reason(), LightingLimitReason::LightingFile);
    limits.Check(unit, status);
    EXPECT_EQ(status, 0);
}

TEST(LightingLimits, OneChangedDigitOfTheBlobIsRefused)
{
    const auto table = Table();
    test::FakeUnit unit(table);
    ZavennaLightingLimits limits;
    LightFileData record = Checked(Limits({{0.5, 3.0}}));
    char& digit = record.binaryBlob[4];
    // The replacement is again a digit, so the refusal has to come from the blob's content and not
    // from a character that can't be parsed.
    digit = digit == '0' ? '1' : '0';
    int32_t status = 0;
    limits.Load(record, unit, status);
    EXPECT_EQ(status, kErrLightingFileInvalid);
    EXPECT_EQ(limits.Current().PointCount, 0u) << "the limits in force stay";
}

TEST(LightingLimits, APlainRecordIsCheckedAndSorted)
{
    const auto table = Table();
    test::FakeUnit unit(table);
    ZavennaLightingLimits limits;
    LightFileData record;
    // The points are handed over in falling order of strobe time; Load has to leave them rising
    // for the interpolation below.
    record.SetLightingData(Limits({{2.0, 1.0}, {0.5, 3.0}}));
    int32_t status = 0;
    limits.Load(record, unit, status);
    ASSERT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(limits.Current().LightingCurvePoints[0].strobeTime, 0.5);
    EXPECT_DOUBLE_EQ(limits.Current().LightingCurvePoints[1].strobeTime, 2.0);

    // Strobed at 100 Hz and lit for 1156 µs, between the two points of the curve.
    unit.Set<uint32_t>(kAttrLightingMode, LightingMode::Strobed, status);
    // 3.0 - 0.656 * 2.0 / 1.5 is about 2.125, below the hardware's 3.965 at this duty cycle, so
    // the file is the reason.
    EXPECT_NEAR(limits.GetLightingMaxCurrent(unit, status), 3.0 + (1.156 - 0.5) * (1.0 - 3.0) / 1.5, 1e-12);
    EXPECT_EQ(limits.Reason(), LightingLimitReason::LightingFile);

    LightFileData empty;
    limits.Load(empty, unit, status);
    EXPECT_EQ(status, kErrLightingFileInvalid) << "a record without curve or blob";
    status = 0;
    // A copy of the record that loaded above with nothing but the count altered, so the count
    // alone causes the refusal.
    LightFileData overfull = record;
    overfull.PointCount = 33;
    limits.Load(overfull, unit, status);
    EXPECT_EQ(status, kErrLightingFileInvalid);
}

TEST(LightingLimits, TheStrobedCurrentFollowsDutyCycleAndHardware)
{
    struct Case
    {
        double exposure;
        std::vector<QVVEXAShared::LightingCurvePoint> curve;
        double expected;
        uint32_t reason;
    };
    // The hardware line runs from 4.0 at the 10 % threshold to 2.0 at 100 %; at 11.56 % it gives
    // 4.0 - 1.56 * 2.0 / 90, about 3.965.
    const double dutyCap = 4.0 + (11.56 - 10.0) * (2.0 - 4.0) / 90.0;
    // Before its first point the curve is flat, so 1.156 ms gets that point's 3.0; past the last
    // point the continuous 1.5 applies. In the last row 6.156 ms still lies before the point at
    // 9.0, so the curve alone would allow 3.0 and it is the duty cycle that brings 1.5.
    const Case cases[] = {
        {1.0, {{2.0, 3.0}}, 3.0, LightingLimitReason::LightingFile}, // before the first point
        {1.0, {{0.5, 3.0}}, 1.5, LightingLimitReason::BeyondCurve},  // beyond the last point
        {1.0, {{2.0, 9.0}}, dutyCap, LightingLimitReason::Hardware}, // the hardware line caps it
        {6.0, {{9.0, 3.0}}, 1.5, LightingLimitReason::DutyCycle},    // 61.56 % is above the file's 50 %
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exposure);
        const auto table = Table();
        test::FakeUnit unit(table);
        ZavennaLightingLimits limits;
        LightFileData record;
        // Limits takes an initializer_list, which can't be made from the vector in a Case, so the
        // points are appended here.
        LightingData data = Limits({});
        for (const auto& point : c.curve)
            data.curve[data.curveCount++] = point;
        record.SetLightingData(data);
        int32_t status = 0;
        limits.Load(record, unit, status);
        unit.Set<uint32_t>(kAttrLightingMode, LightingMode::Strobed, status);
        unit.Set<double>(kAttrExposure, c.exposure, status);
        EXPECT_NEAR(limits.GetLightingMaxCurrent(unit, status), c.expected, 1e-12);
        EXPECT_EQ(limits.Reason(), c.reason);
        EXPECT_EQ(status, 0);
    }
}

TEST(LightingLimits, AThresholdOfFullDutyGivesTheContinuousHardwareMaximum)
{
    // Lit for the whole period, with an EEPROM whose strobed maximum holds up to 100 %: no division by zero.
    const auto table = Table();
    test::FakeUnit unit(table);
    ZavennaLightingLimits limits;
    LightFileData record;
    LightingData data = Limits({{20.0, 9.0}});
    data.maxDutyCycleStrobed = 100.0;
    record.SetLightingData(data);
    int32_t status = 0;
    limits.Load(record, unit, status);
    unit.Set<uint32_t>(kAttrLightingMode, LightingMode::Strobed, status);
    unit.Set<double>(kAttrExposure, 12.0, status);
    // The line's divisor, 100 minus the threshold, is now 0. The result expected is the end of the
    // line at full duty, 2.0, and not the strobed 4.0.
    unit.Set<double>(kAttrLightingHardwareLimit3, 100.0, status);
    EXPECT_DOUBLE_EQ(limits.GetLightingMaxCurrent(unit, status), 2.0);
    EXPECT_EQ(limits.Reason(), LightingLimitReason::Hardware);
    EXPECT_EQ(status, 0);
}

TEST(LightingLimits, LoadingWhileRunningLeavesTheUnitAlone)
{
    const auto table = Table();
    test::FakeUnit unit(table);
    ZavennaLightingLimits limits;
    LightFileData record;
    record.SetLightingData(Limits({{0.5, 3.0}}));
    for (uint32_t state : {Running, Paused}) {
        unit.state = state;
        int32_t status = 0;
        limits.Load(record, unit, status);
        EXPECT_EQ(status, kErrAcquisitionInProgress);
        EXPECT_TRUE(unit.steps.empty());
    }
    unit.state = AcquisitionConfigured;
    int32_t status = 0;
    limits.Load(record, unit, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(unit.steps, std::vector<uint32_t>{Initialized}) << "the new limits are validated before the next run";
}

TEST(LightingLimits, ValidationChecksTheLimitsInForce)
{
    struct Case
    {
        double continuous;
        double duty;
        uint32_t algorithm;
        QVVEXAShared::LightingCurvePoint point;
        int32_t status;
    };
    // Each row after the first spoils one value: 0.05 is below the hardware minimum of 0.1 both as
    // continuous limit and as curve current, 101 % is over full duty, and -0.5 is a negative time.
    const Case cases[] = {
        {1.5, 50.0, 0, {0.5, 3.0}, 0},
        {0.05, 50.0, 0, {0.5, 3.0}, kErrLightingContinuousLimit},
        {1.5, 101.0, 0, {0.5, 3.0}, kErrLightingDutyCycleRange},
        {1.5, 50.0, 1, {0.5, 3.0}, kErrLightingFileInvalid},
        {1.5, 50.0, 0, {-0.5, 3.0}, kErrLightingStrobeTimeRange},
        {1.5, 50.0, 0, {0.5, 0.05}, kErrLightingCurveCurrentRange},
    };
    for (const Case& c : cases) {
        const auto table = Table();
        test::FakeUnit unit(table);
        ZavennaLightingLimits limits;
        LightFileData record;
        LightingData data = Limits({c.point});
        data.maxCurrentContinuous = c.continuous;
        data.maxDutyCycleStrobed = c.duty;
        data.algorithm = c.algorithm;
        record.SetLightingData(data);
        int32_t status = 0;
        limits.Load(record, unit, status);
        // Load and Check share the status, so a row passes whichever of the two reports the
        // expected code.
        limits.Check(unit, status);
        EXPECT_EQ(status, c.status) << c.continuous << " " << c.duty << " " << c.point.strobeTime;
    }
}

} // namespace
