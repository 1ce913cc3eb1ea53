/*
 * Checks the lighting attribute policies through a unit's attribute map, from a write or read to
 * the messages that the unit sends. On an idle unit a bad mode or output value is stored and
 * ValidateAll reports it; on a configured unit the write itself is checked, and a good value is
 * sent at once. The policies share the limits held in unit.lighting, which Fixture loads before a
 * test changes the state. The sent list records the messages, whose change mask tells which
 * settings they carry.
 */
#include "FakeUnit.h"

#include "vexa/source/User/Attributes/Policies/SimpleManagers.h"
#include "vexa/source/User/Attributes/Policies/ZavennaLighting.h"

#include "vexa/VexaAttributes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace AttributeManagers;
using namespace ExecutionState;
using AttributeAccess::kAlways;
using AttributeAccess::kNever;
using test::Make;

// These are the policies under test, apart from frame rate and exposure. The hardware limits can't
// be written, so their values have to come from the EEPROM content given to the unit.
std::vector<DefaultAttributeEntry> Table()
{
    return {
        {kAttrLightingMode, Make<uint32_t>(ZavennaLightingMode{}, kAlways, kAlways)},
        {kAttrLightingUserSetCurrent, Make<double>(ZavennaLightingUserSetCurrent{}, kAlways, kAlways)},
        {kAttrLightingDesiredCurrent, Make<double>(ZavennaLightingDesiredCurrent{}, kAlways, kAlways)},
        {kAttrLightingMaxCurrent, Make<double>(ZavennaLightingMaxCurrent{}, kAlways, kAlways)},
        {kAttrLightingExternalOutput0, Make<uint32_t>(ZavennaLightingExternal{{}, 0, 0}, kAlways, kAlways)},
        {kAttrLightingExternalOutput1, Make<uint32_t>(ZavennaLightingExternal{{}, 1, 0}, kAlways, kAlways)},
        {kAttrLightingRampUpDelay, Make<double>(ZavennaLightingRampupDelay{}, kAlways, kAlways)},
        {kAttrLightingHead, Make<KPString>(ZavennaLightingHead{}, kAlways, kAlways)},
        {kAttrLightingCurrentLimitContinuous, Make<double>(ZavennaUserLightingLimit{{}, 0}, kAlways, kAlways)},
        {kAttrLightingHardwareLimit0, Make<double>(ZavennaHWLightingLimit{{}, 0, 0.0}, kAlways, kNever)},
        {kAttrLightingHardwareLimit1, Make<double>(ZavennaHWLightingLimit{{}, 1, 0.0}, kAlways, kNever)},
        {kAttrLightingHardwareLimit2, Make<double>(ZavennaHWLightingLimit{{}, 2, 0.0}, kAlways, kNever)},
        {kAttrLightingHardwareLimit3, Make<double>(ZavennaHWLightingLimit{{}, 3, 0.0}, kAlways, kNever)},
        {kAttrLightingCurrentCoercion, Make<uint32_t>(ZavennaLightingCurrentCoercion{}, kAlways, kNever)},
        // Stand-ins for the frame rate and exposure that the strobed maximum depends on.
        {kAttrFrameRate, Make<double>(Simple<double, AttributeValidators::True<double>>{100.0, {}}, kAlways, kAlways)},
        {kAttrExposure, Make<double>(Simple<double, AttributeValidators::True<double>>{1.0, {}}, kAlways, kAlways)},
        {kAttrInvalidU32, Make<uint32_t>(InvalidAttribute<uint32_t>{}, kAlways, kAlways)},
        {kAttrInvalidDouble, Make<double>(InvalidAttribute<double>{}, kAlways, kAlways)},
    };
}

/// Continuous limit 100 and smallest current blank (50); the limits in force allow 60 continuously.
struct Fixture
{
    // Declared before unit because members are initialised in this order and the unit is built
    // from the table.
    std::vector<DefaultAttributeEntry> table = Table();
    // The 100 and the 10 come back as hardware limits 0 and 3; a value without an entry counts as
    // blank and falls back to a default.
    test::FakeUnit unit{table, {{4, 100}, {6, 200}, {8, 10}}};

    Fixture()
    {
        QVVEXAShared::LightFileData limits;
        QVVEXAShared::LightingData data{};
        data.maxCurrentContinuous = 60.0;
        data.maxDutyCycleStrobed = 50.0;
        data.curve[0] = {0.5, 60.0};
        data.curveCount = 1;
        limits.SetLightingData(data);
        int32_t status = 0;
        unit.lighting.Load(limits, unit, status);
        EXPECT_EQ(status, 0);
    }
};

