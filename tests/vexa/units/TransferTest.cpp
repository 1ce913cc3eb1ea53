/*
 * Runs real acquisitions through the Kernel calls and compares the buffers byte by byte with the
 * images the sensor model gives. A typical test builds Buffers, starts, steps the clock to a known
 * transfer count, then checks contents, numbers and status. Numbers start at 0, and in a looping
 * ring image n lands in slot n modulo the buffer count, which is where the expected indexes come
 * from. Finish has to run before the test returns, because the local Buffers are destroyed before
 * TearDown.
 */
#include "SmartCameraFixture.h"

#include "vexa/VexaStatus.h"

#include <string>

namespace unitstest {
namespace {

constexpr uint32_t kFullFrame = 640 * 480;

/// The first position where the buffer differs from image n of the region, or -1.
long FirstDifference(const std::vector<uint8_t>& buffer, const Region& region, uint32_t rowBytes, uint32_t n)
{
    for (uint32_t y = 0; y < region.height; ++y)
        for (uint32_t x = 0; x < region.width; ++x) {
            // Rows are rowBytes apart, and bytes past the region's width are not compared. With
            // rowBytes 384, x 5 and y 2 the position is 773; for a region at left 64, top 40,
            // image 0 must hold 69 + 3 * 42 = 195 there.
            const size_t at = size_t{y} * rowBytes + x;
            if (buffer[at] != Pixel(region.left + x, region.top + y, n))
                return static_cast<long>(at);
        }
    return -1;
}

// Uses its own status, so an error the test provoked earlier cannot affect the result.
UserModeInterruptInfo Collect(VEXADeviceHandle handle, bool clear)
{
    int32_t status = 0;
    UserModeInterruptInfo info;
    Kernel::GetUserModeInterrupt(handle, clear, info, status);
    EXPECT_EQ(status, 0);
    return info;
}

TEST_F(SmartCameraTest, OnePassFillsEachBufferWithItsOwnFrameAndEnds)
{
    Buffers buffers(3, kFullFrame);
    int32_t status = 0;
    // The block must exist before Start, which hands `configuration` to the unit.
    Kernel::AllocatePhysicalMemory(8, true, true, configuration.countBlock, status);
    ASSERT_EQ(status, 0);
    Start(buffers.Spec(false), Geometry(camera->region, 640), status);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(RunUntilTransfers(3));
    // Three more frame periods give a fourth transfer the chance to happen, so the count below
    // proves that the pass has ended.
    RunFrames(3);

    EXPECT_EQ(TransfersDone(), 3u) << "the pass ends after the last buffer";
    for (uint32_t n = 0; n < 3; ++n)
        EXPECT_EQ(FirstDifference(buffers[n], camera->region, 640, n), -1) << "buffer " << n;
    // Neighbouring images differ by 7 in every pixel, so equal buffers would mean one image was
    // delivered twice.
    EXPECT_NE(buffers[0], buffers[1]);
    EXPECT_NE(buffers[1], buffers[2]);

    BufferNumber last = 0;
    Kernel::GetLastTransferredBufferNumEx(handle, 0, last, status);
    EXPECT_EQ(last, 2u);
    EXPECT_EQ(Kernel::GetLastTransferredActiveBufferIndex(handle, 0, status), 2u);
    EXPECT_EQ(camera->transfer->GetLastAcquiredBufferNumFromHardware(status), 2u);
    // The block holds a count, not a number: three images give the words 0 and 3, while the last
    // buffer number is 2.
    const auto* count = static_cast<const uint32_t*>(configuration.countBlock.kernelAddress);
    EXPECT_EQ(count[0], 0u) << "the caller's count block, high word first";
    EXPECT_EQ(count[1], 3u);
    EXPECT_TRUE(camera->transfer->IsPassDone());
    EXPECT_EQ(camera->transfer->GetCurrentIndex(), 0u);

    // This unit refuses both calls. The status is set back to 0 after each, so that the next check
    // sees its own result.
    EXPECT_EQ(Kernel::GetVHAHeight(handle, 0, 0, status), 0u);
    EXPECT_EQ(status, kErrNotSupported);
    status = 0;
    Kernel::UnprotectOnboardBuffer(handle, 0, 0, status);
    EXPECT_EQ(status, kErrNotSupported);
    status = 0;

    const UserModeInterruptInfo info = Collect(handle, true);
    EXPECT_EQ(info.acqUnit[0].ticChanged, 1);
    EXPECT_EQ(info.acqUnit[0].lastTransferredBufferNumber, 2u);
    EXPECT_EQ(info.acqUnit[0].lastAcquiredBufferNumber, 2u);
    EXPECT_EQ(info.acqUnit[0].acquisitionEngineStopped, 1);
    EXPECT_EQ(info.acqUnit[0].primaryEngineStopNotice, 1);
    EXPECT_EQ(info.acqUnit[0].primaryEngineStopped, 1);
    EXPECT_EQ(info.acqUnit[0].frameStart, 0) << "frame start was never enabled";
    Finish();
    // Freed after Finish, once the unit that was given the block has been stopped and
    // unconfigured.
    Kernel::FreePhysicalMemory(configuration.countBlock, status);
    EXPECT_EQ(status, 0);
}

// Each row has 320 bytes of pixels and a gap of 384 - 320 = 64. A buffer is 38416 bytes for an
// image of 38400, which leaves 16 spare bytes at the end to show a write past the image.
TEST_F(SmartCameraTest, ARegionNarrowerThanItsRowsLeavesEveryGapUntouched)
{
    constexpr uint32_t kRowBytes = 384;
    camera->region = {64, 40, 320, 100};
    Buffers buffers(2, kRowBytes * 100 + 16);
    int32_t status = 0;
    Start(buffers.Spec(true), Geometry(camera->region, kRowBytes), status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(camera->transfer->GetImageSize(), kRowBytes * 100);
    int32_t local = 0;
    EXPECT_EQ(camera->fpga.Read32(kInterLineSize, local), kRowBytes - 320);
    // Stopping at two transfers matters: in this ring of two, a third image would replace the one
    // in buffer 0.
    ASSERT_TRUE(RunUntilTransfers(2));

    for (uint32_t n = 0; n < 2; ++n) {
        const std::vector<uint8_t>& buffer = buffers[n];
        EXPECT_EQ(FirstDifference(buffer, camera->region, kRowBytes, n), -1) << "buffer " << n;
        // Counts changed bytes among the 6400 in the row gaps and the 16 after the last row;
        // Buffers filled them all with kUntouched.
        size_t touched = 0;
        for (uint32_t y = 0; y < 100; ++y)
            for (uint32_t x = 320; x < kRowBytes; ++x)
                touched += buffer[size_t{y} * kRowBytes + x] != kUntouched;
        for (size_t at = size_t{kRowBytes} * 100; at < buffer.size(); ++at)
            touched += buffer[at] != kUntouched;
        EXPECT_EQ(touched, 0u) << "buffer " << n;
    }
    Finish();
}

// Images 0 to 2 fill the ring, so image 3 is due for slot 0. Extracting buffer 0 holds that slot,
// and the three frames stepped meanwhile are counted as lost instead of overwriting it.
TEST_F(SmartCameraTest, AHeldRingSlotKeepsItsBytesAndTheLostFrameIsRecorded)
{
    Buffers buffers(3, kFullFrame);
    ASSERT_TRUE(StartFull(buffers, true));
    int32_t status = 0;
    ASSERT_TRUE(RunUntilTransfers(3));

    Extracted got = Extract(0, OverwriteMode::Fail, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(got.found, 0u);
    EXPECT_EQ(got.index, 0u);
    const std::vector<uint8_t> held = buffers[0];

    RunFrames(3);
    EXPECT_EQ(TransfersDone(), 3u) << "the frame due for the held slot waits";
    EXPECT_EQ(buffers[0], held);
    EXPECT_EQ(FirstDifference(buffers[0], camera->region, 640, 0), -1);
    EXPECT_EQ(Kernel::GetAcquisitionStopCount(handle, 0, status), 3u);
    BufferNumber lost[8] = {};
    ASSERT_EQ(Kernel::GetLostFrames(handle, 0, lost, 8, status), 3u);
    EXPECT_EQ(lost[0], 3u) << "the buffer after the last transferred one";
    EXPECT_EQ(status, 0);

    // Buffer 1 is complete, but a second extraction is refused while buffer 0 is still held.
    got = Extract(1, OverwriteMode::Fail, status);
    EXPECT_EQ(status, kErrBufferAlreadyExtracted);
    status = 0;
    Kernel::ReleaseBuffer(handle, 0, 0xFFFFFFFF, status);
    ASSERT_TRUE(RunUntilTransfers(4));
    // The slot gets image 3, not 6: the image number does not advance over the lost frames.
    EXPECT_EQ(FirstDifference(buffers[0], camera->region, 640, 3), -1) << "the released slot takes the next frame";
    Finish();
}

TEST_F(SmartCameraTest, AnOverflowIsAcquisitionErrorConditionOneAndEndsTheTransfers)
{
    Buffers buffers(3, kFullFrame);
    ASSERT_TRUE(StartFull(buffers, true));
    ASSERT_TRUE(RunUntilTransfers(1));
    // Shows that the condition was clear before the overflow is injected, so the flag seen later
    // comes from it.
    UserModeInterruptInfo info = Collect(handle, true);
    EXPECT_EQ(info.acqUnit[0].acquisitionError[1], 0);

    model->InjectOverflow();
    // The next transfer still completes as buffer number 1; the two frames after it bring none.
    ASSERT_TRUE(RunUntilTransfers(2));
    RunFrames(2);
    EXPECT_EQ(TransfersDone(), 2u) << "no transfer starts after an overflow";
    info = Collect(handle, true);
    const uint8_t expected[UserModeInterruptInfo::kAcquisitionErrorConditions] = {0, 1, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(info.acqUnit[0].acquisitionError, info.acqUnit[0].acquisitionError + 6),
              std::vector<uint8_t>(expected, expected + 6));
    EXPECT_EQ(info.acqUnit[0].lastTransferredBufferNumber, 1u);
    Finish();
}

TEST_F(SmartCameraTest, AWaitThatTimesOutLeavesNoSlotHeld)
{
    Buffers buffers(3, kFullFrame);
    ASSERT_TRUE(StartFull(buffers, true, 20));
    int32_t status = 0;

    // Nobody steps the clock during the wait, so buffer 2 cannot arrive and the 20 ms timeout ends
    // it.
    Extracted got = Extract(2, OverwriteMode::Fail, status);
    EXPECT_EQ(status, kErrBufferNotAvailable);
    status = 0;
    // Six transfers bring slot 2 round twice, with images 2 and 5. Had the failed request kept the
    // slot, image 5 would have been lost.
    ASSERT_TRUE(RunUntilTransfers(6));
    EXPECT_EQ(Kernel::GetAcquisitionStopCount(handle, 0, status), 0u) << "no frame is lost to the abandoned request";
    EXPECT_EQ(FirstDifference(buffers[2], camera->region, 640, 5), -1);

    got = Extract(4, OverwriteMode::Fail, status);
    EXPECT_EQ(status, 0) << "nothing was left extracted";
    EXPECT_EQ(got.found, 4u);
    // Buffer 4 of a ring of three sits at index 4 - 3 = 1.
    EXPECT_EQ(got.index, 1u);
    Kernel::ReleaseBuffer(handle, 0, 0, status);
    Finish();
}

TEST_F(SmartCameraTest, AnOverwrittenBufferFallsBackAsItsModeSays)
{
    Buffers buffers(3, kFullFrame);
    ASSERT_TRUE(StartFull(buffers, true));
    int32_t status = 0;
    // After five transfers the slots hold images 3, 4 and 2, so a request for buffer 1 finds image
    // 4 in its place.
    ASSERT_TRUE(RunUntilTransfers(5));

    Extracted got = Extract(1, OverwriteMode::Fail, status);
    EXPECT_EQ(status, kErrBufferOverwritten) << "buffer 1 has made way for buffer 4";
    status = 0;
    got = Extract(1, OverwriteMode::TakeNewestOfSlot, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(got.found, 4u);
    EXPECT_EQ(got.index, 1u);
    Kernel::ReleaseBuffer(handle, 0, 0, status);
    got = Extract(0xFFFFFFFE, OverwriteMode::Fail, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(got.found, 4u) << "the newest";
    Kernel::ReleaseBuffer(handle, 0, 0, status);
    Finish();
}

TEST_F(SmartCameraTest, AGeometryThatDoesNotFitTheLockedBuffersIsRefused)
{
    struct Case
    {
        const char* what;
        uint32_t lines, rowBytes, pixels, verticalDivisor, horizontalDivisor, bufferCount;
        bool twoField = false;
    };
    // A buffer holds 307200 bytes. 481 rows of 640 need 307840, and two fields of 480 rows need
    // 614400, while a vertical divisor of 2 brings two fields back to exactly 307200. The wrapping
    // case is 480 * 8947849 = 4294967520, which leaves 224 in 32 bits and would seem to fit.
    const Case cases[] = {
        {"fits", 480, 640, 640, 1, 1, 3},
        {"fits", 480, 640, 640, 2, 1, 3, true},
        {"image above a buffer", 481, 640, 640, 1, 1, 3},
        {"two fields of 480 lines", 480, 640, 640, 1, 1, 3, true},
        {"rows that wrap 32 bits", 480, 0x00888889, 640, 1, 1, 3},
        {"line longer than its row", 480, 600, 640, 1, 1, 3},
        {"vertical divisor 0", 480, 640, 640, 0, 1, 3},
        {"horizontal divisor 0", 480, 640, 640, 1, 0, 3},
        {"no buffers to cycle", 480, 640, 640, 1, 1, 0},
        {"more buffers than locked", 480, 640, 640, 1, 1, 4},
    };
    Buffers buffers(3, kFullFrame);
    for (const Case& c : cases) {
        int32_t status = 0;
        spec = buffers.Spec(true);
        // Changes bufferCount alone; bufferListValue stays 3 from Spec, so locking succeeds and
        // the refusal has to come from ConfigureBoard.
        spec.bufferCount = c.bufferCount;
        acquisition = Geometry(camera->region, c.rowBytes);
        acquisition.lines = c.lines;
        acquisition.pixelsPerLine = c.pixels;
        acquisition.verticalDivisor = c.verticalDivisor;
        acquisition.horizontalDivisor = c.horizontalDivisor;
        acquisition.twoField = c.twoField;
        Kernel::LockImageBuffers(handle, 0, spec, status);
        ASSERT_EQ(status, 0);
        Kernel::ConfigureBoard(handle, 0, spec, acquisition, configuration, status);
        // The label also selects the expected status, so a case that should pass must be called
        // exactly "fits".
        EXPECT_EQ(status, std::string(c.what) == "fits" ? 0 : kErrNoBuffersLocked) << c.what;
        status = 0;
        // Undone after refusals too, because the next case could not lock over buffers that are
        // still locked.
        Kernel::UnconfigureBoard(handle, 0, status);
        Kernel::UnlockImageBuffers(handle, 0, status);
        EXPECT_EQ(status, 0);
    }
}

// Skipping elements 0, 2 and 3 of five leaves 1 and 4, hence a locked count of 2.
TEST_F(SmartCameraTest, OnlyReceivingElementsAreLockedAndOnlyOnce)
{
    Buffers buffers(5, 64);
    buffers.Skip(0);
    buffers.Skip(2);
    buffers.Skip(3);
    spec = buffers.Spec(false);
    int32_t status = 0;
    Kernel::LockImageBuffers(handle, 0, spec, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(camera->transfer->GetLockedCount(), 2u);
    // The refused second lock must leave the first one as it was.
    Kernel::LockImageBuffers(handle, 0, spec, status);
    EXPECT_EQ(status, kErrBuffersAlreadyLocked);
    EXPECT_EQ(camera->transfer->GetLockedCount(), 2u);
    status = 0;
    Kernel::UnlockImageBuffers(handle, 0, status);
    EXPECT_EQ(camera->transfer->GetLockedCount(), 0u);
    status = 0;
    // With the buffers unlocked again, configuring has nothing to transfer into and is refused.
    Kernel::ConfigureBoard(handle, 0, spec, acquisition, configuration, status);
    EXPECT_EQ(status, kErrNoBuffersLocked);
}

TEST_F(SmartCameraTest, WithOneBufferEverySelectionIsThatBuffer)
{
    Buffers buffers(1, kFullFrame);
    ASSERT_TRUE(StartFull(buffers, true));
    int32_t status = 0;
    // Images 0 to 3 all land at index 0, each replacing the one before, so number 3 remains.
    ASSERT_TRUE(RunUntilTransfers(4));
    EXPECT_EQ(FirstDifference(buffers[0], camera->region, 640, 3), -1) << "every image goes to the one buffer";

    Extracted got = Extract(0xFFFFFFFE, OverwriteMode::Fail, status);
    EXPECT_EQ(status, 0) << "the selection takes whatever the buffer holds";
    EXPECT_EQ(got.found, 3u);
    EXPECT_EQ(got.index, 0u);
    Kernel::ReleaseBuffer(handle, 0, 0, status);
    Finish();
}

// Buffer 1 can no longer arrive once the board is gone, and the 20 ms timeout keeps that wait
// short. Finish then expects stop, unconfigure and unlock to succeed without the board; TearDown
// plugs it back in.
TEST_F(SmartCameraTest, AnUnpluggedBoardGivesErrorsAndStopStillEnds)
{
    Buffers buffers(3, kFullFrame);
    ASSERT_TRUE(StartFull(buffers, true, 20));
    int32_t status = 0;
    ASSERT_TRUE(RunUntilTransfers(1));
    model->Unplug();

    Extract(1, OverwriteMode::Fail, status);
    EXPECT_EQ(status, kErrBufferNotAvailable);
    RunFrames(2);
    Finish();
}

} // namespace
} // namespace unitstest
