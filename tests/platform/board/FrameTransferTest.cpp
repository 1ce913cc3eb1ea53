/*
 * Runs acquisitions on a board model and compares the bytes that land in a fake bus's memory with
 * the pixels the frame should have. A test builds a Board, lays an Acquisition over it, starts it
 * with a frame period and then moves time by hand with Advance, so tick counts are exact. The
 * Board has to be declared before the Acquisition, which refers to its bus and board. The last two
 * tests hand the clock to the board's own thread and poll for progress instead.
 */
#include "BoardFixture.h"

#include "tests/support/Environment.h"

#include <gtest/gtest.h>

using namespace boardtest;

namespace {

// Left, top, width, height and bytes per line. Width equals bytes per line here, so the image has
// no gaps and takes 640 * 480 = 307200 bytes.
constexpr Region kFullFrame{0, 0, 640, 480, 640};
constexpr uint32_t kPeriod = 1000; // ticks between frames

// The bus is declared first and so outlives the board. The destructor detaches before either
// member goes, so the board does not reach for the bus during teardown.
struct Board
{
    explicit Board(size_t memory) : bus(memory) { board.SetClockMode(ClockMode::Manual); }
    ~Board() { board.Attach(nullptr); }
    FakeBus bus;
    BoardModel board{BoardIdentity{}};
};

/// Every byte of `image` at `base` is the region's pixel of image n, and every inter-line byte is untouched.
void ExpectImage(const std::vector<uint8_t>& memory, size_t base, const Region& region, uint32_t n)
{
    // Mismatches are summed and checked once per image; an expectation on each byte could print
    // 307200 failures for one full frame.
    size_t wrong = 0, gapsTouched = 0;
    for (uint32_t row = 0; row < region.height; ++row) {
        const size_t line = base + size_t{row} * region.rowBytes;
        for (uint32_t column = 0; column < region.width; ++column)
            wrong += memory[line + column] != Pixel(region.left + column, region.top + row, n);
        // The gap after the last line counts too, so memory must reach base + height * rowBytes. A
        // region 301 wide with 320 byte lines has 19 such bytes a line.
        for (uint32_t gap = region.width; gap < region.rowBytes; ++gap)
            gapsTouched += memory[line + gap] != kUntouched;
    }
    EXPECT_EQ(wrong, 0u) << "image " << n;
    EXPECT_EQ(gapsTouched, 0u) << "image " << n;
}

} // namespace

TEST(FrameTransfer, APassOverThreeBuffersFillsEachWithItsOwnFrame)
{
    const size_t image = 307'200;
    // The 4096 bytes after the third buffer catch a transfer that runs on past the ring.
    Board b(3 * image + 4096);
    // False asks for a single pass over the buffers; the tests that pass true keep going round.
    Acquisition acquisition(b.board, b.bus, kFullFrame, 3, false);
    acquisition.Start(kPeriod);

    // Ten periods for three buffers: seven frames arrive with nowhere to go.
    b.board.Advance(10 * kPeriod);

    const auto memory = b.bus.Memory();
    for (uint32_t n = 0; n < 3; ++n)
        ExpectImage(memory, n * image, kFullFrame, n);
    // Without this, a pixel function that ignored the image number would let the loop above pass
    // for one frame copied three times.
    EXPECT_NE(memory[image], memory[0]) << "the frames differ";
    for (size_t i = 3 * image; i < memory.size(); ++i)
        ASSERT_EQ(memory[i], kUntouched) << "byte " << i << " past the last buffer";
    // The pass ends after the third buffer: later frames find no transfer and are not counted.
    EXPECT_EQ(b.board.TransfersDone(), 3u);
    EXPECT_EQ(b.board.Read32(kPresentedImageCount), 3u);
    EXPECT_EQ(b.board.Read32(kAcquiredImageCount), 3u);
    EXPECT_EQ(b.board.Read32(kPIOUpper), 3u);
    EXPECT_EQ(b.board.Read32(kPIOLower), 0u);
    EXPECT_EQ(b.board.Read32(kDMAControl), 0u);
    EXPECT_TRUE(acquisition.UnitStatus() & irq::kFrameStart);
}

TEST(FrameTransfer, ARegionLeavesEveryByteBetweenItsLinesUntouched)
{
    // The last region ends exactly at the sensor's corner: 600 + 40 = 640 and 470 + 10 = 480.
    const Region regions[] = {
        {16, 10, 320, 100, 384}, // whole words
        {3, 0, 301, 7, 320},     // bytes skipped at both ends of a line
        {600, 470, 40, 10, 48},  // the sensor's last lines and columns
    };
    for (const Region& region : regions) {
        SCOPED_TRACE(region.width);
        // Lines count with their gaps: the second region takes 320 * 7 = 2240 bytes. The memory
        // holds twice the image, so the upper half shows an overrun.
        const size_t image = size_t{region.rowBytes} * region.height;
        Board b(2 * image);
        Acquisition acquisition(b.board, b.bus, region, 1, false);
        acquisition.Start(kPeriod);
        b.board.Advance(2 * kPeriod);

        const auto memory = b.bus.Memory();
        ExpectImage(memory, 0, region, 0);
        for (size_t i = image; i < memory.size(); ++i)
            ASSERT_EQ(memory[i], kUntouched) << "byte " << i << " past the image";
    }
}

