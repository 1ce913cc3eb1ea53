// The handler against the kernel side: news that the device's collector receives end waits and record errors.
#include "FakeUnit.h"

#include "tests/support/Environment.h"
#include "tests/vexa/kernel/FakeDevices.h"

#include "vexa/source/Kernel/Devices/AbsentUnits.h"
#include "vexa/source/Kernel/KernelInit.h"
#include "vexa/source/Kernel/ModuleEntry.h"
#include "vexa/source/User/Interrupt/UserModeInterruptHandler.h"

#include "vexa/VexaStatus.h"
#include "vexa/vexa.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

// Assigned anew in every SetUp, because the driver is loaded before each test and unloaded after
// it.
test::CountingTable* table = nullptr;

/// A device whose interrupt unit only collects news.
class CollectingDevice : public test::QuietDevice
{
public:
    CollectingDevice() : interrupts(this, status) {}
    InterruptUnit* GetInterruptUnit() override { return &interrupts; }
    UserModeInterrupt& Collector() { return interrupts.GetUserModeInterrupt(); }

    // Declared ahead of interrupts so that it is already 0 when the constructor of interrupts
    // receives it; members are initialised in declaration order.
    int32_t status = 0;
    AbsentInterruptUnit interrupts;
};

class InterruptCollection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        table = test::LoadDriverOver<test::CountingTable>();
        ASSERT_NE(table, nullptr);
        int32_t status = 0;
        // The device has to be in the driver's table first, since the handler is built on the
        // handle that Add returns.
        handle = table->Add(&device);
        handler = std::make_unique<UserModeInterruptHandler>(&unit, handle, status);
        ASSERT_EQ(status, 0);
        // Waits refuse a unit that is not initialized, so without this state the tests' waits
        // would end at once with an error.
        unit.state = ExecutionState::Running;
    }
    void TearDown() override
    {
        // The handler works on the device's handle, so it is destroyed while the driver is still
        // loaded.
        handler.reset();
        kpMain(kModuleEventUnload);
    }

    CollectingDevice device;
    VEXADeviceHandle handle;
    test::FakeUnit unit;
    std::unique_ptr<UserModeInterruptHandler> handler;
};

TEST_F(InterruptCollection, AnAcquiredCountEndsTheBufferWaitThatItReaches)
{
    // 1 stands for a wait that has not returned. Success is 0, so a wait that ended too early
    // shows up before the last count is sent.
    int32_t waited = 1;
    std::thread waiter([&] {
        unit.access.Acquire();
        int32_t status = 0;
        handler->WaitForAIC(0, 3, kSyncWaitForever, status);
        waited = status;
        unit.access.Release();
    });
    ASSERT_TRUE(test::Eventually([&] { return unit.access.suspends == 1; }));
    int32_t status = 0;
    const BufferNumber two = 2, three = 3;
    // Count 2 falls short of the target 3. The next call reports 3, but for unit 1, and only the
    // later report of 3 for unit 0 may end the wait.
    device.Collector().AICChanged(0, &two, status);
    // The news of another unit does not end it either.
    device.Collector().AICChanged(1, &three, status);
    // A reported step returns after a pass of the handler, which has collected the news by then.
    unit.access.Acquire();
    // Running to Paused ends no buffer wait by itself, so the step can serve purely as a barrier.
    handler->SetUnitWatch(0, ExecutionState::Running, ExecutionState::Paused);
    unit.access.Release();
    EXPECT_EQ(waited, 1);
    device.Collector().AICChanged(0, &three, status);
    waiter.join();
    EXPECT_EQ(waited, 0);
}

TEST_F(InterruptCollection, AnAcquisitionErrorIsRecordedWithoutAWaitAndEndsAStopWait)
{
    int32_t status = 0;
    // No wait is queued yet, so it is the handler that must put the error on the unit. Error index
    // 2 becomes kErrAcquisitionError2.
    device.Collector().AcquisitionError(0, 2, status);
    ASSERT_TRUE(test::Eventually([&] { return unit.acquisitionError == kErrAcquisitionError2; }));

    int32_t waited = 1;
    std::thread waiter([&] {
        unit.access.Acquire();
        int32_t own = 0;
        handler->WaitForPrimaryEngineStopped(0, kSyncWaitForever, own);
        waited = own;
        unit.access.Release();
    });
    ASSERT_TRUE(test::Eventually([&] { return unit.access.suspends == 1; }));
    // Index 0 has a code of its own, kErrNoVideo, and it ends a wait that was for the engine's
    // stop.
    device.Collector().AcquisitionError(0, 0, status);
    waiter.join();
    EXPECT_EQ(waited, kErrNoVideo);
}

TEST_F(InterruptCollection, PollingPeeksWithoutTakingTheNews)
{
    // Suspended first, so that the handler cannot collect the news before the poll looks for it.
    handler->Suspend();
    int32_t status = 0;
    device.Collector().PrimaryEngineStopped(0, true, status);
    EXPECT_TRUE(handler->PollInterruptInfo(0, status));
    EXPECT_FALSE(handler->PollInterruptInfo(1, status));
    EXPECT_EQ(status, 0);

    // The handler still finds them once it collects again.
    int32_t waited = 1;
    std::thread waiter([&] {
        unit.access.Acquire();
        int32_t own = 0;
        handler->WaitForPrimaryEngineStopped(0, kSyncWaitForever, own);
        waited = own;
        unit.access.Release();
    });
    ASSERT_TRUE(test::Eventually([&] { return unit.access.suspends == 1; }));
    // Resumed only once the wait is queued, so that the news collected now finds it there.
    handler->Resume();
    waiter.join();
    EXPECT_EQ(waited, 0);
}

} // namespace
