/*
 * Exercises the bus layer with a made-up device whose registers are a plain byte array. Inserting
 * the model announces it to the device tree's observers and makes it reachable through a bus
 * object, which maps windows onto its registers and delivers its interrupts to installed
 * resolvers. The test shares ownership of the model, so it can look into it directly even after
 * removal. Each test removes its device at the end, because they all use the same bus index.
 */
#include "platform/ksl/Bus.h"
#include "platform/ksl/BusDevice.h"
#include "platform/ksl/DeviceTree.h"
#include "platform/ksl/MemBlock.h"

#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// The bus number is the high byte, the device bits 3 to 7 and the function bits 0 to 2: 0x0208
// gives 2, then 0x08 >> 3 = 1, then 0.
constexpr uint32_t kBusIndex = 0x0208; // bus 2, device 1, function 0

// Wider accesses are put together from bytes, lowest first: 0xA1B2C3D4 at 0x90 is stored as D4 C3
// B2 A1. The methods do not check the offset, so an access has to end within the 0x100 bytes. The
// using declaration lets the tests call RaiseInterrupt themselves.
class Registers final : public ksl::BusDevice
{
public:
    Identity GetIdentity() const override { return {0x5156, 0x71EC, kBusIndex, 0x01234567}; }
    uint32_t GetRegisterWindowSize() const override { return sizeof(m_bytes); }
    uint8_t Read8(uint32_t offset) override { return m_bytes[offset]; }
    uint16_t Read16(uint32_t offset) override { return uint16_t(m_bytes[offset] | m_bytes[offset + 1] << 8); }
    uint32_t Read32(uint32_t offset) override { return Read16(offset) | uint32_t(Read16(offset + 2)) << 16; }
    void Write8(uint32_t offset, uint8_t value) override { m_bytes[offset] = value; }
    void Write16(uint32_t offset, uint16_t value) override
    {
        Write8(offset, uint8_t(value));
        Write8(offset + 1, uint8_t(value >> 8));
    }
    void Write32(uint32_t offset, uint32_t value) override
    {
        Write16(offset, uint16_t(value));
        Write16(offset + 2, uint16_t(value >> 16));
    }
    using BusDevice::RaiseInterrupt;

private:
    std::array<uint8_t, 0x100> m_bytes{};
};

// Keeps the device pointers in the order of the calls, so a test can check both how often an
// observer was called and for which device.
class Observer final : public iDevObserverDeviceInserted, public iDevObserverDeviceRemoved
{
public:
    void observeDevDeviceInserted(iDevice* device) override { inserted.push_back(device); }
    void observeDevDeviceRemoved(iDevice* device) override { removed.push_back(device); }
    std::vector<iDevice*> inserted, removed;
};

// Gives the same answer on each call and counts the calls. The counter is atomic because
// interrupts are raised on other threads than the one that checks it.
class Resolver final : public iBusInterruptResolver
{
public:
    explicit Resolver(tBusInterruptStatusCode answer) : m_answer(answer) {}
    tBusInterruptStatusCode resolveThisInterrupt() override
    {
        ++calls;
        return m_answer;
    }
    std::atomic<int> calls{0};

private:
    tBusInterruptStatusCode m_answer;
};

} // namespace