TEST(LightingPolicies, HardwareLimitsAndRampUpComeFromTheEEPROM)
{
    Fixture f;
    int32_t status = 0;
    EXPECT_DOUBLE_EQ(f.unit.Get<double>(kAttrLightingHardwareLimit0, status), 100.0);
    EXPECT_DOUBLE_EQ(f.unit.Get<double>(kAttrLightingHardwareLimit2, status), 50.0) << "blank";
    EXPECT_DOUBLE_EQ(f.unit.Get<double>(kAttrLightingHardwareLimit3, status), 10.0);
    EXPECT_NEAR(f.unit.Get<double>(kAttrLightingRampUpDelay, status), 0.156, 1e-12) << "blank: 5 steps";
    f.unit.Set<double>(kAttrLightingRampUpDelay, 0.1, status);
    // The delay moves in steps of 0.156 / 5 = 0.0312, so 0.1, which is about 3.2 steps, reads back
    // as 3 steps.
    EXPECT_NEAR(f.unit.Get<double>(kAttrLightingRampUpDelay, status), 0.0936, 1e-12);
    EXPECT_EQ(status, 0);

    f.unit.map.ValidateAll(status);
    EXPECT_EQ(status, 0) << "below the minimum only matters strobed";
    // The same 0.0936 fails once the mode is strobed. The automatic current keeps within the
    // limits by itself, so the delay is what gets reported.
    f.unit.Set<double>(kAttrLightingUserSetCurrent, ZavennaLightingUserSetCurrent::kAutomatic, status);
    f.unit.Set<uint32_t>(kAttrLightingMode, LightingMode::Strobed, status);
    f.unit.map.ValidateAll(status);
    EXPECT_EQ(status, kErrLightingRampUpDelayRange);
}

TEST(LightingPolicies, TheAutomaticOutputCurrentIsTheDesiredOneWithinTheLimits)
{
    Fixture f;
    int32_t status = 0;
    f.unit.Set<double>(kAttrLightingUserSetCurrent, ZavennaLightingUserSetCurrent::kAutomatic, status);
    EXPECT_DOUBLE_EQ(f.unit.Get<double>(kAttrLightingUserSetCurrent, status), 0.0) << "lighting off";
    f.unit.Set<uint32_t>(kAttrLightingMode, LightingMode::Continuous, status);
    // 80 is cut to the file's 60 and 20 is raised to the smallest current, 50. The pair type is
    // named once; the plain braces after it take the type deduced from the first element.
    for (auto [desired, output] : {std::pair{80.0, 60.0}, {20.0, 50.0}, {55.0, 55.0}}) {
        f.unit.Set<double>(kAttrLightingDesiredCurrent, desired, status);
        EXPECT_DOUBLE_EQ(f.unit.Get<double>(kAttrLightingUserSetCurrent, status), output) << desired;
    }
    f.unit.Set<double>(kAttrLightingDesiredCurrent, 80.0, status);
    // The value read is dropped; the read is there so that a maximum has just been computed when
    // the coercion attribute is asked for its reason.
    f.unit.Get<double>(kAttrLightingMaxCurrent, status);
    EXPECT_EQ(f.unit.Get<uint32_t>(kAttrLightingCurrentCoercion, status), LightingLimitReason::LightingFile);
    EXPECT_EQ(status, 0);

    f.unit.state = BoardConfigured;
    f.unit.Set<double>(kAttrLightingUserSetCurrent, ZavennaLightingUserSetCurrent::kAutomatic, status);
    EXPECT_EQ(status, kErrAttributeNotWritable) << "automatic is chosen before the board is configured";
    status = 0;
    // 70 is within the hardware's 100 but over the file's 60.
    f.unit.Set<double>(kAttrLightingUserSetCurrent, 70.0, status);
    EXPECT_EQ(status, kErrLightingCurrentRange);
    status = 0;
    f.unit.Set<double>(kAttrLightingUserSetCurrent, 58.0, status);
    EXPECT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(f.unit.Get<double>(kAttrLightingDesiredCurrent, status), 58.0);
    // One message for three writes: the two refused ones send nothing.
    ASSERT_EQ(f.unit.sent.size(), 1u);
    EXPECT_EQ(f.unit.sent[0].changeMask, 0x10u);
    EXPECT_EQ(f.unit.sent[0].lightingLevel, 580u) << "the fake's level is ten per unit";
}

