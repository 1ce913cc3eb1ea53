#include "FakeDevices.h"

#include "vexa/source/Kernel/KernelCall.h"
#include "vexa/source/Kernel/KernelInit.h"
#include "vexa/source/Kernel/ModuleEntry.h"
#include "vexa/source/Kernel/PhysMemMap.h"

#include "vexa/vexa.h"

#include "platform/ksl/Memory.h"
#include "platform/ksl/Thread.h"

#include "tests/support/Environment.h"
#include "tests/support/OwnProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

/// A device table whose build waits until the test lets it finish.
struct SlowBuild
{
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    int32_t result = 0;
    int builds = 0;
};
SlowBuild* build = nullptr;
test::CountingTable* table = nullptr;

VEXADeviceTable* BuildSlowly(int32_t& status)
{
    std::unique_lock guard(build->lock);
    ++build->builds;
    build->entered = true;
    build->changed.notify_all();
    build->changed.wait(guard, [] { return build->released; });
    vexa::SetError(status, build->result);
    table = new test::CountingTable;
    return table;
}

class KernelInitialisation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        build = &m_build;
        m_factoryBefore = VEXADeviceTable::SetFactory(&BuildSlowly);
    }
    void TearDown() override
    {
        Release();
        kpMain(kModuleEventUnload);
        // The slow build waits on this test's state, which goes with it: a later load builds as before.
        VEXADeviceTable::SetFactory(m_factoryBefore);
        build = nullptr;
    }

    void Release()
    {
        std::lock_guard guard(m_build.lock);
        m_build.released = true;
        m_build.changed.notify_all();
    }
    bool Entered()
    {
        std::lock_guard guard(m_build.lock);
        return m_build.entered;
    }

    SlowBuild m_build;
    VEXADeviceTable::Factory m_factoryBefore = nullptr;
};

TEST_F(KernelInitialisation, ACallMadeRightAfterLoadWaitsForIt)
{
    ASSERT_EQ(kpMain(kModuleEventLoad), 0);
    ASSERT_TRUE(test::Eventually([&] { return Entered(); }));

    std::atomic<bool> done{false};
    int32_t status = 0x3FF60010;
    uint32_t count = 99;
    std::thread caller([&] {
        count = Kernel::GetDeviceCount(status);
        done = true;
    });
    std::thread second([&] {
        int32_t own = 0;
        Kernel::GetDeviceCount(own);
    });
    // The table is still being built, so neither call can have passed the wait.
    EXPECT_FALSE(done);
    Release();
    caller.join();
    second.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(status, 0x3FF60010) << "the caller's warning comes back after a clean initialisation";
}

TEST_F(KernelInitialisation, AFailedInitialisationRefusesEveryCallReinitIncluded)
{
    m_build.result = kErrHardwareNotResponding;
    Release();
    ASSERT_EQ(kpMain(kModuleEventLoad), 0);
    int32_t status = 0;
    EXPECT_EQ(Kernel::GetDeviceCount(status), 0u);
    EXPECT_EQ(status, kErrHardwareNotResponding);
    status = 0;
    Kernel::ReinitKernel(status);
    EXPECT_EQ(status, kErrHardwareNotResponding);
    EXPECT_EQ(m_build.builds, 1);
}

TEST_F(KernelInitialisation, ReinitRebuildsTheKernelUnlessSomethingIsStillInUse)
{
    Release();
    ASSERT_EQ(kpMain(kModuleEventLoad), 0);
    int32_t status = 0;
    Kernel::SetInterfaceFilesDeployed(true, status);
    Kernel::ReinitKernel(status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(m_build.builds, 2);
    EXPECT_EQ(Kernel::AreInterfaceFilesDeployed(status), 1u) << "the flag outlives a re-initialisation";

    // A caller's count block, or a claimed device, keeps the kernel as it is.
    PhysMemBlock block;
    Kernel::AllocatePhysicalMemory(8, false, false, block, status);
    ASSERT_EQ(status, 0);
    Kernel::ReinitKernel(status);
    EXPECT_EQ(status, kErrDeviceInUse);
    EXPECT_EQ(m_build.builds, 2);
    status = 0;
    Kernel::FreePhysicalMemory(block, status);
    EXPECT_EQ(status, 0);

    table->claimed = true;
    Kernel::ReinitKernel(status);
    EXPECT_EQ(status, kErrDeviceInUse);
    table->claimed = false;

    // The kernel's own blocks do not count.
    status = 0;
    PhysMemBlock own;
    PhysMemMap::singleton->Allocate(8, false, false, own, status, PhysMemMap::Owner::Kernel);
    Kernel::ReinitKernel(status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(m_build.builds, 3);
}

TEST_F(KernelInitialisation, DetachWaitsForInitialisationAndKeepsTheKernelsOwnBlocks)
{
    ASSERT_EQ(kpMain(kModuleEventLoad), 0);
    std::atomic<bool> detached{false};
    std::thread detach([&] {
        kpMain(kModuleEventDetach);
        detached = true;
    });
    ASSERT_TRUE(test::Eventually([&] { return Entered(); }));
    EXPECT_FALSE(detached);
    Release();
    detach.join();
    EXPECT_TRUE(IsDllUnloading());
    EXPECT_FALSE(IsProcessTerminating());

    int32_t status = 0;
    PhysMemBlock callers;
    PhysMemBlock kernels;
    Kernel::AllocatePhysicalMemory(16, false, false, callers, status);
    PhysMemMap::singleton->Allocate(8, false, false, kernels, status, PhysMemMap::Owner::Kernel);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(kpMain(kModuleEventDetach), 0);
    Kernel::FreePhysicalMemory(callers, status);
    EXPECT_EQ(status, kErrInvalidArgument) << "the detach released the caller's block";
    status = 0;
    Kernel::FreePhysicalMemory(kernels, status);
    EXPECT_EQ(status, 0) << "the kernel's count block is still there";
}

TEST(ModuleEvents, OtherEventsDoNothing)
{
    // A detach marks the module as unloading for the rest of its life, which in this program is the process's.
    if (test::HandedToAProcessOfItsOwn())
        return;
    for (int32_t event : {2, 5, -1})
        EXPECT_EQ(kpMain(event), 0);
    EXPECT_FALSE(IsDllUnloading());
    // Without a load there is no kernel side: a call is refused, never dispatched.
    int32_t status = 0;
    EXPECT_EQ(Kernel::GetDeviceCount(status), 0u);
    EXPECT_EQ(status, kErrUnknown);
}

TEST(ModuleEvents, WithoutMemoryForTheDispatcherTheLoadFails)
{
    // The allocator fails the dispatcher: the load stops there with its status.
    ksl::AllocationFailure noMemory;
    EXPECT_EQ(kpMain(kModuleEventLoad), kErrOutOfMemory);
    EXPECT_EQ(theDispatcher.Get(), nullptr);
}

} // namespace