TEST(DeviceTree, ReportsDevicesThatComeAndGoToTheObserversOfTheirFilter)
{
    // Only this test's own device is on the bus.
    test::WriteRootFile("platform.ini", "[board]\ncount = 0\n");
    iDeviceTree* tree = iDeviceTree::getDeviceTree();
    iDeviceFilter* filter = tree->newFilter();
    filter->setAttribute(kDevFilterBusType, kDevBusTypePci);
    filter->setAttribute(kDevFilterClient, FourCharCode("vexa"));
    // The model's device id is 0x71EC, so a filter for 0x1234 does not match it and its observer
    // has to stay silent.
    iDeviceFilter* other = tree->newFilter();
    other->setAttribute(kDevFilterPciDeviceId, 0x1234);

    Observer observer, otherObserver;
    // The registrations are later passed to unregisterObserver by address, so they have to stay in
    // place until then.
    tDevObserverRegistration onInsert{
        .kind = kDevNotifyInsertion, .filterId = filter->getIdentifier(), .inserted = &observer};
    tDevObserverRegistration onRemove{
        .kind = kDevNotifyRemoval, .filterId = filter->getIdentifier(), .removed = &observer};
    tDevObserverRegistration onOtherInsert{
        .kind = kDevNotifyInsertion, .filterId = other->getIdentifier(), .inserted = &otherObserver};
    tStatus status = 0;
    tree->registerObserver(&onInsert, &status);
    tree->registerObserver(&onRemove, &status);
    tree->registerObserver(&onOtherInsert, &status);
    ASSERT_EQ(status, 0);

    auto model = std::make_shared<Registers>();
    // The count is checked without waiting, so the observers must have been called by the time
    // InsertDevice returns. The rejected second insert must not reach them.
    ASSERT_TRUE(ksl::InsertDevice(model));
    EXPECT_FALSE(ksl::InsertDevice(std::make_shared<Registers>())) << "a second device at the same bus index";
    ASSERT_EQ(observer.inserted.size(), 1u);
    EXPECT_TRUE(otherObserver.inserted.empty());
    iDevice* device = observer.inserted[0];
    EXPECT_EQ(device->getAttribute(kDevAttrBusIndex), kBusIndex);
    EXPECT_EQ(device->getAttribute(kDevAttrPciFunction), 0u);
    EXPECT_EQ(device->getAttribute(kDevAttrPciDeviceId), 0x71ECu);
    // The first character takes the top byte: d, i, 0, 0 are 64, 69, 30, 30. The client tag can be
    // changed, while a write to the bus index is refused through the status.
    device->setAttribute(kDevAttrClientTag, FourCharCode("di00"), &status);
    EXPECT_EQ(device->getAttribute(kDevAttrClientTag), 0x64693030u);
    device->setAttribute(kDevAttrBusIndex, 7, &status);
    EXPECT_EQ(status, kKslStatusBadParameter);

    iDeviceQueryResult* found = tree->queryDevices(filter, kDevQueryMatchingFilter, 0);
    ASSERT_EQ(found->getCount(), 1u);
    EXPECT_EQ(found->getDevice(0), device);
    tree->releaseDevice(found->getDevice(0));
    tree->releaseQueryResult(found);

    // Removal reports the same iDevice that the insertion did; a second removal finds nothing and
    // returns false.
    EXPECT_TRUE(ksl::RemoveDevice(*model));
    EXPECT_FALSE(ksl::RemoveDevice(*model));
    ASSERT_EQ(observer.removed.size(), 1u);
    EXPECT_EQ(observer.removed[0], device);

    found = tree->queryDevices(nullptr, kDevQueryAll, 0);
    EXPECT_EQ(found->getCount(), 0u);
    tree->releaseQueryResult(found);
    // The registrations name the filters and point to the local observers, so they are taken back
    // before either goes.
    for (auto* registration : {&onInsert, &onRemove, &onOtherInsert})
        tree->unregisterObserver(registration);
    tree->releaseFilter(filter);
    tree->releaseFilter(other);
}

