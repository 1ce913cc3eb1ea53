/*
 * Checks the board model's registers with time moved by hand: values are written through the
 * register window, and the results are read back, seen on isolated outputs or collected from
 * interrupts. Routes connect the parts, so a test can drive a gate by writing a constant level to
 * its route and watch a counter or a pattern by routing it to output 0. Interrupts reach the
 * fixture's handler through the fake bus, possibly after the call that caused them, which is why
 * tests poll its status before comparing.
 */
#include "BoardFixture.h"

#include "tests/support/Environment.h"

#include <gtest/gtest.h>

using namespace boardtest;

namespace {

// Reading kIntStatus clears it, so the handler ORs what it read into status, where the bits of
// several interrupts add up. That field is atomic because a test may read it while the handler
// runs. The destructor detaches the board before the members go, as the handler uses both status
// and board.
class Registers : public ::testing::Test
{
protected:
    Registers()
    {
        board.SetClockMode(ClockMode::Manual);
        bus.handler = [this] { status |= board.Read32(kIntStatus); };
        board.Attach(&bus);
    }
    ~Registers() override { board.Attach(nullptr); }

    // Sixteen bytes are enough because the fixture's bus receives no frame; the start trigger test
    // brings its own memory.
    FakeBus bus{16};
    BoardModel board{BoardIdentity{}};
    std::atomic<uint32_t> status{0};
};

} // namespace

TEST_F(Registers, AnswerAsTheDriverExpects)
{
    struct Case
    {
        const char* what;
        uint32_t offset, write, read;
    };
    // The rows share one board and run in order. Where write and read differ, the board owns some
    // of the bits: 0x2100F comes back as 0x21000 because the low four bits report the sensor, and
    // 0x3312 loses 0x3002, the requests, while 0x310 stays as written.
    const Case cases[] = {
        {"a plain register reads back", kBoardHealth, 0x12345678, 0x12345678},
        {"the minimum driver version", kMinDriverVersion, 0x99, 0x040000},
        {"the capabilities", kBitstreamCameraCapabilities, 0, 0x40000000},
        {"the I/O board", kTriggerInputStatus, 0, 0x80000000},
        {"four counters", kNumUserCountersAndEncoders, 0, 4},
        {"the front end is ready", kAFEConfig, 0xC040, 0x0100C040},
        {"the sensor code is 0", kSensorConfig, 0x2100F, 0x21000},
        {"a stop reads as done", kArming, arming::kStop, 0},
        {"arming reads back", kArming, arming::kArm, arming::kArm},
        {"arm and disarm requests clear themselves", kLightingArming, 0x7, 0x4},
        {"position and scaler resets clear themselves", kQuadratureControl, 0x3312, 0x310},
    };
    for (const Case& c : cases) {
        board.Write32(c.offset, c.write);
        EXPECT_EQ(board.Read32(c.offset), c.read) << c.what;
    }

    // The word lies in the window as bytes 0F F0 A5 A5 from kAlive up, and kNotAlive answers its
    // complement. The byte at offset 1 is F0, and writing 0x11 at offset 0 changes just the lowest
    // byte.
    board.Write32(kAlive, 0xA5A5F00F);
    EXPECT_EQ(board.Read32(kNotAlive), 0x5A5A0FF0u);
    EXPECT_EQ(board.Read16(kAlive + 2), 0xA5A5u) << "little-endian byte lanes";
    EXPECT_EQ(board.Read8(kAlive + 1), 0xF0u);
    board.Write8(kAlive, 0x11);
    EXPECT_EQ(board.Read32(kAlive), 0xA5A5F011u);
    // A 4 byte read at kWindowSize - 3 ends one byte past the window, and the whole access answers
    // all ones. At kWindowSize - 4 it just fits.
    EXPECT_EQ(board.Read32(kWindowSize - 3), 0xFFFFFFFFu) << "outside the window";
    EXPECT_EQ(board.Read32(kWindowSize - 4), 0u);
}

TEST_F(Registers, AnotherSensorAndAnImageThatNeedsANewerDriverOutlastAPowerCycle)
{
    board.FitSensor(0x13);
    board.LoadImageRequiring(0x050102);
    // A power cycle resets registers, but the fitted sensor and the loaded image stay with the
    // board. Of the code 0x13 the masked field shows 3.
    board.Unplug();
    board.Plug();
    EXPECT_EQ(board.Read32(kSensorConfig) & kSensorCodeMask, 0x3u);
    EXPECT_EQ(board.Read32(kMinDriverVersion), 0x050102u);
}

