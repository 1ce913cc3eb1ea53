// The smart camera's transfer and interrupt units on the board model, behind a small device that does what the
// device class does around them: it programs the region, the ring and the frame pacing, and forwards the ladder.
#pragma once

#include "tests/vexa/kernel/FakeDevices.h"

#include "vexa/source/Kernel/KernelCall.h"
#include "vexa/source/Kernel/KernelInit.h"
#include "vexa/source/Kernel/Units/AcqTrans/AcqTransUnitZavennaBased.h"
#include "vexa/source/Kernel/Units/Interrupt/InterruptUnitZavennaBased.h"

#include "vexa/vexa.h"

#include "platform/board/Boards.h"
#include "platform/board/FpgaRegisters.h"
#include "platform/board/TriggerRoutes.h"
#include "platform/ksl/Bus.h"
#include "platform/ksl/DeviceTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace unitstest {

using namespace board::fpga;

constexpr uint8_t kUntouched = 0xEE;
/// Ticks of 50 MHz from one frame to the next.
constexpr uint32_t kFrameDelay = 1000;
/// The trigger-delay counter's mode that gives a frame every delay + 1 ticks.
constexpr uint32_t kTrainMode = 9;

/// The pixel the board's sensor gives at column x and line y of the image numbered n.
inline uint8_t Pixel(uint32_t x, uint32_t y, uint32_t n)
{
    return static_cast<uint8_t>(x + 3 * y + 7 * n);
}

/// The FPGA's register window on the bus. The trigger lines are not under test here.
class BusFpga : public test::QuietFpga
{
public:
    BusFpga(iBus* bus, tBusWindow* window) : m_bus(bus), m_window(window) {}

    uint32_t Read32(uint32_t offset, int32_t& status) override
    {
        return status < 0 ? 0 : m_bus->read32(m_window, offset, kBusAccessFlushPosted);
    }
    void Write32(uint32_t offset, uint32_t value, int32_t& status) override
    {
        if (status >= 0)
            m_bus->write32(m_window, offset, value, kBusAccessOrdered);
    }

    void Write(uint32_t offset, uint32_t value)
    {
        int32_t status = 0;
        Write32(offset, value, status);
    }

private:
    iBus* m_bus;
    tBusWindow* m_window;
};

/// The region of the sensor that a configuration reads, in bytes of one-byte pixels.
struct Region
{
    uint32_t left = 0, top = 0, width = 640, height = 480;
};

class SmartCamera : public test::QuietDevice
{
public:
    SmartCamera(iBus* bus, tBusWindow* window) : fpga(bus, window), m_bus(bus) {}

    void CreateUnits(int32_t& status)
    {
        transfer = std::make_unique<AcqTransUnitZavennaBased>(this, status);
        interrupts = std::make_unique<InterruptUnitZavennaBased>(this, status);
    }
    void DeleteUnits()
    {
        // The resolvers go first, so that no interrupt reaches a unit that is gone.
        interrupts.reset();
        transfer.reset();
    }

    uint32_t GetChipCount() const override { return 1; }
    Chip* GetChipAt(uint32_t index) override { return index == 0 ? &fpga : nullptr; }
    ThirdGenFPGA* GetThirdGenFPGA() override { return &fpga; }
    InterruptUnit* GetInterruptUnit() override { return interrupts.get(); }
    AcqTransUnit* GetAcqTransUnit(uint32_t unit) override { return unit == 0 ? transfer.get() : nullptr; }
    uint32_t GetNumAcqUnits() const override { return 1; }
    iBus* GetBus() override { return m_bus; }

    void ConfigureBoard(uint32_t, ImageSpec& spec, AcquisitionData& acquisition, ConfigurationData& configuration,
                        int32_t& status) override
    {
        transfer->ConfigureBoard(spec, acquisition, configuration, status);
        if (status < 0)
            return;
        fpga.Write(kVerticalDelay, region.top);
        fpga.Write(kVerticalDuration, region.height);
        fpga.Write(kHorizontalDelay, region.left / 8);
        fpga.Write(kHorizontalDuration, (region.left + region.width + 7) / 8 - region.left / 8);
        fpga.Write(kBufferList, spec.bufferListValue);
    }
    void ConfigureAcquisition(uint32_t, int32_t& status) override { transfer->ConfigureAcquisition(status); }
    void Run(uint32_t unit, bool, int32_t& status) override
    {
        interrupts->EnableAcqUnitInterrupts(unit, status);
        transfer->Run(status);
        if (status < 0)
            return;
        fpga.Write(kArming, arming::kArm);
        fpga.Write(kTriggerDelayCounterDelay, kFrameDelay);
        fpga.Write(kTriggerDelayCounterControl, kTrainMode);
        fpga.Write(kTriggerDelayCounterControl, counter::kArm);
        fpga.Write(board::route::kTriggerDelayCounterGate, board::route::kHigh);
    }
    void Stop(uint32_t unit, int32_t& status) override
    {
        transfer->Stop(status);
        interrupts->DisableAcqUnitInterrupts(unit, status);
        fpga.Write(kTriggerDelayCounterControl, counter::kDisarm);
        fpga.Write(board::route::kTriggerDelayCounterGate, board::route::kLow);
        fpga.Write(kArming, arming::kStop);
    }
    void UnconfigureBoard(uint32_t, int32_t& status) override { transfer->UnconfigureBoard(status); }
    void ResetAcquisition(uint32_t, int32_t& status) override { transfer->ResetAcquisition(status); }

