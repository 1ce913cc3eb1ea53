#include "platform/board/BoardSupport.h"
#include "platform/board/Boards.h"
#include "platform/board/FpgaRegisters.h"
#include "platform/board/TriggerRoutes.h"
#include "platform/ksl/Bus.h"
#include "platform/ksl/DeviceTree.h"
#include "platform/ksl/MemBlock.h"

#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

using namespace board::fpga;

namespace {

class Resolver : public iBusInterruptResolver
{
public:
    explicit Resolver(std::function<tBusInterruptStatusCode()> body) : m_body(std::move(body)) {}
    tBusInterruptStatusCode resolveThisInterrupt() override { return m_body(); }

private:
    std::function<tBusInterruptStatusCode()> m_body;
};

/// What a driver holds of one board: its device from the tree, its bus object and its register window.
class BoardOnTheBus : public ::testing::Test, public iDevObserverDeviceInserted, public iDevObserverDeviceRemoved
{
protected:
    BoardOnTheBus()
    {
        board::InsertBoards();
        // The boards live as long as the process: each test begins with them just powered on.
        for (const auto& model : board::Boards()) {
            model->Unplug();
            model->Plug();
        }
        tree->registerObserver(&inserted);
        tree->registerObserver(&removed);
        iDeviceQueryResult* result = tree->queryDevices(nullptr, kDevQueryAll, 0);
        for (uint32_t i = 0; i < result->getCount(); ++i)
            devices.push_back(result->getDevice(i));
        tree->releaseQueryResult(result);
    }

    ~BoardOnTheBus() override
    {
        tree->unregisterObserver(&inserted);
        tree->unregisterObserver(&removed);
        for (iDevice* device : devices)
            tree->releaseDevice(device);
    }

    void observeDevDeviceInserted(iDevice* device) override
    {
        ++insertions;
        tree->releaseDevice(device);
    }
    void observeDevDeviceRemoved(iDevice*) override { ++removals; }

    iDeviceTree* tree = iDeviceTree::getDeviceTree();
    std::vector<iDevice*> devices;
    tDevObserverRegistration inserted{kDevNotifyInsertion, kDevObserverVersion, 0, kDevNoFilter, this, nullptr};
    tDevObserverRegistration removed{kDevNotifyRemoval, kDevObserverVersion, 0, kDevNoFilter, nullptr, this};
    std::atomic<int> insertions{0}, removals{0};
};

} // namespace

TEST_F(BoardOnTheBus, TheConfiguredBoardIsInTheTreeWithItsIdentity)
{
    ASSERT_EQ(devices.size(), 1u);
    iDevice* device = devices[0];
    EXPECT_EQ(device->getAttribute(kDevAttrPciFunction), 0u);
    EXPECT_EQ(device->getAttribute(kDevAttrPciDeviceId), 0x71ECu);
    EXPECT_EQ(device->getAttribute(kDevAttrSerialNumber), 0x01A2B3C4u);

    uint8_t serial[4] = {};
    ASSERT_EQ(sysBootROMRead(device, serial, 4, 0x20000), 0);
    EXPECT_EQ(std::vector<uint8_t>(serial, serial + 4), test::Hex("01a2b3c4"));

    board::InsertBoards();
    EXPECT_EQ(insertions, 0) << "the boards go in once";
}

