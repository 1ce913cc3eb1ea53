/*
 * Tests how a lock on one slot of a three-buffer ring holds back the engine that fills it. The
 * fixture starts a continuous acquisition of small images; a test moves time, writes a selection
 * to kTransferControl and checks which slot is locked or which image a slot holds. Images go to
 * slots 0, 1, 2 and 0 again, one per 1000 ticks. Writing 0 to the same register releases the lock.
 */
#include "BoardFixture.h"

#include "tests/support/Environment.h"

#include <gtest/gtest.h>

using namespace boardtest;

namespace {

constexpr Region kRegion{0, 0, 64, 16, 64};
constexpr size_t kImage = 64 * 16;
constexpr uint32_t kPeriod = 1000;

class RingLock : public ::testing::Test
{
protected:
    RingLock()
    {
        board.SetClockMode(ClockMode::Manual);
        acquisition.Start(kPeriod);
        // Adds this source to those already enabled, since writing a source's own bit leaves the
        // others as they are.
        board.Write32(kIntEnable, irq::kLockGranted);
    }
    ~RingLock() override { board.Attach(nullptr); }

    /// The image number that slot `slot` holds, from its first pixel.
    uint32_t ImageIn(uint32_t slot)
    {
        // Compares just the first pixel and returns the lowest match, so it tells images 0 to 63
        // apart as long as their first pixels differ. A byte that fits none of them gives
        // 0xFFFFFFFF.
        const uint8_t first = bus.Memory()[slot * kImage];
        for (uint32_t n = 0; n < 64; ++n)
            if (Pixel(0, 0, n) == first)
                return n;
        return 0xFFFFFFFF;
    }

    bool Granted() { return (acquisition.UnitStatus() & irq::kLockGranted) != 0; }

    FakeBus bus{3 * kImage};
    BoardModel board{BoardIdentity{}};
    // Declared last because it takes the board and the bus, and so destroyed first; the fixture's
    // destructor has detached the board by then.
    Acquisition acquisition{board, bus, kRegion, 3, true};
};

} // namespace

TEST_F(RingLock, AHeldSlotKeepsItsBytesAndTheFrameDueForItIsLost)
{
    board.Advance(3 * kPeriod);
    ASSERT_EQ(board.TransfersDone(), 3u);

    board.Write32(kTransferControl, transfer::kLockIndex + 1);
    ASSERT_TRUE(test::Eventually([&] { return Granted(); }));
    EXPECT_EQ(board.Read32(kLockedIndex), 1u);

    board.Advance(kPeriod); // image 3 goes to slot 0
    EXPECT_EQ(ImageIn(0), 3u);
    board.Advance(2 * kPeriod); // two frames due for slot 1
    EXPECT_EQ(ImageIn(1), 1u) << "the held slot keeps its bytes";
    EXPECT_EQ(board.Read32(kLostFramesCount), 2u);
    EXPECT_TRUE(acquisition.UnitStatus() & irq::kLostFrame);
    EXPECT_EQ(board.Read32(kDMAControl), dma::kPending) << "the transfer waits for the slot";
    EXPECT_EQ(board.TransfersDone(), 4u);

    // The lost frames used up no image number: after images 0 to 3 the next one stored is 4, which
    // makes the presented count 5.
    board.Write32(kTransferControl, 0);
    board.Advance(kPeriod);
    EXPECT_EQ(ImageIn(1), 4u);
    EXPECT_EQ(board.Read32(kPresentedImageCount), 5u);
}

TEST_F(RingLock, TheHardwareSelectionsPickTheNewestAndTheOldestSlot)
{
    board.Advance(4 * kPeriod); // images 0 to 3: slot 0 holds the newest, slot 1 the oldest

    board.Write32(kTransferControl, transfer::kLockNewest);
    ASSERT_TRUE(test::Eventually([&] { return Granted(); }));
    EXPECT_EQ(board.Read32(kLockedIndex), 0u);

    // The first lock is released before the next selection. No frame arrives in between, so the
    // slots hold images 3, 1 and 2, and slot 1 is the oldest.
    board.Write32(kTransferControl, 0);
    board.Write32(kTransferControl, transfer::kLockOldest);
    EXPECT_EQ(board.Read32(kLockedIndex), 1u);
    EXPECT_EQ(board.Read32(kTransferControl), transfer::kLockOldest);
}

TEST_F(RingLock, ALockIsGrantedOnlyOnceItsSlotHoldsAnImage)
{
    board.Write32(kTransferControl, transfer::kLockIndex + 2);
    // Two periods fill slots 0 and 1; the request stays waiting until image 2 reaches slot 2.
    board.Advance(2 * kPeriod);
    EXPECT_FALSE(Granted());
    board.Advance(kPeriod);
    EXPECT_TRUE(test::Eventually([&] { return Granted(); }));
    EXPECT_EQ(board.Read32(kLockedIndex), 2u);

    // A slot beyond the ring is never granted.
    board.Write32(kTransferControl, transfer::kLockIndex + 7);
    // Five periods take the engine past all three slots. No lost frame means that the new request
    // has also ended the lock on slot 2.
    board.Advance(5 * kPeriod);
    EXPECT_EQ(board.Read32(kLostFramesCount), 0u);
}

TEST_F(RingLock, ResettingTheEngineReleasesTheLockAndKeepsTheRegion)
{
    board.Advance(3 * kPeriod);
    board.Write32(kTransferControl, transfer::kLockIndex + 0);
    board.Write32(kArming, arming::kReset);
    EXPECT_EQ(board.Read32(kTransferControl), 0u);
    // The 64 pixels of a line count as 8 words of 8 bytes, so the region has survived the reset.
    EXPECT_EQ(board.Read32(kHorizontalDuration), 8u);
    EXPECT_EQ(board.Read32(kArming), arming::kReset);

    // Arming is enough to go on: the next frame is image 3, due for the slot that was locked.
    board.Write32(kArming, arming::kArm);
    board.Advance(kPeriod);
    EXPECT_EQ(ImageIn(0), 3u) << "slot 0 is free again";
}

TEST_F(RingLock, TheRingIsTheBuffersTheEngineWritesWhateverTheStagedFrameCount)
{
    // The driver writes the frames staged in on-board memory there: none on this board.
    board.Write32(kBufferList, 0);
    board.Advance(4 * kPeriod);

    // If kBufferList set the size of the ring, slot 1 would lie beyond it and the lock would not
    // be granted.
    board.Write32(kTransferControl, transfer::kLockIndex + 1);
    ASSERT_TRUE(test::Eventually([&] { return Granted(); }));
    EXPECT_EQ(board.Read32(kLockedIndex), 1u);
    board.Advance(3 * kPeriod); // image 4 is due for the held slot: the frames are lost until it is released
    EXPECT_EQ(ImageIn(1), 1u);
    EXPECT_GT(board.Read32(kLostFramesCount), 0u);
}