// Output 0 accepts values up to 2 and output 1 up to 1. The last two rows would be negative as
// signed numbers and so pass a signed check of the upper bound.
TEST(LightingPolicies, ExternalOutputsAreRangeCheckedUnsigned)
{
    struct Case
    {
        uint32_t id;
        uint32_t value;
        int32_t status;
    };
    const Case cases[] = {
        {kAttrLightingExternalOutput0, 2, 0},
        {kAttrLightingExternalOutput0, 3, kErrBadExternalLightingOutput},
        {kAttrLightingExternalOutput1, 1, 0},
        {kAttrLightingExternalOutput1, 2, kErrBadExternalLightingOutput},
        {kAttrLightingExternalOutput0, 0x80000000, kErrBadExternalLightingOutput},
        {kAttrLightingExternalOutput1, 0xFFFFFFFF, kErrBadExternalLightingOutput},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Fixture idle;
        int32_t status = 0;
        idle.unit.Set<uint32_t>(c.id, c.value, status);
        EXPECT_EQ(status, 0) << "stored for validation";
        idle.unit.map.ValidateAll(status);
        EXPECT_EQ(status, c.status);

        Fixture configured;
        configured.unit.state = AcquisitionConfigured;
        status = 0;
        configured.unit.Set<uint32_t>(c.id, c.value, status);
        EXPECT_EQ(status, c.status);
        // The assignment in the argument clears the expected error before the read, which takes
        // status by reference. A refused value leaves the initial 0 in place.
        EXPECT_EQ(configured.unit.Get<uint32_t>(c.id, status = 0), c.status == 0 ? c.value : 0u);
        EXPECT_EQ(configured.unit.sent.size(), c.status == 0 ? 1u : 0u);
        // A refused write leaves sent empty, so there is a first element to look at for accepted
        // values only.
        if (c.status == 0) {
            EXPECT_EQ(configured.unit.sent[0].changeMask, c.id == kAttrLightingExternalOutput0 ? 0x20u : 0x40u);
        }
    }
}

TEST(LightingPolicies, TheLightingModeNeedsAController)
{
    Fixture f;
    f.unit.lightingController = false;
    int32_t status = 0;
    f.unit.Set<uint32_t>(kAttrLightingMode, LightingMode::Continuous, status);
    f.unit.map.ValidateAll(status);
    EXPECT_EQ(status, kErrBadLightingMode);

    Fixture configured;
    configured.unit.state = BoardConfigured;
    status = 0;
    configured.unit.Set<uint32_t>(kAttrLightingMode, 3, status);
    EXPECT_EQ(status, kErrBadLightingMode);
    status = 0;
    // A current within 50 to 60 is put in place first, as the mode change sends it along. Clearing
    // sent then leaves just the mode writes to be counted.
    configured.unit.Set<double>(kAttrLightingUserSetCurrent, 55.0, status);
    configured.unit.sent.clear();
    configured.unit.Set<uint32_t>(kAttrLightingMode, LightingMode::Continuous, status);
    configured.unit.Set<uint32_t>(kAttrLightingMode, LightingMode::Continuous, status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(configured.unit.sent.size(), 1u) << "the same mode again sends nothing";
    // 0x100 for the mode plus the 0x10 that a write of the current sends by itself.
    EXPECT_EQ(configured.unit.sent[0].changeMask, 0x110u);
    EXPECT_EQ(configured.unit.sent[0].lightingMode, 1u);
}

TEST(LightingPolicies, LightHeadAndUserLimits)
{
    Fixture f;
    int32_t status = 0;
    f.unit.Set<KPString>(kAttrLightingHead, KPString("oTHER"), status);
    f.unit.Set<KPString>(kAttrLightingHead, KPString("Ring"), status);
    // The name for no particular head is matched without regard to case and loads the empty name;
    // a real name is passed on as it is.
    EXPECT_EQ(f.unit.loadedHeads, (std::vector<std::string>{"", "Ring"}));

    f.unit.Set<double>(kAttrLightingCurrentLimitContinuous, 70.0, status);
    EXPECT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(f.unit.Get<double>(kAttrLightingCurrentLimitContinuous, status), 70.0);

    // Limits of a lighting file's head stay the file's.
    QVVEXAShared::LightFileData named = f.unit.lighting.Current();
    // The copy already holds the 70 written above, so once it has a head name that 70 counts as
    // the file's. The later write of 80 returns no error and changes nothing.
    std::strcpy(named.IdField1, "Ring");
    std::strcpy(named.IdField2, "Red");
    std::strcpy(named.IdField3, "A");
    std::strcpy(named.IdField4, "1");
    f.unit.lighting.Load(named, f.unit, status);
    f.unit.Set<double>(kAttrLightingCurrentLimitContinuous, 80.0, status);
    EXPECT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(f.unit.Get<double>(kAttrLightingCurrentLimitContinuous, status), 70.0);
    // The head is read back as the four id fields joined by double colons.
    EXPECT_EQ(std::string(f.unit.Get<KPString>(kAttrLightingHead, status).c_str()), "Ring::Red::A::1");
}

} // namespace
