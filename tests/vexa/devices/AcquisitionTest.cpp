/*
 * Runs a whole acquisition through the kernel calls: claim the device, describe three buffers,
 * lock and configure, run, then stop and undo the steps. The simulated board's clock is moved by
 * hand, so frames arrive only when the test advances time. The pixels of each buffer are then
 * compared with the pattern that depends on column, row and frame number.
 */
#include "DeviceFixture.h"

#include <cstring>
#include <vector>

namespace devicetest {
namespace {

constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;
constexpr uint8_t kUntouched = 0xEE;
/// Ticks of 50 MHz from one frame to the next.
constexpr uint32_t kFramePeriod = 1001;
constexpr uint32_t kChangeTriggerDelay = 0x80;
constexpr uint32_t kChangeLightingMode = 0x100;
constexpr uint32_t kLightingStatus = 0x4E8;
constexpr uint32_t kLightingArmed = 0x1;
constexpr uint32_t kLightingDisarmed = 0x8;

using Acquisition = DriverOnBoards;

TEST_F(Acquisition, APassOverThreeBuffersFillsEachWithItsOwnFrameThroughTheDeviceSteps)
{
    // From here on the board's time stands still until Advance is called, so the transfers do not
    // depend on how fast the test runs.
    Board().SetClockMode(board::ClockMode::Manual);
    int32_t status = 0;
    VEXADeviceHandle handle{0};
    bool first = false;
    Kernel::GetDevice(kFirstSerial, GetDeviceMode::ActiveAndClaim, &handle, first, status);
    ASSERT_EQ(status, 0);

    // Three buffers of a full frame, and the kernel copy of their list.
    std::vector<std::vector<uint8_t>> buffers(3, std::vector<uint8_t>(kWidth * kHeight, kUntouched));
    tMemBlockReferenceTemplate<uint8_t> list;
    list.allocate(3 * BufferListElementLayout::kSize, &status);
    uint8_t* elements = list.getPointer(&status);
    // Zeroed first because only two fields of each element are filled in: the address at its start
    // and the byte that marks it as receiving data.
    std::memset(elements, 0, 3 * BufferListElementLayout::kSize);
    for (uint32_t i = 0; i < 3; ++i) {
        // The element stores the address of the pixels, so the vectors must neither be resized nor
        // destroyed while the buffers are in use.
        void* address = buffers[i].data();
        std::memcpy(elements + i * BufferListElementLayout::kSize, &address, sizeof address);
        elements[i * BufferListElementLayout::kSize + BufferListElementLayout::kReceivesDataOffset] = 1;
    }
    ImageSpec spec;
    spec.bufferListFlag = true;
    spec.bufferList = list;
    spec.bufferSize = kWidth * kHeight;
    spec.bufferCount = 3;
    spec.bufferListValue = 3;
    AcquisitionData acquisition;
    acquisition.pixelsPerLine = kWidth;
    acquisition.lines = kHeight;
    acquisition.bytesPerPixel = 1;
    acquisition.horizontalDivisor = 1;
    acquisition.verticalDivisor = 1;
    acquisition.rowBytes = kWidth;
    acquisition.frameTimeout = 2000;
    acquisition.quads[0].rect.width = kWidth;
    acquisition.quads[0].rect.height = kHeight;
    ConfigurationData configuration;
    // The mask names the two settings given below. The delay is written to its register less one,
    // so 1001 ticks read back as 1000.
    configuration.zavenna.changeMask = kChangeTriggerDelay | kChangeLightingMode;
    configuration.zavenna.lightingMode = 1;
    configuration.zavenna.triggerDelay = kFramePeriod;

    // The unit's region object programs the window: all lines, the whole row in 8-byte words.
    Kernel::ConfigureThirdGenBasedROI(handle, 0, 0, kHeight, 0, kWidth / 8, 0, 0, status);
    Kernel::LockImageBuffers(handle, 0, spec, status);
    Kernel::ConfigureBoard(handle, 0, spec, acquisition, configuration, status);
    Kernel::ConfigureAcquisition(handle, 0, status);
    Kernel::Run(handle, 0, false, status);
    ASSERT_EQ(status, 0);
    // The free-running trigger-delay counter was started by one edge on its gate, which is given back.
    EXPECT_EQ(Kernel::Read32(handle, ChipCode::ThirdGenFPGA, 0x870, status), kFramePeriod - 1);
    EXPECT_EQ(Kernel::Read32(handle, ChipCode::ThirdGenFPGA, kLightingStatus, status), kLightingArmed)
        << "a run with a lighting mode arms the lighting";
    // Advances one frame period at a time until three transfers are done. The limit of 100 turns a
    // board that never transfers into a failure instead of an endless loop.
    for (int i = 0; i < 100 && Board().TransfersDone() < 3; ++i)
        Board().Advance(kFramePeriod);
    ASSERT_GE(Board().TransfersDone(), 3u);

    // Samples a grid instead of comparing each pixel. The expected value wraps at 256: in buffer 2
    // at x = 13, y = 97 the sum is 13 + 291 + 14 = 318, stored as 62. The term 7 * n is what
    // reveals a frame that landed in the wrong buffer.
    for (uint32_t n = 0; n < 3; ++n)
        for (uint32_t y = 0; y < kHeight; y += 97)
            for (uint32_t x = 0; x < kWidth; x += 13)
                ASSERT_EQ(buffers[n][y * kWidth + x], static_cast<uint8_t>(x + 3 * y + 7 * n))
                    << "buffer " << n << " at " << x << ", " << y;
    // Buffers are numbered from 0, so the third one is 2.
    BufferNumber last = 0;
    Kernel::GetLastTransferredBufferNumEx(handle, 0, last, status);
    EXPECT_EQ(last, 2u);

    // Initiating the stop is already enough to disarm the lighting. The buffers are unlocked only
    // after the board has been stopped and unconfigured, and the list is freed last, once the
    // device is released.
    Kernel::ThirdGenInitiateStop(handle, 0, last, status);
    EXPECT_EQ(Kernel::Read32(handle, ChipCode::ThirdGenFPGA, kLightingStatus, status), kLightingDisarmed);
    Kernel::Stop(handle, 0, status);
    Kernel::UnconfigureBoard(handle, 0, status);
    Kernel::UnlockImageBuffers(handle, 0, status);
    EXPECT_EQ(status, 0);
    Kernel::ReleaseDevice(handle, status);
    EXPECT_EQ(status, 0);
    list.free(&status);
}

} // namespace
} // namespace devicetest
