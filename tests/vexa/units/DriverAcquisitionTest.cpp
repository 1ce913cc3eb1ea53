// An acquisition through the driver's own device table and smart-camera device, as the user side drives it.
#include "vexa/source/Kernel/Devices/DeviceTable.h"
#include "vexa/source/Kernel/Devices/VEXADeviceZavenna.h"
#include "vexa/source/Kernel/KernelCall.h"
#include "vexa/source/Kernel/ModuleEntry.h"

#include "vexa/VexaStatus.h"
#include "vexa/vexa.h"

#include "platform/board/Boards.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kSerial = 0x01A2B3C4;
constexpr uint32_t kWidth = 640, kHeight = 480;
// At one byte per pixel 640 * 480 = 307200 is both the pixel count and the size of a buffer in
// bytes.
constexpr uint32_t kImage = kWidth * kHeight;

// Loads the driver over the simulated board and claims the device for each test. The claim is
// given back before the module unloads.
class DriverAcquisition : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(VEXADeviceZavenna::registration, 1);
        VEXADeviceTable::SetFactory(&DeviceTable::Create);
        ASSERT_EQ(kpMain(kModuleEventLoad), 0);
        // In manual mode the test moves the board's time itself through Advance, so the result
        // does not depend on how fast the machine runs.
        board::Boards().front()->SetClockMode(board::ClockMode::Manual);
        int32_t status = 0;
        bool first = false;
        Kernel::GetDevice(kSerial, GetDeviceMode::ActiveAndClaim, &handle, first, status);
        ASSERT_EQ(status, 0);
    }
    void TearDown() override
    {
        int32_t status = 0;
        Kernel::ReleaseDevice(handle, status);
        kpMain(kModuleEventUnload);
    }

    VEXADeviceHandle handle{0};
};

TEST_F(DriverAcquisition, APassOverThreeBuffersFillsEachWithItsOwnFrame)
{
    // The board is the process's: earlier tests have counted transfers on it.
    const uint64_t before = board::Boards().front()->TransfersDone();
    // The fill value makes a buffer that was never written fail the pixel check below.
    std::vector<std::vector<uint8_t>> buffers(3, std::vector<uint8_t>(kImage, 0xEE));
    tMemBlockReferenceTemplate<uint8_t> list;
    int32_t status = 0;
    list.allocate(3 * BufferListElementLayout::kSize, &status);
    uint8_t* elements = list.getPointer(&status);
    std::memset(elements, 0, 3 * BufferListElementLayout::kSize);
    // An element begins with its buffer's address and has a flag byte further on; the rest stays
    // zero. Copying the address bytewise makes no demand on the alignment of the element.
    for (uint32_t i = 0; i < 3; ++i) {
        void* address = buffers[i].data();
        std::memcpy(elements + i * BufferListElementLayout::kSize, &address, sizeof(address));
        elements[i * BufferListElementLayout::kSize + BufferListElementLayout::kReceivesDataOffset] = 1;
    }
    ImageSpec spec;
    spec.bufferListFlag = true;
    spec.bufferList = list;
    spec.bufferSize = kImage;
    spec.bufferCount = 3;
    spec.bufferListValue = 3;
    AcquisitionData acquisition;
    acquisition.pixelsPerLine = kWidth;
    acquisition.lines = kHeight;
    acquisition.bytesPerPixel = 1;
    acquisition.horizontalDivisor = 1;
    acquisition.verticalDivisor = 1;
    acquisition.rowBytes = kWidth;
    acquisition.frameTimeout = 1000;
    acquisition.quads[0].rect = {0, kWidth, 0, kHeight, kWidth, kHeight};
    ConfigurationData configuration;

    // The region as the unit's region object computes it for one-byte pixels.
    Kernel::ConfigureThirdGenBasedROI(handle, 0, 0, kHeight, 0, kWidth / 8, 0, 0, status);
    // The buffers are locked and the board configured before Run starts the engine. One status
    // runs through all the calls and is checked once after the last.
    Kernel::LockImageBuffers(handle, 0, spec, status);
    Kernel::ConfigureBoard(handle, 0, spec, acquisition, configuration, status);
    Kernel::ConfigureAcquisition(handle, 0, status);
    Kernel::Run(handle, 0, true, status);
    ASSERT_EQ(status, 0);
    board::BoardModel& model = *board::Boards().front();
    // At most 100 steps, so a transfer that stalls fails the check below instead of hanging the
    // test.
    for (int i = 0; i < 100 && model.TransfersDone() - before < 3; ++i)
        model.Advance(1000);
    // One step beyond the third transfer: a run that failed to stop after its three buffers could
    // show a fourth in the count.
    model.Advance(1000);
    EXPECT_EQ(model.TransfersDone() - before, 3u);

    // The expected pixel is x + 3y + 7n modulo 256: in buffer 2 at x = 10, y = 100 that is 10 +
    // 300 + 14 = 324, stored as 68. The 7n term tells the frames apart, so a frame in the wrong
    // buffer is caught. Mismatches are summed to give one failure per buffer.
    for (uint32_t n = 0; n < 3; ++n) {
        size_t wrong = 0;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
                wrong += buffers[n][y * kWidth + x] != static_cast<uint8_t>(x + 3 * y + 7 * n);
        EXPECT_EQ(wrong, 0u) << "buffer " << n;
    }
    BufferNumber last = 0;
    Kernel::GetLastTransferredBufferNumEx(handle, 0, last, status);
    // Buffer numbers start at 0, so three transfers make 2 the last one.
    EXPECT_EQ(last, 2u);
    UserModeInterruptInfo info;
    Kernel::GetUserModeInterrupt(handle, true, info, status);
    EXPECT_EQ(info.acqUnit[0].lastTransferredBufferNumber, 2u);
    EXPECT_EQ(info.acqUnit[0].primaryEngineStopped, 1);

    // The engine is stopped before the buffers are unlocked, so they stay locked as long as it
    // could write to them. The element list is freed last, since the spec refers to it.
    Kernel::Stop(handle, 0, status);
    Kernel::UnconfigureBoard(handle, 0, status);
    Kernel::UnlockImageBuffers(handle, 0, status);
    EXPECT_EQ(status, 0);
    list.free(&status);
}

} // namespace
