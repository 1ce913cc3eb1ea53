#include "FakeUnit.h"

#include "vexa/source/User/Attributes/Policies/SimpleManagers.h"
#include "vexa/source/User/Attributes/Policies/ZavennaCameraHead.h"

#include "vexa/VexaAttributes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace AttributeManagers;
using namespace ExecutionState;
using AttributeAccess::kAlways;
using AttributeAccess::kNever;
using test::Make;

/// The driver's own attributes: the frame time depends on exposure, ramp-up and lighting as they really are.
DefaultAttributeTable Table()
{
    return DefaultAcqUnitAttributeTable();
}

TEST(FrameRate, ALongerExposureLowersTheMaximumRate)
{
    const auto table = Table();
    test::FakeUnit unit(table);
    int32_t status = 0;
    EXPECT_DOUBLE_EQ(unit.Get<double>(kAttrMaxFrameRate, status), 60.0) << "the scan mode's ceiling";
    unit.Set<double>(kAttrExposure, 20.0, status);
    const double frameTime = 0.156 + 20.00428 + 0.0312 + 0.00002;
    EXPECT_NEAR(unit.Get<double>(kAttrMaxFrameRate, status), 1000.0 / frameTime, 1e-9);
    EXPECT_NEAR(unit.Get<double>(kAttrFrameRate, status), 1000.0 / frameTime, 1e-9) << "free running";

    // Strobed light waits for the readout; a buffer trigger's delay stretches the frame.
    unit.Set<uint32_t>(kAttrLightingExternalOutput1, 1, status);
    EXPECT_NEAR(unit.Get<double>(kAttrMaxFrameRate, status), 1000.0 / (frameTime + 525 * 0.0312), 1e-9);
    unit.triggerDelayMs = 100.0;
    EXPECT_NEAR(unit.Get<double>(kAttrMaxFrameRate, status), 10.0, 1e-9);
    EXPECT_EQ(status, 0);

    // The exposure change programs the period of the rate it leaves.
    unit.triggerDelayMs.reset();
    unit.Set<uint32_t>(kAttrLightingExternalOutput1, 0, status);
    unit.state = Running;
    unit.Set<double>(kAttrExposure, 5.0, status);
    ASSERT_EQ(unit.sent.size(), 1u);
    const double rate = std::min(60.0, 1000.0 / (0.156 + 4.99708 + 0.0312 + 0.00002));
    EXPECT_EQ(unit.sent[0].triggerDelay, static_cast<uint32_t>(std::ceil(50e6 / rate)));
}

TEST(FrameRate, AUserRateSwitchesToFixedRateAndIsChecked)
{
    const auto table = Table();
    test::FakeUnit unit(table);
    unit.state = Running;
    int32_t status = 0;
    unit.Set<double>(kAttrFrameRateUser, 25.0, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(unit.Get<uint32_t>(kAttrFixedFrameRateMode, status), 1u);
    unit.timingMode = FrameTimingMode::FixedFrameRate;
    unit.Set<double>(kAttrFrameRateUser, 30.0, status);
    EXPECT_DOUBLE_EQ(unit.Get<double>(kAttrFrameRate, status), 30.0);
    ASSERT_FALSE(unit.sent.empty());
    EXPECT_EQ(unit.sent.back().changeMask, 0x80u);
    EXPECT_EQ(unit.sent.back().triggerDelay, 1666667u);

    unit.Set<double>(kAttrFrameRate, 61.0, status);
    EXPECT_EQ(status, kErrFrameRateTooHigh);
    EXPECT_DOUBLE_EQ(unit.Get<double>(kAttrFrameRate, status = 0), 30.0);

    // The fixed rate that a longer exposure no longer allows refuses the exposure.
    unit.Set<double>(kAttrExposure, 40.0, status);
    EXPECT_EQ(status, kErrFrameRateTooHigh);
    EXPECT_DOUBLE_EQ(unit.Get<double>(kAttrExposure, status = 0), 4.99708);
}

} // namespace
