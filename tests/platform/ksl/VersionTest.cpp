/*
 * Checks how a caller's version range is compared with that of the library, how package events and
 * load failures are recorded, and how a test can make allocations fail for a while.
 */
#include "platform/ksl/Version.h"
#include "platform/ksl/Memory.h"
#include "platform/ksl/Package.h"

#include <gtest/gtest.h>

TEST(Version, FitsTheRangesItsCallersAsk)
{
    EXPECT_EQ(kslCompareVersion(0x0210C001, 0x0180C000), 0) << "the driver";
    EXPECT_EQ(kslCompareVersion(0x02104001, 0x01B0C000), 0) << "the configuration server";
    // The caller's oldest version is above its current one, so the range itself makes no sense.
    EXPECT_EQ(kslCompareVersion(0x0180C000, 0x0210C001), kKslStatusBadValue);
    // The caller ends at 0x0170C000, below the oldest version that the library still supports,
    // 0x0180C000.
    EXPECT_EQ(kslCompareVersion(0x0170C000, 0x0100C000), kKslStatusTooNew);
    // The caller wants at least 0x0220C000, but the library is only at 0x0210C001.
    EXPECT_EQ(kslCompareVersion(0x0300C000, 0x0220C000), kKslStatusTooOld);
    EXPECT_EQ(kslGetCurrentVersion(), 0x0210C001u);
    EXPECT_EQ(kslGetOldestCompatibleVersion(), 0x0180C000u);
}

namespace {

int32_t Entry(tKPMainEvent)
{
    return 0;
}

} // namespace

TEST(Package, LogsEventsAndLoadFailures)
{
    pkgModulePackageEventLog(kKPMainLoad, "", nullptr, "kpMain", &Entry);
    // Only a status is passed, yet the recorded failure below carries Entry: it is tied to the
    // package whose event was logged just before, so the order of these two calls matters.
    libSetKPPackageClientLoadStatus(-50352);
    const auto events = ksl::GetPackageEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, kKPMainLoad);
    EXPECT_EQ(events[0].entryPointName, "kpMain");
    EXPECT_EQ(events[0].entryPoint, &Entry);
    const auto failures = ksl::GetPackageLoadFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].status, -50352);
    EXPECT_EQ(failures[0].entryPoint, &Entry);
}

TEST(Memory, ATestCanMakeTheAllocatorFail)
{
    void* block = _memNew(16, kMemAllocNonPaged);
    ASSERT_NE(block, nullptr);
    _memDelete(block);
    {
        // While this object lives, one allocation succeeds and the ones after it return null, even
        // for zero bytes. Freeing still works.
        const ksl::AllocationFailure failure(1);
        block = _memNew(16, kMemAllocNonPaged);
        EXPECT_NE(block, nullptr);
        EXPECT_EQ(_memNew(16, kMemAllocNonPaged), nullptr);
        EXPECT_EQ(_memNew(0, kMemAllocNonPaged), nullptr);
        _memDelete(block);
    }
    // The scope has ended, so allocation works again. A zero-byte request returns a real block,
    // which has to be freed like the others.
    block = _memNew(0, kMemAllocNonPaged);
    EXPECT_NE(block, nullptr) << "a zero-byte block is not a failure";
    _memDelete(block);
    _memDelete(nullptr);
}
