/*
 * Tests physical memory at two levels: the PhysMemMap, which remembers blocks by owning process,
 * and the partitioned block reference, which splits a large block into pieces. The fixture creates
 * the map before each test and shuts it down afterwards. Failures are produced on purpose with a
 * scoped allocation failure, a second free and a null buffer.
 */
#include "vexa/source/Kernel/PhysMemMap.h"

#include "vexa/VexaStatus.h"

#include "platform/ksl/Memory.h"
#include "platform/ksl/Thread.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class PhysicalMemory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        int32_t status = 0;
        // Map() dereferences the singleton, so this has to succeed before a test uses it.
        PhysMemMap::Initialize(status);
        ASSERT_EQ(status, 0);
    }
    void TearDown() override
    {
        PhysMemMap::Shutdown();
        // The partition size is static and would carry over from a test that sets 4096. With this
        // value no 32-bit size needs a second partition.
        tMemBlockReferenceExPartitioned::PartitionSize = 0xFFFFFFFFu;
    }
    PhysMemMap& Map() { return *PhysMemMap::singleton; }
};

TEST_F(PhysicalMemory, ABlockReportsTheSizeAskedForAndIsReachable)
{
    int32_t status = 0;
    PhysMemBlock block;
    Map().Allocate(1, false, false, block, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(block.size, 1u);
    EXPECT_NE(block.physicalAddress, 0u);
    ASSERT_NE(block.userAddress, nullptr);
    // At least the platform's smallest block stands behind it.
    std::memset(block.userAddress, 0x5A, 8);
    Map().Free(block, status);
    EXPECT_EQ(status, 0);
    // The map no longer knows the block, so a second free is refused.
    Map().Free(block, status);
    EXPECT_EQ(status, kErrInvalidArgument);
}

TEST_F(PhysicalMemory, ReleaseProcessRemovesExactlyThatProcesssBlocks)
{
    int32_t status = 0;
    PhysMemBlock first, second, other;
    {
        // Allocations are booked to this process id until the scope ends.
        ksl::ActAsProcess client(1001);
        Map().Allocate(64, false, false, first, status);
        Map().Allocate(64, false, false, second, status);
    }
    {
        ksl::ActAsProcess client(1002);
        Map().Allocate(64, false, false, other, status);
    }
    ASSERT_EQ(status, 0);
    Map().ReleaseProcess(1001);
    for (const PhysMemBlock* gone : {&first, &second}) {
        // Reset for each block, because the error expected from the previous free would otherwise
        // still be held.
        status = 0;
        Map().Free(*gone, status);
        EXPECT_EQ(status, kErrInvalidArgument);
    }
    status = 0;
    // A successful free proves that the block of process 1002 was still in the map.
    Map().Free(other, status);
    EXPECT_EQ(status, 0);
}

TEST_F(PhysicalMemory, NoMemoryGivesAnEmptyBlock)
{
    int32_t status = 0;
    PhysMemBlock block;
    {
        ksl::AllocationFailure noMemory;
        Map().Allocate(64, false, false, block, status);
    }
    EXPECT_EQ(status, kErrOutOfMemory);
    EXPECT_EQ(block.size, 0u);
    EXPECT_EQ(block.userAddress, nullptr);
    // The failed allocation must leave no entry behind, since a caller's block in the map makes a
    // re-initialisation refuse.
    EXPECT_FALSE(Map().HasCallerBlocks());
}

TEST_F(PhysicalMemory, PartitionsSplitABlockAndKeepTheirAddresses)
{
    tMemBlockReferenceExPartitioned::PartitionSize = 4096;
    tMemBlockReferenceExPartitioned block;
    int32_t status = 0;
    block.allocate(10000, status, kMemAllocNonPaged, 8);
    ASSERT_EQ(status, 0);
    // 10000 bytes in pieces of 4096 give 4096 + 4096 + 1808.
    ASSERT_EQ(block.PartitionCount(), 3u);
    EXPECT_EQ(block.Partition(0).Size(), 4096u);
    EXPECT_EQ(block.Partition(1).Size(), 4096u);
    EXPECT_EQ(block.Partition(2).Size(), 1808u);
    EXPECT_EQ(block.GetSize(status), 10000u);
    // Offset 5000 lies in the second partition, 5000 - 4096 = 904 bytes in. From there 3192 bytes
    // are left before the partition ends.
    EXPECT_EQ(block.GetPhysicalAddress(5000, status), block.Partition(1).GetPhysicalAddress(904, status));
    EXPECT_EQ(block.GetContiguousLength(5000, status), 4096u - 904u);
    block.free(status);
    EXPECT_EQ(status, 0);

    // The size needs three partitions, which cannot be promised to be contiguous, so the request
    // fails and leaves none allocated.
    block.allocate(10000, status, kMemAllocNonPaged | kMemAllocContiguous, 8);
    EXPECT_EQ(status, kKslStatusNotContiguous);
    EXPECT_EQ(block.PartitionCount(), 0u);
}

TEST_F(PhysicalMemory, ACallersBufferIsLockedWholeOrNotAtAll)
{
    tMemBlockReferenceExPartitioned::PartitionSize = 4096;
    std::vector<unsigned char> buffer(3 * 4096);
    tMemBlockReferenceExPartitioned block;
    int32_t status = 0;
    block.assignExternalPointer(static_cast<uint32_t>(buffer.size()), buffer.data(), kMemAccessDefault,
                                kMemAddressOriginUser, false, status, nullptr);
    ASSERT_EQ(status, 0);
    block.lockBlock(status);
    ASSERT_EQ(status, 0);
    // Offset 8192 is the start of the third partition, so an address here shows that the lock
    // reached the last one.
    EXPECT_NE(block.GetPhysicalAddress(8192, status), 0u);
    EXPECT_EQ(block.GetAddress(status), buffer.data());
    // Unlocked first, while the block still refers to the buffer.
    block.unlockBlock(status);
    block.unassignExternalPointer(status);
    EXPECT_EQ(status, 0);

    // A null buffer cannot be locked: the first partition fails and nothing stays locked.
    tMemBlockReferenceExPartitioned empty;
    empty.assignExternalPointer(4096, nullptr, kMemAccessDefault, kMemAddressOriginUser, false, status, nullptr);
    // The assignment may already refuse the null pointer, and then there is nothing to lock.
    if (status == 0) {
        empty.lockBlock(status);
        EXPECT_LT(status, 0);
        EXPECT_FALSE(empty.Partition(0).IsLocked());
        // A status of its own, because the other one holds the error of the failed lock.
        int32_t cleanup = 0;
        empty.unassignExternalPointer(cleanup);
    }
}

} // namespace
