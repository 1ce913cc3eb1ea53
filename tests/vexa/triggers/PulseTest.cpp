/*
 * Tests pulses from the conversion of seconds to ticks, through creation, to output levels on a
 * model board. Pulse::Create checks a configuration and registers the pulse in the shared
 * PulseList under an id; Find turns that id into a pointer with a reference that the caller has to
 * release. Starting a pulse on a unit takes a generator slot and the output line, and a stop or
 * the disposal of the unit's pulses gives them back. Tests of exact levels switch the model to a
 * manual clock and advance it themselves.
 */
#include "TriggerFixture.h"

#include "tests/support/OwnProcess.h"

#include <cmath>
#include <limits>

namespace trigtest {
namespace {

using Pin = TriggerPinType::Enum;

// Delay and width share one timebase, so a delay too long for the fast clock moves the width to
// the slow one too. 100 s at 50 MHz would be 5,000,000,000 ticks, more than 32 bits hold; at 100
// kHz it is 10,000,000, and the width of 0.5 s becomes 50,000.
TEST(PulseTiming, SecondsBecomeTicksOfTheFinestTimebaseThatHoldsThem)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double delay;
        double width;
        int32_t status;
        uint32_t timebase;
        uint32_t delayTicks;
        uint32_t widthTicks;
    };
    // An expected 7 means the output stays unwritten, as the loop presets all three to 7. NaN has
    // its own rows because a plain comparison with zero would not catch it.
    const Case cases[] = {
        {0.001, 0.0005, 0, Timebase::Clock50MHz, 50000, 25000},
        {1.0, 0.5, 0, Timebase::Clock50MHz, 50000000, 25000000},
        {100.0, 0.5, 0, Timebase::Clock100kHz, 10000000, 50000},
        // The rounded product equals the limit, and then just exceeds it.
        {85.89934587, 0.0, 0, Timebase::Clock50MHz, 4294967294u, 0},
        {85.89934588, 0.0, 0, Timebase::Clock100kHz, 8589935, 0},
        // Too long for either timebase: the timebase already says 3, the counts are not written.
        {50000.0, 0.0, kErrPulseTimingTooLong, Timebase::Clock100kHz, 7, 7},
        {-0.001, 0.001, kErrBadPulseDelay, 7, 7, 7},
        {0.001, -0.001, kErrBadPulseWidth, 7, 7, 7},
        {kNaN, 0.001, kErrBadPulseDelay, 7, 7, 7},
        {0.001, kNaN, kErrBadPulseWidth, 7, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        uint32_t delayTicks = 7, widthTicks = 7, timebase = 7;
        int32_t status = 0;
        ConvertPulseTiming(c.delay, c.width, &delayTicks, &widthTicks, &timebase, &status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(timebase, c.timebase);
        EXPECT_EQ(delayTicks, c.delayTicks);
        EXPECT_EQ(widthTicks, c.widthTicks);
    }

    // Each error replaces what the status held; a null output is refused.
    uint32_t ticks = 0;
    int32_t status = kErrTimeout;
    ConvertPulseTiming(-1.0, 1.0, &ticks, &ticks, &ticks, &status);
    EXPECT_EQ(status, kErrBadPulseDelay);
    ConvertPulseTiming(1.0, 1.0, &ticks, nullptr, &ticks, &status);
    EXPECT_EQ(status, kErrInvalidArgument);
}

// A valid baseline for the tests to alter: 50000 ticks at 50 MHz give 1 ms of delay and 1 ms of
// width. Its trigger is of the status type, so no input line has to be fed.
PulseConfig SinglePulse(uint32_t output = 0)
{
    PulseConfig config;
    config.timebase = Timebase::Clock50MHz;
    config.delay = 50000;
    config.width = 50000;
    config.triggerType = SignalType::Status;
    config.triggerNumber = PulseStatusTrigger::kLevel;
    config.triggerPolarity = Polarity::ActiveHigh;
    config.outputType = SignalType::IsoOutput;
    config.outputNumber = output;
    config.outputPolarity = Polarity::ActiveHigh;
    config.mode = 2;
    return config;
}

// Each case alters the valid baseline, so the error belongs to that change. Mode 4 with width 0
// breaks two rules and expects the mode error, which places the mode check before the width check.
// A refused creation returns id 0 and registers nothing.
TEST(PulseCreation, TheChecksRunInOrderAndTheFirstErrorStays)
{
    struct Case
    {
        const char* what;
        void (*change)(PulseConfig&);
        int32_t expected;
    };
    const Case cases[] = {
        {"timebase 0", [](PulseConfig& c) { c.timebase = 0; }, kErrBadTimebase},
        {"timebase 5", [](PulseConfig& c) { c.timebase = 5; }, kErrBadTimebase},
        {"an isolated output as trigger", [](PulseConfig& c) { c.triggerType = SignalType::IsoOutput; },
         kErrBadTriggerSignalType},
        {"a status code without a signal", [](PulseConfig& c) { c.triggerNumber = 11; }, kErrBadTriggerSignalType},
        {"an isolated input as output", [](PulseConfig& c) { c.outputType = SignalType::IsoInput; },
         kErrBadOutputSignalType},
        {"mode 4 and width 0",
         [](PulseConfig& c) {
             c.mode = 4;
             c.width = 0;
         },
         kErrBadPulseMode},
        {"width 0", [](PulseConfig& c) { c.width = 0; }, kErrBadPulseWidth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PulseConfig config = SinglePulse();
        c.change(config);
        int32_t status = 0;
        EXPECT_EQ(Pulse::Create(config, status), 0u);
        EXPECT_EQ(status, c.expected);
        EXPECT_EQ(PulseList::Instance().Count(), 0u);
    }
}

TEST(PulseCreation, IdsStepBy5576AndNameTheirPulse)
{
    // The id counter is module-wide and counts for the life of the process.
    if (test::HandedToAProcessOfItsOwn())
        return;
    int32_t status = 0;
    const uint32_t first = Pulse::Create(SinglePulse(), status);
    const uint32_t second = Pulse::Create(SinglePulse(), status);
    ASSERT_EQ(status, 0);
    // The counter advances before its value is used, so the first id lies one step past the start
    // value. That holds only while the process has created no other pulse.
    EXPECT_EQ(first, kPulseIdStart + kPulseIdStep);
    EXPECT_EQ(second - first, 5576u);

    // Find adds a reference for the caller. Once the registry has dropped its own, the Release
    // below brings the count to 0, and the pointer must not be used after that.
    Pulse* pulse = PulseList::Find(second);
    ASSERT_NE(pulse, nullptr);
    EXPECT_EQ(pulse->GetPublicId(), second);
    // Removed from the registry, the caller's reference keeps it alive until released.
    PulseList::Instance().Remove(pulse);
    EXPECT_EQ(PulseList::Find(second), nullptr);
    EXPECT_FALSE(pulse->Stop(status)) << "a pulse that never ran stops nowhere";
    EXPECT_EQ(pulse->Release(), 0u);
    EXPECT_EQ(PulseList::Instance().Count(), 1u);
    PulseList::Instance().RemoveAll();
}

class Pulses : public OnTheBoard
{
protected:
    // Creates a pulse that must be accepted and keeps the reference from Find in held. The pointer
    // thus outlives removal from the registry until TearDown, which releases it, so tests must not
    // give that reference back themselves.
    Pulse* Created(const PulseConfig& config)
    {
        int32_t status = 0;
        const uint32_t id = Pulse::Create(config, status);
        EXPECT_EQ(status, 0);
        Pulse* pulse = PulseList::Find(id);
        EXPECT_NE(pulse, nullptr);
        held.push_back(pulse);
        return pulse;
    }
    void TearDown() override
    {
        for (Pulse* pulse : held)
            pulse->Release();
        OnTheBoard::TearDown();
    }
    std::vector<Pulse*> held;
};

TEST_F(Pulses, AOneMillisecondPulseTogglesItsOutput)
{
    Model().SetClockMode(board::ClockMode::Manual);
    Pulse* pulse = Created(SinglePulse(1));
    int32_t status = 0;
    pulse->Start(unit.get(), status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(pulse->RunningUnitCount(), 1u);

    // 1 ms of delay, then 1 ms high.
    EXPECT_FALSE(Model().IsolatedOutput(1));
    // The output should rise at tick 50000 and fall at 100000. The checks look at ticks 49000,
    // 51000, 99000 and 101000, a margin of 1000 on either side of each edge.
    Model().Advance(49000);
    EXPECT_FALSE(Model().IsolatedOutput(1));
    Model().Advance(2000);
    EXPECT_TRUE(Model().IsolatedOutput(1));
    Model().Advance(48000);
    EXPECT_TRUE(Model().IsolatedOutput(1));
    Model().Advance(2000);
    EXPECT_FALSE(Model().IsolatedOutput(1));
    EXPECT_FALSE(Model().IsolatedOutput(0));

    // Started again on the same unit it keeps its one generator; stopped, it gives it back.
    pulse->Start(unit.get(), status);
    EXPECT_EQ(pulse->RunningUnitCount(), 1u);
    EXPECT_EQ(std::count(board->slotUsed.begin(), board->slotUsed.end(), true), 1);
    EXPECT_TRUE(pulse->Stop(status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::count(board->slotUsed.begin(), board->slotUsed.end(), true), 0);
    EXPECT_FALSE(InUse(Pin::IsoOutput, 1));
}

TEST_F(Pulses, APulseOnAnOutputInUseIsRefusedAndDisturbsNoOther)
{
    Model().SetClockMode(board::ClockMode::Manual);
    PulseConfig train = SinglePulse(0);
    // Mode 1 repeats with a period of delay plus width, 100000 ticks: high from 50000, low from
    // 100000, high from 150000. The level checks fall at 51000, 101000 and 151000, so they would
    // show it if the refused start had disturbed the running train on the shared output 0.
    train.mode = 1;
    Pulse* first = Created(train);
    Pulse* second = Created(SinglePulse(0));
    int32_t status = 0;
    first->Start(unit.get(), status);
    ASSERT_EQ(status, 0);
    second->Start(unit.get(), status);
    EXPECT_EQ(status, kErrTriggerLineInUse);
    EXPECT_EQ(second->RunningUnitCount(), 0u);
    EXPECT_EQ(std::count(board->slotUsed.begin(), board->slotUsed.end(), true), 1)
        << "the refused one's generator is free";

    // The first keeps toggling: high after its delay, low after its width, high again.
    Model().Advance(51000);
    EXPECT_TRUE(Model().IsolatedOutput(0));
    Model().Advance(50000);
    EXPECT_FALSE(Model().IsolatedOutput(0));
    Model().Advance(50000);
    EXPECT_TRUE(Model().IsolatedOutput(0));
}

TEST_F(Pulses, OnePulseMoreThanThereAreGeneratorsIsRefused)
{
    // A board with a single pulse generator.
    Make({}, 1);
    Model().SetClockMode(board::ClockMode::Manual);
    Pulse* first = Created(SinglePulse(0));
    Pulse* second = Created(SinglePulse(1));
    int32_t status = 0;
    first->Start(unit.get(), status);
    ASSERT_EQ(status, 0);
    // Output 1 is free, so this refusal comes from the lack of a generator, although the error is
    // the one for a line in use. The failed start must not leave the output claimed.
    second->Start(unit.get(), status);
    EXPECT_EQ(status, kErrTriggerLineInUse);
    EXPECT_FALSE(InUse(Pin::IsoOutput, 1));

    Model().Advance(51000);
    EXPECT_TRUE(Model().IsolatedOutput(0));
    EXPECT_FALSE(Model().IsolatedOutput(1));
}

// Creation accepts all these configurations; whether the board has the line, the timebase or the
// encoder is checked only at start. A failed start must leave no running unit and no slot taken.
TEST_F(Pulses, StartingChecksTheLinesAndTheTimebase)
{
    struct Case
    {
        const char* what;
        void (*change)(PulseConfig&);
        int32_t expected;
    };
    const Case cases[] = {
        {"an output the board lacks", [](PulseConfig& c) { c.outputNumber = 2; }, kErrBadTriggerLine},
        {"a trigger line the board lacks", [](PulseConfig& c) { c.triggerType = SignalType::ExternalTrigger; },
         kErrBadTriggerLine},
        // The 100 kHz timebase is accepted when created, and refused by this board's generators.
        {"the 100 kHz timebase", [](PulseConfig& c) { c.timebase = Timebase::Clock100kHz; }, kErrBadTimebase},
        {"encoder counts on a board without an encoder", [](PulseConfig& c) { c.timebase = Timebase::EncoderCounts; },
         kErrEncoderUnavailable},
    };
    Make({}, 4, BoardCapability::kTriggerDelay);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PulseConfig config = SinglePulse();
        c.change(config);
        Pulse* pulse = Created(config);
        int32_t status = 0;
        pulse->Start(unit.get(), status);
        EXPECT_EQ(status, c.expected);
        EXPECT_EQ(pulse->RunningUnitCount(), 0u);
        EXPECT_EQ(std::count(board->slotUsed.begin(), board->slotUsed.end(), true), 0);
    }
}

TEST_F(Pulses, ATornDownUnitTakesThePulsesMarkedToGoWithIt)
{
    Pulse* kept = Created(SinglePulse(0));
    Pulse* disposed = Created(SinglePulse(1));
    disposed->SetDisposeWithUnit(true);
    int32_t status = 0;
    kept->Start(unit.get(), status);
    disposed->Start(unit.get(), status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(PulseList::Instance().Count(), 2u);

    PulseList::Instance().DisposePulsesOfAcqUnit(unit.get(), status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(PulseList::Instance().Count(), 1u);
    // Find adds a reference to the pulse that is still registered, and the Release after it gives
    // that one back. The references in held keep both pointers valid for the remaining checks,
    // even for the pulse the registry has dropped.
    EXPECT_NE(PulseList::Find(kept->GetPublicId()), nullptr);
    kept->Release();
    EXPECT_EQ(PulseList::Find(disposed->GetPublicId()), nullptr);
    EXPECT_EQ(kept->RunningUnitCount(), 0u);
    EXPECT_EQ(std::count(board->slotUsed.begin(), board->slotUsed.end(), true), 0);
}

} // namespace
} // namespace trigtest
