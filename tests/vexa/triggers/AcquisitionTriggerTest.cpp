/*
 * Checks how the two acquisition trigger classes validate their settings, turn them into a kernel
 * record, and claim and release a destination in the board's route map. A test gets a board and
 * unit from the fixture, makes a trigger for that unit with New, and then calls Validate,
 * GetConfiguration, ConfigureBoard or Clone on it. These calls take a status by reference, and an
 * error already in it is kept. Where a test needs another board it calls Make before New, because
 * the trigger is given a raw pointer to the current unit.
 */
#include "TriggerFixture.h"

#include "vexa/source/User/TriggerDrive/AcquisitionTrigger.h"

#include <cmath>
#include <limits>

namespace trigtest {
namespace {

using Pin = TriggerPinType::Enum;

// Full support, so that a case can drop a bit and reach the error for that missing capability
// alone.
constexpr uint32_t kAllCapabilities =
    BoardCapability::kTriggerDelay | BoardCapability::kEncoder | BoardCapability::kSoftwareTrigger;

class AcquisitionTriggers : public OnTheBoard
{
protected:
    // The defaults describe a trigger with polarity 1 and no delay, so a test names only what it
    // is about. The trigger is bound to the unit that is current at the call; after Make, a test
    // needs a new trigger to see the new unit.
    template <typename Trigger>
    std::unique_ptr<Trigger> New(uint32_t type, uint32_t number, uint32_t action, uint32_t polarity = 1,
                                 uint32_t units = TriggerDelayUnits::Milliseconds, double delay = 0.0)
    {
        auto trigger = std::make_unique<Trigger>(unit.get());
        trigger->Set(type, number, action, polarity, units, delay);
        return trigger;
    }
};

TEST_F(AcquisitionTriggers, ValidationFollowsTheLineTheDelayAndTheFamily)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* what;
        // Picks the class under test: true makes an AcquisitionTriggerZavenna, false an
        // AcquisitionTriggerThirdGen.
        bool zavenna;
        // Plain integers rather than enum types, so that a row can also hold values that
        // validation must refuse, such as units 3.
        uint32_t type;
        uint32_t number;
        uint32_t action;
        uint32_t units;
        double delay;
        uint32_t capabilities;
        // 1 makes the unit line-scan and 0 area-scan; EndOfAcquisition is refused on the first and
        // accepted on the second.
        uint32_t scanType;
        int32_t expected;
    };
    // The delay must fit a 32-bit count. At 50000 ticks per millisecond, 85899.3459 gives
    // 4294967295, the largest value that fits, while 85899.35 would give 4294967500 and is
    // refused. Encoder counts are not scaled, so 4294967296 is the first whole number past the
    // end.
    const Case cases[] = {
        {"a Buffer trigger on an isolated input", true, Pin::IsoInput, 1, TriggerAction::Buffer, 5, 0.0,
         kAllCapabilities, 0, 0},
        {"no delay needs no delay support, whatever its units", true, Pin::IsoInput, 0, TriggerAction::Buffer, 7, 0.0,
         BoardCapability::kSoftwareTrigger, 0, 0},
        {"the family takes only Buffer triggers", true, Pin::ExternalTrigger, 0, TriggerAction::StartOfAcquisition, 5,
         0.0, kAllCapabilities, 0, kErrTriggerConflict},
        {"a line the board lacks", true, Pin::ExternalTrigger, 4, TriggerAction::Buffer, 5, 0.0, kAllCapabilities, 0,
         kErrBadTriggerLine},
        {"pin type 2 has no lines", false, Pin::CameraControl, 0, TriggerAction::Buffer, 5, 0.0, kAllCapabilities, 0,
         kErrBadTriggerLine},
        {"a software trigger", true, Pin::Software, 0, TriggerAction::Buffer, 5, 0.0, kAllCapabilities, 0, 0},
        {"a software trigger on a board without one", true, Pin::Software, 0, TriggerAction::Buffer, 5, 0.0,
         BoardCapability::kTriggerDelay, 0, kErrBadTriggerLine},
        {"a software trigger other than line 0", true, Pin::Software, 1, TriggerAction::Buffer, 5, 0.0,
         kAllCapabilities, 0, kErrBadTriggerLine},
        {"a timed Buffer trigger", false, Pin::IsoInput, 0, TriggerAction::Buffer, 5, 2.5, kAllCapabilities, 0, 0},
        {"a delay on another action", false, Pin::IsoInput, 0, TriggerAction::StartOfAcquisition, 5, 2.5,
         kAllCapabilities, 0, kErrTriggerDelayNotSupported},
        {"a delay without delay support", false, Pin::IsoInput, 0, TriggerAction::Buffer, 5, 2.5,
         BoardCapability::kEncoder, 0, kErrTriggerDelayNotSupported},
        {"a delay in unknown units", false, Pin::IsoInput, 0, TriggerAction::Buffer, 3, 2.5, kAllCapabilities, 0,
         kErrTriggerDelayNotSupported},
        {"encoder counts without an encoder", false, Pin::IsoInput, 0, TriggerAction::Buffer, 4, 300,
         BoardCapability::kTriggerDelay, 0, kErrEncoderUnavailable},
        {"encoder counts with the encoder", false, Pin::IsoInput, 0, TriggerAction::Buffer, 4, 300, kAllCapabilities, 0,
         0},
        {"EndOfAcquisition on a line-scan unit", false, Pin::IsoInput, 0, TriggerAction::EndOfAcquisition, 5, 0.0,
         kAllCapabilities, 1, kErrTriggerConflict},
        {"EndOfAcquisition on an area-scan unit", false, Pin::IsoInput, 0, TriggerAction::EndOfAcquisition, 5, 0.0,
         kAllCapabilities, 0, 0},
        // Delays that a camera file or a remote tool could give, but no delay count holds.
        {"a NaN delay", false, Pin::IsoInput, 0, TriggerAction::Buffer, 5, kNaN, kAllCapabilities, 0,
         kErrTriggerDelayNotSupported},
        {"an infinite delay", false, Pin::IsoInput, 0, TriggerAction::Buffer, 5, kInfinity, kAllCapabilities, 0,
         kErrTriggerDelayNotSupported},
        {"a negative delay", false, Pin::IsoInput, 0, TriggerAction::Buffer, 5, -1.0, kAllCapabilities, 0,
         kErrTriggerDelayNotSupported},
        {"a delay past the count", false, Pin::IsoInput, 0, TriggerAction::Buffer, 5, 85899.35, kAllCapabilities, 0,
         kErrTriggerDelayNotSupported},
        {"the longest delay", false, Pin::IsoInput, 0, TriggerAction::Buffer, 5, 85899.3459, kAllCapabilities, 0, 0},
        {"encoder counts past the count", false, Pin::IsoInput, 0, TriggerAction::Buffer, 4, 4294967296.0,
         kAllCapabilities, 0, kErrTriggerDelayNotSupported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make(Lines{.external = 4}, 4, c.capabilities, {{kAttrScanType, Stored<uint32_t>(c.scanType)}});
        // The Zavenna class derives from the third-generation one, so one pointer serves both and
        // the checks below are shared.
        std::unique_ptr<AcquisitionTriggerThirdGen> trigger;
        if (c.zavenna)
            trigger = New<AcquisitionTriggerZavenna>(c.type, c.number, c.action, 1, c.units, c.delay);
        else
            trigger = New<AcquisitionTriggerThirdGen>(c.type, c.number, c.action, 1, c.units, c.delay);
        int32_t status = 0;
        trigger->Validate(status);
        EXPECT_EQ(status, c.expected);
        // The validated flag must agree with the status: a refused trigger may not pass for a
        // validated one.
        EXPECT_EQ(trigger->IsValidated(), c.expected == 0);
    }
}

// A time delay is converted at 50000 ticks per millisecond, so 2.5 ms becomes 125000; encoder
// counts go through unscaled.
TEST_F(AcquisitionTriggers, TheKernelRecordCarriesTheDelayInTicksOrCounts)
{
    struct Case
    {
        uint32_t units;
        double delay;
        uint32_t count;
        uint32_t source;
    };
    // The fraction is cut off, not rounded: 1/60000 ms is 0.83 ticks and becomes 0. A zero delay
    // is reported with the timer as its source even when the units are encoder counts, so the
    // record does not ask for an encoder that it has no use for.
    const Case cases[] = {
        {TriggerDelayUnits::Milliseconds, 2.5, 125000, TriggerDelaySource::kTimer},
        {TriggerDelayUnits::EncoderCounts, 300, 300, TriggerDelaySource::kEncoder},
        {TriggerDelayUnits::Milliseconds, 1.0 / 60000, 0, TriggerDelaySource::kTimer},
        {TriggerDelayUnits::EncoderCounts, 0.0, 0, TriggerDelaySource::kTimer},
        // Above 2^31 the count keeps its top bit.
        {TriggerDelayUnits::EncoderCounts, 3000000000.0, 3000000000u, TriggerDelaySource::kEncoder},
    };
    for (const Case& c : cases) {
        auto trigger = New<AcquisitionTriggerZavenna>(Pin::IsoInput, 1, TriggerAction::Buffer, 0, c.units, c.delay);
        int32_t status = 0;
        // The record is built from the settings alone; the trigger has been neither validated nor
        // configured here.
        const AcquisitionTriggerConfig record = trigger->GetConfiguration(status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(record.type, Pin::IsoInput);
        EXPECT_EQ(record.number, 1u);
        EXPECT_EQ(record.polarity, 0u);
        // The two unused words must be zero rather than left with whatever the memory held.
        EXPECT_EQ(record.unused12, 0u);
        EXPECT_EQ(record.unused16, 0u);
        EXPECT_EQ(record.action, TriggerAction::Buffer);
        EXPECT_EQ(record.delay, c.count) << c.delay;
        EXPECT_EQ(record.delayUnit, c.source) << c.delay;
    }
}

// A missing attribute is a normal case here: the parameter falls back to 0 and the lookup's
// failure must not reach the caller's status, or each triggered acquisition on such a unit would
// fail.
TEST_F(AcquisitionTriggers, TheRecordTakesTheUnitsParameterAndZeroWhereTheUnitHasNone)
{
    // The unit table of this driver has no such attribute: every triggered acquisition reads it.
    auto trigger = New<AcquisitionTriggerZavenna>(Pin::IsoInput, 0, TriggerAction::Buffer);
    int32_t status = 0;
    EXPECT_EQ(trigger->GetConfiguration(status).actionParameter, 0u);
    EXPECT_EQ(status, 0);

    Make({}, 4, kAllCapabilities, {{kAttrTriggerConfigWord6, Stored<uint32_t>(0x55)}});
    // The trigger is made again because the first one was given the previous unit, which has no
    // such attribute.
    trigger = New<AcquisitionTriggerZavenna>(Pin::IsoInput, 0, TriggerAction::Buffer);
    EXPECT_EQ(trigger->GetConfiguration(status).actionParameter, 0x55u);
    EXPECT_EQ(status, 0);
}

// For input 1 the unit's flag chooses the special output: 1 when the flag is 0, and 3 when it is
// 1. Configuring claims exactly that output and unconfiguring frees it.
TEST_F(AcquisitionTriggers, ABufferTriggerTakesItsSpecialOutputAndGivesItBack)
{
    // A baseline count, since the map may already hold destinations of its own; the checks compare
    // against it instead of against zero.
    const uint32_t idle = Map().CountDestsInUse();
    for (uint32_t ownOutput : {0u, 1u}) {
        SCOPED_TRACE(ownOutput);
        Make({}, 4, kAllCapabilities, {{kAttrControlFlagC4, Stored<uint32_t>(ownOutput)}});
        auto trigger = New<AcquisitionTriggerThirdGen>(Pin::IsoInput, 1, TriggerAction::Buffer);
        const uint32_t expected = ownOutput != 0 ? 3 : 1;
        int32_t status = 0;
        trigger->ConfigureBoard(handle, status);
        ASSERT_EQ(status, 0);
        EXPECT_TRUE(trigger->IsConfigured());
        EXPECT_EQ(trigger->GetConfiguredDevice(), handle);
        EXPECT_TRUE(InUse(Pin::SpecialOut, expected));
        // Exactly one more destination is in use, so nothing besides the special output was
        // claimed.
        EXPECT_EQ(Map().CountDestsInUse(), idle + 1);

        trigger->UnconfigureBoard(handle, status);
        EXPECT_EQ(status, 0);
        EXPECT_FALSE(trigger->IsConfigured());
        EXPECT_FALSE(InUse(Pin::SpecialOut, expected));
        EXPECT_EQ(Map().CountDestsInUse(), idle);
    }
}

// Both isolated inputs lead to special output 11 in this family, so two Buffer triggers cannot be
// configured together even though their input lines differ.
TEST_F(AcquisitionTriggers, AnIsolatedInputFeedsTheCaptureInputInvertedForPolarityZero)
{
    const uint32_t idle = Map().CountDestsInUse();
    auto trigger = New<AcquisitionTriggerZavenna>(Pin::IsoInput, 1, TriggerAction::Buffer, 0);
    int32_t status = 0;
    trigger->ConfigureBoard(handle, status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(InUse(Pin::SpecialOut, 11));
    // The route value is the base for isolated inputs plus the line number, here 1, with the
    // invert bit added because the polarity is 0.
    EXPECT_EQ(Route(board::route::kTriggerDelayCounterGate), (board::route::kIsoInput + 1) | board::route::kInvert);

    // A second trigger on the same output is refused by the map and stays unconfigured.
    auto second = New<AcquisitionTriggerZavenna>(Pin::IsoInput, 0, TriggerAction::Buffer);
    second->ConfigureBoard(handle, status);
    // The refusal comes from the destination already being claimed, not from the settings: the
    // same kind of trigger on input 0 configures when nothing else holds the output.
    EXPECT_EQ(status, kErrTriggerLineInUse);
    EXPECT_FALSE(second->IsConfigured());

    // Deleted while configured, the first gives its output back.
    trigger.reset();
    EXPECT_EQ(Map().CountDestsInUse(), idle);
}

// A software trigger has no input line to connect, so it counts as configured while the number of
// claimed destinations stays the same. Unconfiguring must therefore succeed with nothing to free.
TEST_F(AcquisitionTriggers, ASoftwareTriggerIsConfiguredWithoutARoute)
{
    const uint32_t idle = Map().CountDestsInUse();
    auto trigger = New<AcquisitionTriggerZavenna>(Pin::Software, 0, TriggerAction::Buffer);
    int32_t status = 0;
    trigger->ConfigureBoard(handle, status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(trigger->IsConfigured());
    EXPECT_EQ(Map().CountDestsInUse(), idle);
    trigger->UnconfigureBoard(handle, status);
    EXPECT_FALSE(trigger->IsConfigured());
    EXPECT_EQ(status, 0);
}

// Cleanup has to run even when the caller arrives with an error. If it stopped at the incoming
// status, the output would stay claimed and the next trigger on it would get kErrTriggerLineInUse.
TEST_F(AcquisitionTriggers, UnconfiguringAfterAnErrorStillGivesTheOutputBack)
{
    const uint32_t idle = Map().CountDestsInUse();
    for (bool zavenna : {false, true}) {
        SCOPED_TRACE(zavenna);
        std::unique_ptr<AcquisitionTriggerThirdGen> trigger;
        if (zavenna)
            trigger = New<AcquisitionTriggerZavenna>(Pin::IsoInput, 0, TriggerAction::Buffer);
        else
            trigger = New<AcquisitionTriggerThirdGen>(Pin::IsoInput, 0, TriggerAction::Buffer);
        int32_t status = 0;
        trigger->ConfigureBoard(handle, status);
        ASSERT_EQ(status, 0);
        ASSERT_EQ(Map().CountDestsInUse(), idle + 1);

        // Stands for a failure between configuring and unconfiguring, as a caller that passes one
        // status along would bring it.
        status = kErrTimeout;
        trigger->UnconfigureBoard(handle, status);
        EXPECT_EQ(status, kErrTimeout) << "the first error stays";
        EXPECT_EQ(Map().CountDestsInUse(), idle);
    }
}

TEST_F(AcquisitionTriggers, ACloneCopiesEveryFieldButIsItsOwnTrigger)
{
    auto trigger = New<AcquisitionTriggerZavenna>(Pin::IsoInput, 1, TriggerAction::Buffer, 0, 4, 12.0);
    int32_t status = 0;
    // Clone returns a raw pointer that the caller owns, so it goes straight into a unique_ptr.
    std::unique_ptr<AcquisitionTrigger> copy(trigger->Clone(status));
    ASSERT_NE(copy, nullptr);
    // The copy must keep the derived class, since the family's own validation rules and output
    // choice depend on it.
    EXPECT_NE(dynamic_cast<AcquisitionTriggerZavenna*>(copy.get()), nullptr);
    EXPECT_EQ(copy->GetType(), Pin::IsoInput);
    EXPECT_EQ(copy->GetNumber(), 1u);
    EXPECT_EQ(copy->GetPolarity(), 0u);
    EXPECT_EQ(copy->GetDelay(), 12.0);
    EXPECT_EQ(copy->GetDelayUnits(), 4u);

    status = kErrTimeout;
    // With an error already in the status, no copy is made and null comes back, so a caller has to
    // check before using the result.
    EXPECT_EQ(trigger->Clone(status), nullptr);
    EXPECT_EQ(status, kErrTimeout);
}

} // namespace
} // namespace trigtest