TEST_F(Registers, InterruptSourcesAreSetClearPairsAndTheStatusClearsOnRead)
{
    board.Write32(kIntEnable, irq::kFrameStart | irq::kTriggerLines | irq::kLightingShortCircuit);
    // A source's own bit enables it and the bit above disables it. Bits written as 0 change
    // nothing, so the other two sources stay on.
    board.Write32(kIntEnable, irq::kFrameStart << 1);
    EXPECT_EQ(board.Read32(kIntEnable), irq::kTriggerLines | irq::kLightingShortCircuit);

    board.InjectLightingShortCircuit();
    ASSERT_TRUE(test::Eventually([&] { return status.load() != 0; }));
    EXPECT_EQ(status.load(), irq::kLightingShortCircuit);
    EXPECT_EQ(board.Read32(kIntStatus), 0u) << "the handler's read cleared it";

    board.Write32(kIntEnable, irq::kLightingShortCircuit << 1);
    // Taken after the first interrupt was seen, so the second injection must leave it unchanged.
    const int interrupts = bus.interrupts;
    board.InjectLightingShortCircuit();
    EXPECT_EQ(board.Read32(kIntStatus), 0u) << "a disabled source is not latched";
    EXPECT_EQ(bus.interrupts, interrupts);
}

TEST_F(Registers, LightingArmsAndDisarmsOnRequest)
{
    EXPECT_EQ(board.Read32(kLightingStatus), lighting::kDisarmed);
    board.Write32(kLightingArming, lighting::kArmRequest);
    EXPECT_EQ(board.Read32(kLightingStatus), lighting::kArmed);
    board.InjectLightingShortCircuit();
    EXPECT_EQ(board.Read32(kLightingStatus), lighting::kDisarmed) << "a short circuit disarms";
    // Armed again first, since the short circuit has already disarmed the lighting and a disarm
    // request alone would change nothing.
    board.Write32(kLightingArming, lighting::kArmRequest);
    board.Write32(kLightingArming, lighting::kDisarmRequest);
    EXPECT_EQ(board.Read32(kLightingStatus), lighting::kDisarmed);
}

TEST_F(Registers, ACounterWriteThatArmsOrDisarmsKeepsItsMode)
{
    const uint32_t control = UserCounterControl(2);
    board.Write32(control, 0x109);
    // A write with the arm or disarm bit is a request: its other bits, such as 0x300 below, are
    // dropped, and the request itself does not read back. A mode therefore needs its own write
    // before the one that arms.
    board.Write32(control, counter::kArm);
    EXPECT_EQ(board.Read32(control), 0x109u);
    board.Write32(control, 0x300 | counter::kDisarm);
    EXPECT_EQ(board.Read32(control), 0x109u);
}

TEST_F(Registers, InputEdgesAreCountedInTwoStatusBitsAndRaiseTheTriggerLineSource)
{
    board.Write32(kIntEnable, irq::kTriggerLines);
    // Bit n enables the interrupt of input n and bit n + 8 disables it, which is what the write of
    // 1 << 8 further down relies on.
    board.Write32(kIsoIntEnable, 1u << 0);

    board.SetIsolatedInput(0, true);
    board.SetIsolatedInput(0, false);
    board.SetIsolatedInput(1, true); // its interrupt is off
    ASSERT_TRUE(test::Eventually([&] { return status.load() != 0; }));
    EXPECT_EQ(status.load(), irq::kTriggerLines);
    // The fixture's handler reads kIntStatus and leaves this register alone, so the edges are
    // still here. Input 0 owns bits 0 and 8, and its two edges set both. Reading clears them.
    EXPECT_EQ(board.Read32(kIsoIntStatus), 0x101u) << "two edges of input 0";
    EXPECT_EQ(board.Read32(kIsoIntStatus), 0u);
    // Levels show whatever the enables say: input 0 is low again and input 1 is high.
    EXPECT_EQ(board.Read32(kIsoStatus), 0x2u);

    board.Write32(kIsoIntEnable, 1u << 8);
    board.SetIsolatedInput(0, true);
    EXPECT_EQ(board.Read32(kIsoIntStatus), 0u);
}