TEST(Bus, ReachesTheRegisterWindowWithinItsBoundsAndNothingOnceTheDeviceIsGone)
{
    auto model = std::make_shared<Registers>();
    ksl::InsertDevice(model);
    tStatus status = 0;
    iBus* bus = busNewBusObject(kBusIndex, &status);
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(bus->getLocation(kBusLocationBus), 2u);
    EXPECT_EQ(bus->getLocation(kBusLocationDevice), 1u);
    EXPECT_EQ(bus->getLocation(kBusLocationFunction), 0u);

    // The window starts at 0x80 and runs to the end of the 0x100 registers, so it is 0x80 bytes
    // long. Offset 0x10 in it is 0x90 in the model.
    tBusWindow* window = bus->mapWindow(kBusWindowMemoryMapped, kBusAddressSpaceBar0, 0x80, &status);
    ASSERT_NE(window, nullptr);
    bus->write32(window, 0x10, 0xA1B2C3D4, kBusAccessOrdered);
    EXPECT_EQ(model->Read32(0x90), 0xA1B2C3D4u);
    EXPECT_EQ(bus->read16(window, 0x12, kBusAccessOrdered | kBusAccessFlushPosted), 0xA1B2u);
    // 0x7C + 4 = 0x80 just fits, while 0x7D + 4 is one byte too far. The write at 0x80 starts past
    // the end as well.
    EXPECT_EQ(bus->read32(window, 0x7C, 0), 0u);
    EXPECT_EQ(bus->read32(window, 0x7D, 0), 0xFFFFFFFFu) << "an access that leaves the window";
    bus->write8(window, 0x80, 1, 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(bus->mapWindow(kBusWindowMemoryMapped, kBusAddressSpaceBar0 + 1, 0, &status), nullptr);
    EXPECT_EQ(status, kKslStatusBadParameter);

    ASSERT_TRUE(ksl::RemoveDevice(*model));
    // The bus object and the window outlive the device, but reads answer all ones and writes go
    // nowhere: byte 0x91 keeps the C3 of the word written before.
    EXPECT_EQ(bus->read8(window, 0x10, 0), 0xFFu);
    bus->write8(window, 0x11, 0, 0);
    EXPECT_EQ(model->Read8(0x91), 0xC3u);
    bus->releaseWindow(&window);
    EXPECT_EQ(window, nullptr);
    busDeleteBusObject(bus);

    status = 0;
    EXPECT_EQ(busNewBusObject(kBusIndex, &status), nullptr);
    EXPECT_EQ(status, kKslStatusDeviceGone);
}

TEST(Bus, RunsTheSecondaryResolverOnlyWhenThePrimaryRecordedWork)
{
    auto model = std::make_shared<Registers>();
    ksl::InsertDevice(model);
    iBus* bus = busNewBusObject(kBusIndex);
    ASSERT_NE(bus, nullptr);
    // With no resolver installed nothing takes the interrupt, and the raise returns false.
    EXPECT_FALSE(model->RaiseInterrupt());

    Resolver busy(kBusInterruptRecognized), idle(kBusInterruptNotRecognized), secondary(kBusInterruptRecognized);
    tStatus status = 0;
    const auto first =
        bus->installInterruptResolvers(kBusInterruptLineDevice, kBusInterruptShared, &idle, &secondary, &status);
    ASSERT_EQ(status, 0);
    // The raise returns true although this primary does not recognise the interrupt: having a
    // resolver installed is enough. The join is the only wait, so whatever runs has to run before
    // RaiseInterrupt returns.
    std::thread([&] { EXPECT_TRUE(model->RaiseInterrupt()); }).join();
    EXPECT_EQ(idle.calls, 1);
    EXPECT_EQ(secondary.calls, 0);

    // The registration identifies the pair to remove. After this idle stays at one call, and the
    // next raise reaches busy instead.
    bus->removeInterruptResolvers(first);
    bus->installInterruptResolvers(kBusInterruptLineDevice, kBusInterruptShared, &busy, &secondary, &status);
    std::thread([&] { EXPECT_TRUE(model->RaiseInterrupt()); }).join();
    EXPECT_EQ(idle.calls, 1);
    EXPECT_EQ(busy.calls, 1);
    EXPECT_EQ(secondary.calls, 1);

    busDeleteBusObject(bus);
    EXPECT_FALSE(model->RaiseInterrupt()) << "deleting the bus object removes its resolvers";
    ksl::RemoveDevice(*model);
}

TEST(Bus, RemovingResolversWaitsForTheInterruptBeingResolved)
{
    auto model = std::make_shared<Registers>();
    ASSERT_TRUE(ksl::InsertDevice(model));
    iBus* bus = busNewBusObject(kBusIndex);
    ASSERT_NE(bus, nullptr);
    std::atomic<bool> stop{false};
    // Raises interrupts without a pause, so that removals are likely to fall into the middle of
    // one.
    std::thread line([&] {
        while (!stop)
            model->RaiseInterrupt();
    });
    for (int round = 0; round < 200; ++round) {
        auto primary = std::make_unique<Resolver>(kBusInterruptRecognized);
        auto secondary = std::make_unique<Resolver>(kBusInterruptRecognized);
        const auto registration = bus->installInterruptResolvers(kBusInterruptLineDevice, kBusInterruptShared,
                                                                 primary.get(), secondary.get());
        // A registration of 0 would mean that nothing was installed, and the round would prove
        // nothing.
        ASSERT_NE(registration, 0u);
        bus->removeInterruptResolvers(registration);
        // Freed at once: a resolver still running here would be a use after free.
    }
    // The thread uses stop and the model, so it has to end before the bus object and the device
    // are torn down.
    stop = true;
    line.join();
    busDeleteBusObject(bus);
    ksl::RemoveDevice(*model);
}