TEST_F(BoardOnTheBus, FramesReachLockedMemoryAndInterruptsReachTheResolvers)
{
    board::BoardModel& model = *board::Boards().front();
    model.SetClockMode(board::ClockMode::Manual);
    iBus* bus = busNewBusObject(devices.at(0)->getAttribute(kDevAttrBusIndex));
    ASSERT_NE(bus, nullptr);
    tBusWindow* window = bus->mapWindow(kBusWindowMemoryMapped, kBusAddressSpaceBar0, 0);
    ASSERT_NE(window, nullptr);
    auto write = [&](uint32_t offset, uint32_t value) { bus->write32(window, offset, value, kBusAccessOrdered); };
    auto read = [&](uint32_t offset) { return bus->read32(window, offset, kBusAccessFlushPosted); };
    EXPECT_EQ(read(kMinDriverVersion), kMinDriverVersionValue);

    std::atomic<int> done{0};
    Resolver primary([&] {
        if ((read(kDMAIntStatus) & dmairq::kTransferDone) == 0)
            return kBusInterruptNotRecognized;
        read(kPIOUpper);
        return kBusInterruptRecognized;
    });
    Resolver secondary([&] {
        ++done;
        return kBusInterruptRecognized;
    });
    const auto registration =
        bus->installInterruptResolvers(kBusInterruptLineDevice, kBusInterruptShared, &primary, &secondary);

    tStatus status = 0;
    tMemBlockReferenceBase block;
    block.allocate(64 * 8, &status);
    ASSERT_EQ(status, 0);
    auto* memory = static_cast<uint8_t*>(block.getPointer(&status));
    write(kVerticalDelay, 2);
    write(kVerticalDuration, 8);
    write(kHorizontalDuration, 8);
    write(kBufferList, 1);
    write(kDMAAddressLSB, block.getPhysicalAddress(0, &status));
    write(kDMASize, 64 * 8);
    write(kDMAControl, dma::kZeroCounts);
    write(kDMAIntEnable, dmairq::kTransferDone);
    write(kDMAControl, dma::kStart);
    write(kArming, arming::kArm);
    write(kTriggerDelayCounterControl, 9 | counter::kArm);
    write(board::route::kTriggerDelayCounterGate, board::route::kHigh);
    model.Advance(1);

    EXPECT_EQ(done, 1);
    EXPECT_EQ(memory[0], 6) << "column 0 of line 2 of image 0";
    EXPECT_EQ(memory[64 * 8 - 1], static_cast<uint8_t>(63 + 3 * 9));
    EXPECT_EQ(read(kPresentedImageCount), 1u);

    bus->removeInterruptResolvers(registration);
    block.free(&status);
    busDeleteBusObject(bus);
}

TEST_F(BoardOnTheBus, UnpluggingDuringAnAcquisitionTakesTheBoardOffTheBus)
{
    board::BoardModel& model = *board::Boards().front();
    iBus* bus = busNewBusObject(devices.at(0)->getAttribute(kDevAttrBusIndex));
    tBusWindow* window = bus->mapWindow(kBusWindowMemoryMapped, kBusAddressSpaceBar0, 0);
    tStatus status = 0;
    tMemBlockReferenceBase block;
    block.allocate(640, &status);
    std::atomic<int> interrupts{0};
    Resolver primary([&] {
        ++interrupts;
        if (bus->read32(window, kDMAIntStatus, 0) & dmairq::kTransferDone)
            bus->write32(window, kDMAControl, dma::kStart, 0);
        return kBusInterruptNotRecognized;
    });
    const auto registration =
        bus->installInterruptResolvers(kBusInterruptLineDevice, kBusInterruptShared, &primary, nullptr);
    model.SetClockMode(board::ClockMode::Unpaced);
    for (auto [offset, value] : std::initializer_list<std::pair<uint32_t, uint32_t>>{
             {kVerticalDuration, 1},
             {kHorizontalDuration, 80},
             {kBufferList, 1},
             {kDMAAddressLSB, block.getPhysicalAddress(0, &status)},
             {kDMASize, 640},
             {kDMAIntEnable, dmairq::kTransferDone},
             {kDMAControl, dma::kStart},
             {kArming, arming::kArm},
             {kTriggerDelayCounterDelay, 99},
             {kTriggerDelayCounterControl, 9},
             {kTriggerDelayCounterControl, counter::kArm},
             {board::route::kTriggerDelayCounterGate, board::route::kHigh},
         })
        bus->write32(window, offset, value, 0);
    ASSERT_TRUE(test::Eventually([&] { return interrupts > 3; }));

    model.Unplug();
    EXPECT_EQ(removals, 1);
    EXPECT_EQ(bus->read32(window, kMinDriverVersion, 0), 0xFFFFFFFFu);
    const int before = interrupts;
    bus->write32(window, kDMAControl, dma::kStart, 0);
    EXPECT_EQ(interrupts, before);

    model.Plug();
    EXPECT_EQ(insertions, 1);
    bus->removeInterruptResolvers(registration);
    block.free(&status);
    busDeleteBusObject(bus);
}