TEST_F(Registers, OutputsFollowTheirRoutesAtOnce)
{
    const uint32_t output1 = route::kIsoOut0 + route::kIsoOutStride;
    board.Write32(output1, route::kIsoInput + 0);
    board.SetIsolatedInput(0, true);
    EXPECT_TRUE(board.IsolatedOutput(1));
    // Inputs start at bit 0 and outputs at bit 16, so input 0 and output 1 being high gives 0x1 +
    // 0x20000. The clock has not moved: a route takes effect with the write or the input change.
    EXPECT_EQ(board.Read32(kIsoStatus), 0x20001u);
    board.Write32(output1, (route::kIsoInput + 0) | route::kInvert);
    EXPECT_FALSE(board.IsolatedOutput(1));

    // Writing low, high, low is one pulse: the output's interrupt counts both of its edges.
    board.Write32(kIsoIntEnable, 1u << (iso::kOutputFirst + 0));
    // The first low fixes the starting level, so exactly two edges follow. They set bits 16 and
    // 24, the pair of output 0.
    for (uint32_t level : {route::kLow, route::kHigh, route::kLow})
        board.Write32(route::kIsoOut0, level);
    EXPECT_FALSE(board.IsolatedOutput(0));
    EXPECT_EQ(board.Read32(kIsoIntStatus), 0x01010000u);
}