    Region region;
    BusFpga fpga;
    std::unique_ptr<AcqTransUnitZavennaBased> transfer;
    std::unique_ptr<InterruptUnitZavennaBased> interrupts;

private:
    iBus* m_bus;
};

/// Image buffers in the caller's memory, and the kernel copy of their buffer list.
class Buffers
{
public:
    Buffers(uint32_t count, uint32_t size) : m_size(size)
    {
        for (uint32_t i = 0; i < count; ++i)
            m_memory.emplace_back(size, kUntouched);
        int32_t status = 0;
        m_list.allocate(count * BufferListElementLayout::kSize, &status);
        auto* list = m_list.getPointer(&status);
        std::memset(list, 0, count * BufferListElementLayout::kSize);
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t* element = list + i * BufferListElementLayout::kSize;
            void* address = m_memory[i].data();
            std::memcpy(element, &address, sizeof(address));
            element[BufferListElementLayout::kReceivesDataOffset] = 1;
        }
    }
    ~Buffers()
    {
        int32_t status = 0;
        m_list.free(&status);
    }

    ImageSpec Spec(bool loop) const
    {
        ImageSpec spec;
        spec.bufferListFlag = true;
        spec.bufferList = m_list;
        spec.bufferSize = m_size;
        spec.bufferCount = static_cast<uint32_t>(m_memory.size());
        spec.bufferListValue = spec.bufferCount;
        spec.loop = loop;
        return spec;
    }
    /// Marks element i as one that receives no data.
    void Skip(uint32_t i)
    {
        int32_t status = 0;
        m_list.getPointer(&status)[i * BufferListElementLayout::kSize + BufferListElementLayout::kReceivesDataOffset] =
            0;
    }

    const std::vector<uint8_t>& operator[](uint32_t i) const { return m_memory[i]; }

private:
    uint32_t m_size;
    std::vector<std::vector<uint8_t>> m_memory;
    tMemBlockReferenceTemplate<uint8_t> m_list;
};

/// One-byte pixels of the whole region, one quadrant, a row of `rowBytes`.
inline AcquisitionData Geometry(const Region& region, uint32_t rowBytes)
{
    AcquisitionData data;
    data.pixelsPerLine = region.width;
    data.lines = region.height;
    data.bytesPerPixel = 1;
    data.horizontalDivisor = 1;
    data.verticalDivisor = 1;
    data.rowBytes = rowBytes;
    data.frameTimeout = 2000;
    data.quads[0].rect.width = region.width;
    data.quads[0].rect.height = region.height;
    return data;
}

VEXADeviceTable* BuildTable(int32_t& status);

/// The driver loaded with one smart camera in its table, the board's clock stepped by hand.
class SmartCameraTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// The images the board has transferred since this test began. The board is the process's: earlier tests have
    /// counted on it since power-on.
    uint64_t TransfersDone() const;
    /// Steps the clock until the board has transferred `count` images since this test began, or gives up.
    bool RunUntilTransfers(uint64_t count);
    /// Steps the clock by `frames` frame periods.
    void RunFrames(uint32_t frames);

    /// Locks, configures and runs an acquisition over the buffers.
    void Start(const ImageSpec& spec, const AcquisitionData& acquisition, int32_t& status);
    /// An acquisition of the full sensor over the buffers; false when it does not start.
    [[nodiscard]] bool StartFull(const Buffers& buffers, bool loop, uint32_t frameTimeoutMs = 2000);

    struct Extracted
    {
        BufferNumber found = 0;
        uint32_t index = 0;
    };
    Extracted Extract(BufferNumber wanted, OverwriteMode::Enum mode, int32_t& status);
    void Finish();

    board::BoardModel* model = nullptr;
    iBus* bus = nullptr;
    tBusWindow* window = nullptr;
    std::unique_ptr<SmartCamera> camera;
    VEXADeviceHandle handle;
    ImageSpec spec;
    AcquisitionData acquisition;
    ConfigurationData configuration;

private:
    iDevice* m_device = nullptr;
    uint64_t m_transfersBefore = 0;
};

} // namespace unitstest
