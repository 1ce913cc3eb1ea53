#include "vexa/source/Kernel/Interface/KernelOperations.h"
#include "vexa/source/Kernel/RequestBlock.h"

#include "vexa/vexa.h"

#include "platform/ksl/Memory.h"
#include "platform/ksl/Package.h"
#include "platform/os/Loader.h"
#include "platform/os/SymbolTable.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <thread>
#include <vector>

namespace {

constexpr const char* kModulePath = "/c/qv-rt/system/vexa.out";
/// The gate's export, as the loader's symbol table names it.
constexpr const char* kSingleModeDispatch = "_Z18SingleModeDispatchPvmRi";

using DispatchFunction = void (*)(void*, unsigned long, int32_t&);

template <typename T>
T Find(const char* name)
{
    char* value = nullptr;
    if (symFindByName(sysSymTbl, name, &value, nullptr) != OK)
        return nullptr;
    return reinterpret_cast<T>(value);
}

TEST(DriverModule, LoadsAndUnloadsAtOnceAndShowsItsEntryOnlyToThePackageFramework)
{
    for (int round = 0; round < 3; ++round) {
        const size_t before = ksl::GetPackageEvents().size();
        MODULE_HANDLE module = VxLoadLibraryFromPath(kModulePath, 0);
        ASSERT_NE(module, 0u) << os::LoadError();
        // A host that could call the entry could load the driver a second time or detach it under its callers.
        EXPECT_EQ(Find<void*>("kpMain"), nullptr);
        const auto events = ksl::GetPackageEvents();
        ASSERT_GT(events.size(), before);
        const tKPMainEntryPoint entry = events[before].entryPoint;
        EXPECT_EQ(events[before].event, kKPMainLoad);
        ASSERT_NE(entry, nullptr);
        // Through the record the entry answers as the glue's own: events it does not know do nothing.
        EXPECT_EQ(entry(kKPMainLoadFinished), 0);
        EXPECT_EQ(entry(static_cast<tKPMainEvent>(7)), 0);
        EXPECT_EQ(VxFreeLibrary(module, 0), OK);
    }
}

TEST(DriverModule, ACallRightAfterLoadPassesTheWaitForInitialisation)
{
    MODULE_HANDLE module = VxLoadLibraryFromPath(kModulePath, 0);
    ASSERT_NE(module, 0u) << os::LoadError();
    auto dispatch = Find<DispatchFunction>(kSingleModeDispatch);
    ASSERT_NE(dispatch, nullptr);

    // Several callers at once, each with a block of GetDeviceCount on its own stack.
    std::vector<std::thread> callers;
    std::vector<int32_t> statuses(4, 0x3FF60010);
    for (int32_t& status : statuses)
        callers.emplace_back([&status, dispatch] {
            Kernel::RequestBlock<uint32_t> block(0, status);
            int32_t before = status;
            dispatch(block.Data(), block.Size(), before);
            EXPECT_EQ(block.Result(), 1u) << "the board of platform.ini is listed";
        });
    for (std::thread& caller : callers)
        caller.join();
    for (int32_t status : statuses)
        EXPECT_EQ(status, 0) << "the kernel side takes over the initialisation status";
    EXPECT_EQ(VxFreeLibrary(module, 0), OK);
}

/// The log and the failure reports are the process's: a test reads what was added since it began.
struct PackageLogMark
{
    size_t events = ksl::GetPackageEvents().size();
    size_t failures = ksl::GetPackageLoadFailures().size();

    std::vector<uint32_t> LoggedEvents() const
    {
        const auto all = ksl::GetPackageEvents();
        std::vector<uint32_t> logged;
        for (size_t i = events; i < all.size(); ++i)
            if (all[i].entryPointName == "kpMain")
                logged.push_back(all[i].event);
        return logged;
    }

    std::vector<ksl::PackageLoadFailure> LoadFailures() const
    {
        const auto all = ksl::GetPackageLoadFailures();
        return {all.begin() + std::ptrdiff_t(failures), all.end()};
    }
};

TEST(DriverModule, ItsGlueLogsTheFourEventsInOrder)
{
    const PackageLogMark mark;
    MODULE_HANDLE module = VxLoadLibraryFromPath(kModulePath, 0);
    ASSERT_NE(module, 0u) << os::LoadError();
    EXPECT_EQ(mark.LoggedEvents(), (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(VxFreeLibrary(module, 0), OK);
    EXPECT_EQ(mark.LoggedEvents(), (std::vector<uint32_t>{0, 2, 3, 1}));
    EXPECT_TRUE(mark.LoadFailures().empty());
}

TEST(DriverModule, AFailedLoadIsReportedOnceAndNeverUnloaded)
{
    const PackageLogMark mark;
    MODULE_HANDLE module = 0;
    {
        // No platform memory: the dispatcher cannot be made.
        ksl::AllocationFailure noMemory;
        module = VxLoadLibraryFromPath(kModulePath, 0);
    }
    ASSERT_NE(module, 0u) << os::LoadError();
    const auto failures = mark.LoadFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].status, kErrOutOfMemory);
    EXPECT_EQ(VxFreeLibrary(module, 0), OK);
    EXPECT_EQ(mark.LoggedEvents(), (std::vector<uint32_t>{0})) << "no detach or unload follows a failed load";
}

} // namespace