TEST_F(Registers, CountersPulseTheirOutputs)
{
    struct Case
    {
        const char* what;
        uint32_t mode;
        std::vector<bool> levels; // output 0 at ticks 0, 1, 2, ... after the gate
    };
    // Delay 2, width 3.
    const Case cases[] = {
        {"single", 10, {false, false, true, true, true, false, false, false, false, false}},
        {"train", 9, {false, false, true, true, true, false, false, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t control = UserCounterControl(1);
        // The previous case may have left the counter running, so it is disarmed before its mode
        // changes.
        board.Write32(control, counter::kDisarm);
        board.Write32(control, c.mode);
        board.Write32(control + kCounterDelayOffset, 2);
        board.Write32(control + kCounterWidthOffset, 3);
        board.Write32(route::kIsoOut0, route::kCounterOutput + 1);
        board.Write32(control, counter::kArm);
        // The low level comes first so that the high one is an edge, and the counter is armed by
        // then. Dropping the gate afterwards does not cut the pulses short.
        board.Write32(route::kCounterGate[1], route::kLow);
        board.Write32(route::kCounterGate[1], route::kHigh);
        board.Write32(route::kCounterGate[1], route::kLow);
        std::vector<bool> levels;
        for (size_t t = 0; t < c.levels.size(); ++t) {
            // Sampled before the tick, so index 0 is the level right after the gate.
            levels.push_back(board.IsolatedOutput(0));
            board.Advance(1);
        }
        EXPECT_EQ(levels, c.levels);
    }
}

TEST_F(Registers, TheEncoderCountsItsPositionAndDrivesCountersInScaledSteps)
{
    board.MoveEncoder(10);
    board.MoveEncoder(-3);
    EXPECT_EQ(board.Read32(kQuadratureCounterValueLow), 7u);
    board.MoveEncoder(-10);
    // 7 - 10 is -3 in 64 bits, split over two registers: the high half is all ones from the sign.
    EXPECT_EQ(board.Read32(kQuadratureCounterValueLow), 0xFFFFFFFDu);
    EXPECT_EQ(board.Read32(kQuadratureCounterValueHigh), 0xFFFFFFFFu);
    board.Write32(kQuadratureControl, quadrature::kResetPosition | quadrature::kPhaseAInverted);
    EXPECT_EQ(board.Read32(kQuadratureCounterValueLow), 0u);
    board.MoveEncoder(5);
    EXPECT_EQ(board.Read32(kQuadratureCounterValueLow), static_cast<uint32_t>(-5)) << "one phase inverted turns back";

    // A single pulse two scaled steps after the gate, one step wide, four encoder steps a scaled step.
    board.Write32(kQuadratureControl, quadrature::kClearScaler);
    board.Write32(kQuadratureScaleValue, 4);
    const uint32_t control = UserCounterControl(0);
    board.Write32(control, 10 | counter::kEncoderTime);
    board.Write32(control + kCounterDelayOffset, 2);
    board.Write32(control + kCounterWidthOffset, 1);
    board.Write32(route::kIsoOut0, route::kCounterOutput + 0);
    board.Write32(control, counter::kArm);
    board.Write32(route::kCounterGate[0], route::kHigh);
    board.Advance(1'000'000);
    EXPECT_FALSE(board.IsolatedOutput(0)) << "time alone does not move it";
    // Two scaled steps are 8 encoder steps: after 7 the output is still low, the 8th raises it,
    // and 4 more, one scaled step, end the pulse.
    board.MoveEncoder(7);
    EXPECT_FALSE(board.IsolatedOutput(0));
    board.MoveEncoder(1);
    EXPECT_TRUE(board.IsolatedOutput(0));
    board.MoveEncoder(4);
    EXPECT_FALSE(board.IsolatedOutput(0));
}

TEST_F(Registers, AStartTriggerHoldsTheEngineUntilItsRouteRises)
{
    FakeBus memory{640 * 480};
    Acquisition acquisition(board, memory, {0, 0, 640, 480, 640}, 1, true);
    // Set before Start, so the engine waits from the beginning and five periods pass without a
    // frame.
    board.Write32(kTriggerMode, triggermode::kStartTrigger);
    acquisition.Start(1000);
    board.Advance(5000);
    EXPECT_EQ(board.TransfersDone(), 0u);
    EXPECT_EQ(board.Read32(kIsoStatus) & 0x10000, 0u);

    board.Write32(route::kIsoOut0, route::kAcquiring);
    EXPECT_FALSE(board.IsolatedOutput(0));
    board.Write32(route::kStartAcq, route::kHigh);
    EXPECT_TRUE(board.IsolatedOutput(0)) << "timing signal 7 shows the acquisition";
    // One period gives one frame: the time spent waiting has left no backlog.
    board.Advance(1000);
    EXPECT_EQ(board.TransfersDone(), 1u);
    // Moves the board off the local memory before that goes out of scope.
    board.Attach(&bus);
}

TEST_F(Registers, ThePatternGeneratorPlaysItsProgramFromAStartEdge)
{
    struct Case
    {
        const char* what;
        uint32_t mode;
        std::vector<uint32_t> words;
        std::vector<bool> levels; // output 1 at ticks 0, 1, 2, ... after the start
    };
    // Output 1 starts high, falls at 2 and rises at 4.
    const Case cases[] = {
        {"once", 0x02, {0x00000002, 0x02000004}, {true, true, false, false, true, true, true, true, true}},
        {"repeated",
         0x02 | pattern::kContinuous,
         {0x00000002, 0x02000004},
         {true, true, false, false, true, true, false, false, true}},
        {"wide",
         0x02 | pattern::kWide,
         {2, 0x00000000, 4, 0x02000000},
         {true, true, false, false, true, true, true, true, true}},
    };
    board.Write32(route::kIsoOut0, route::kPatternOutput + 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The repeated case is still playing when the wide one's mode is written, yet the levels
        // expected below come from the new words alone.
        board.Write32(kPGModeControl, c.mode);
        for (uint32_t word : c.words)
            board.Write32(kPGDataInput, word);
        EXPECT_TRUE(board.IsolatedOutput(0)) << "the state before the start";
        for (uint32_t level : {route::kLow, route::kHigh, route::kLow})
            board.Write32(route::kStartPG, level);
        std::vector<bool> levels;
        for (size_t t = 0; t < c.levels.size(); ++t) {
            levels.push_back(board.IsolatedOutput(0));
            board.Advance(1);
        }
        EXPECT_EQ(levels, c.levels);
    }

    // The repeating program still runs: another start edge is missed.
    board.Write32(kPGModeControl, 0x02 | pattern::kContinuous);
    // The program lasts until its change at tick 5, and no tick passes between the two edges
    // below, so the second one finds it still playing.
    board.Write32(kPGDataInput, 0x00000005);
    board.Write32(route::kStartPG, route::kHigh);
    board.Write32(route::kStartPG, route::kLow);
    board.Write32(route::kStartPG, route::kHigh);
    EXPECT_EQ(board.Read32(kPGMissedGateCount), 1u);
}