TEST(FrameTransfer, FramesComeEveryDelayPlusOneTicksOnceTheGateRises)
{
    Board b(307'200);
    Acquisition acquisition(b.board, b.bus, kFullFrame, 1, true);
    acquisition.Start(kPeriod);

    // Counted from Start, 998 ticks give nothing and tick 999 gives the first frame. At tick 1998
    // there is still one, at 1999 there are two. So the first frame waits 999 ticks and the next
    // comes 1000 later.
    b.board.Advance(kPeriod - 2);
    EXPECT_EQ(b.board.TransfersDone(), 0u);
    b.board.Advance(1);
    EXPECT_EQ(b.board.TransfersDone(), 1u);
    b.board.Advance(kPeriod - 1);
    EXPECT_EQ(b.board.TransfersDone(), 1u);
    b.board.Advance(1);
    EXPECT_EQ(b.board.TransfersDone(), 2u);
}

TEST(FrameTransfer, InModeSixEachRisingGateGivesOneFrameAfterTheDelay)
{
    Board b(307'200);
    Acquisition acquisition(b.board, b.bus, kFullFrame, 1, true);
    acquisition.Start(kPeriod);
    // Stop ends the free run, so the transfer is started and the engine armed again by direct
    // writes below.
    acquisition.Stop();
    b.board.Write32(kTriggerDelayCounterControl, counter::kDisarm);

    b.board.Write32(kDMAControl, dma::kStart);
    b.board.Write32(kArming, arming::kArm);
    // Mode and delay are in place before the write that arms the counter, and the gate is routed
    // last. Isolated input 1 is still low then, so the routing itself is no rising edge.
    b.board.Write32(kTriggerDelayCounterControl, 6);
    b.board.Write32(kTriggerDelayCounterDelay, 50);
    b.board.Write32(kTriggerDelayCounterControl, 6 | counter::kArm);
    b.board.Write32(route::kTriggerDelayCounterGate, route::kIsoInput + 1);
    const uint64_t before = b.board.TransfersDone();

    b.board.Advance(10 * kPeriod);
    EXPECT_EQ(b.board.TransfersDone(), before) << "no edge, no frame";
    b.board.SetIsolatedInput(1, true);
    // The edge starts a delay of 50: 49 ticks show nothing, the 50th brings the frame.
    b.board.Advance(49);
    EXPECT_EQ(b.board.TransfersDone(), before);
    b.board.Advance(1);
    EXPECT_EQ(b.board.TransfersDone(), before + 1);
    b.board.SetIsolatedInput(1, false);
    b.board.Advance(10 * kPeriod);
    EXPECT_EQ(b.board.TransfersDone(), before + 1) << "a falling edge starts nothing";
}

TEST(FrameTransfer, WithoutAStartedTransferNothingIsCounted)
{
    Board b(307'200);
    Acquisition acquisition(b.board, b.bus, kFullFrame, 1, false);
    acquisition.Start(kPeriod);
    // The abort withdraws the transfer that Start requested, so the five periods below bring
    // frames that have no destination.
    b.board.Write32(kDMAControl, dma::kAbort);

    b.board.Advance(5 * kPeriod);
    EXPECT_EQ(b.board.TransfersDone(), 0u);
    EXPECT_EQ(b.board.Read32(kPresentedImageCount), 0u);
    EXPECT_EQ(b.bus.Memory()[0], kUntouched);
}

TEST(FrameTransfer, AnInjectedOverflowShowsInThePIOWordAndStopsTheRestart)
{
    Board b(3 * 307'200);
    Acquisition acquisition(b.board, b.bus, kFullFrame, 3, true);
    acquisition.Start(kPeriod);
    b.board.Advance(kPeriod);
    ASSERT_EQ(b.board.TransfersDone(), 1u);

    // The overflow marks the next frame: it still counts as a transfer, making two, but leaves
    // kOverflow in the low PIO word.
    b.board.InjectOverflow();
    b.board.Advance(kPeriod);
    EXPECT_EQ(b.board.TransfersDone(), 2u);
    EXPECT_EQ(b.board.Read32(kPIOLower), dma::kOverflow);
    b.board.Advance(5 * kPeriod);
    EXPECT_EQ(b.board.TransfersDone(), 2u) << "the handler restarts only while the low word is 0";
    EXPECT_EQ(b.board.Read32(kDMAControl), 0u);

    // One write clears both halves of the PIO word, the error and the count.
    b.board.Write32(kDMAControl, dma::kZeroCounts);
    EXPECT_EQ(b.board.Read32(kPIOLower), 0u);
    EXPECT_EQ(b.board.Read32(kPIOUpper), 0u);
}

TEST(FrameTransfer, NoVideoMeansNoFramesAndVideoDetectionFindsNone)
{
    Board b(307'200);
    b.board.InjectNoVideo(true);
    Acquisition acquisition(b.board, b.bus, kFullFrame, 1, true);
    acquisition.Start(kPeriod);
    b.board.Advance(5 * kPeriod);
    EXPECT_EQ(b.board.TransfersDone(), 0u);

    b.board.Write32(kDatapathControl, datapath::kDetectVideo);
    EXPECT_EQ(b.board.Read32(kDatapathStatus), datapath::kDetectionDone);
    // The detection request is still set, so the status follows the video without a new write.
    // Clearing the request then clears both bits.
    b.board.InjectNoVideo(false);
    EXPECT_EQ(b.board.Read32(kDatapathStatus), datapath::kDetectionDone | datapath::kVideoPresent);
    b.board.Write32(kDatapathControl, 0);
    EXPECT_EQ(b.board.Read32(kDatapathStatus), 0u);
}

TEST(FrameTransfer, HostileRegistersWriteOnlyInsideLockedMemory)
{
    struct Case
    {
        const char* what;
        uint32_t offset, value;
    };
    // Each value is written after Start, over what the acquisition programmed. The 64 by 64 image
    // is 4096 bytes: placed 4096 below the block it would end just before the block's first byte,
    // and at 0xFFFFFF00 it would pass the end of 32 bits after 256 bytes.
    const Case cases[] = {
        {"address below the block", kDMAAddressLSB, FakeBus::kBase - 4096},
        {"address at the top of the bus", kDMAAddressLSB, 0xFFFFFF00},
        {"size far past the block", kDMASize, 0xFFFFFFFF},
        {"every line", kVerticalDuration, 0xFFFFFFFF},
        {"every word", kHorizontalDuration, 0xFFFFFFFF},
        {"a huge gap", kInterLineSize, 0xFFFFFFF0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t size = 4096;
        Board b(size);
        Acquisition acquisition(b.board, b.bus, {0, 0, 64, 64, 64}, 1, true);
        acquisition.Start(kPeriod);
        b.board.Write32(c.offset, c.value);
        // Frames are due at ticks 999, 1999 and 2999. Requiring two shows that the engine goes on
        // after the first.
        b.board.Advance(3 * kPeriod);
        // Whatever the registers say, the board neither hangs nor leaves the engine stuck.
        EXPECT_GE(b.board.TransfersDone(), 2u);
    }
}

TEST(FrameTransfer, UnpacedAndPacedClocksRunTheAcquisitionOnTheBoardsThread)
{
    for (ClockMode mode : {ClockMode::Unpaced, ClockMode::Paced}) {
        Board b(3 * 307'200);
        Acquisition acquisition(b.board, b.bus, kFullFrame, 3, true);
        b.board.SetClockMode(mode);
        acquisition.Start(50'000); // a millisecond
        // Six transfers are two rounds of the ring, so buffer 0 has been overwritten at least
        // once.
        EXPECT_TRUE(test::Eventually([&] { return b.board.TransfersDone() >= 6; }));
        // Stopping comes first because the count and the memory are read separately and have to
        // belong together. Buffer 0 takes images 0, 3, 6 and so on: after 6 transfers the newest
        // image is 5 and 3 * (5 / 3) = 3, after 7 it is 6.
        acquisition.Stop();
        ExpectImage(b.bus.Memory(), 0, kFullFrame, 3 * ((b.board.TransfersDone() - 1) / 3));
    }
}

TEST(FrameTransfer, AnUnpluggedBoardAnswersAllOnesAndMovesNothing)
{
    Board b(3 * 307'200);
    Acquisition acquisition(b.board, b.bus, kFullFrame, 3, true);
    b.board.SetClockMode(ClockMode::Unpaced);
    acquisition.Start(50'000);
    // Some transfers must be done first, or the zero count after Plug would prove nothing.
    ASSERT_TRUE(test::Eventually([&] { return b.board.TransfersDone() >= 2; }));

    b.board.Unplug();
    // An interrupt raised before the unplug may still be in its handler, which would program the next buffer into
    // the board plugged in again below: detaching waits for it to end.
    b.board.Attach(nullptr);
    b.board.Attach(&b.bus);
    // Taken once the handler has ended, so it can no longer move these counts.
    const uint64_t transfers = b.board.TransfersDone();
    const uint64_t interrupts = b.board.InterruptsRaised();
    EXPECT_EQ(b.board.Read32(kMinDriverVersion), 0xFFFFFFFFu);
    EXPECT_EQ(b.board.Read16(kAlive), 0xFFFFu);
    EXPECT_EQ(b.board.Read8(kAlive), 0xFFu);
    b.board.Write32(kDMAControl, dma::kStart);
    b.board.Write32(kArming, arming::kArm);
    EXPECT_EQ(b.board.TransfersDone(), transfers);
    EXPECT_EQ(b.board.InterruptsRaised(), interrupts);

    // Plugging in gives power-on values: the version answers again, while the image count and the
    // transfer request are gone.
    b.board.Plug();
    EXPECT_EQ(b.board.Read32(kMinDriverVersion), kMinDriverVersionValue);
    EXPECT_EQ(b.board.Read32(kPresentedImageCount), 0u) << "back from power-on";
    EXPECT_EQ(b.board.Read32(kDMAControl), 0u);
}
