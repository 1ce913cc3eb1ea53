#include "platform/ksl/MemBlock.h"
#include "platform/ksl/BusDevice.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// A buffer of the caller's above 4 GiB, where no 32-bit address can name it. A 64-bit process maps near the top of
// its space, and a fixed address could fall into memory that a sanitizer keeps for itself.
class HighBuffer
{
public:
    static constexpr size_t kSize = 0x3000;

    HighBuffer()
    {
        void* mapped = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        m_bytes = mapped == MAP_FAILED ? nullptr : static_cast<uint8_t*>(mapped);
    }
    ~HighBuffer()
    {
        if (m_bytes != nullptr)
            munmap(m_bytes, kSize);
    }
    uint8_t* Bytes() const { return m_bytes; }

private:
    uint8_t* m_bytes = nullptr;
};

} // namespace

TEST(MemBlock, ABufferAbove4GiBGetsABusAddressWhileLockedAndUnlockingRevokesIt)
{
    if (sizeof(void*) < 8)
        GTEST_SKIP() << "a 32-bit process has no memory above 4 GiB";
    HighBuffer buffer;
    ASSERT_NE(buffer.Bytes(), nullptr);
    ASSERT_GT(reinterpret_cast<uintptr_t>(buffer.Bytes()), uintptr_t{0xFFFFFFFF});
    uint8_t* start = buffer.Bytes() + 0x10;
    std::memcpy(start, "frame", 5);

    tStatus status = 0;
    tMemBlockReferenceBase block;
    block.assignExternalPointer(0x2000, start, kMemAccessDefault, kMemAddressOriginUser, &status);
    EXPECT_EQ(block.getPhysicalAddress(0, &status), 0u);
    EXPECT_EQ(status, kKslStatusBadState) << "no bus address before the lock";

    status = 0;
    block.lockBlock(&status);
    ASSERT_EQ(status, 0);
    const uint32_t bus = block.getPhysicalAddress(0, &status);
    ASSERT_NE(bus, 0u);
    EXPECT_EQ(bus % 0x1000, 0x10u) << "the offset in the page is kept";
    EXPECT_EQ(block.getPhysicalAddress(0x1FFF, &status), bus + 0x1FFF) << "one contiguous range";
    EXPECT_EQ(block.getPageLockedPointer(&status), start);

    char seen[6] = {};
    EXPECT_TRUE(ksl::ReadBusMemory(bus, seen, 5));
    EXPECT_STREQ(seen, "frame");
    EXPECT_TRUE(ksl::WriteBusMemory(bus + 0x1FFE, "ok", 2));
    EXPECT_EQ(std::memcmp(start + 0x1FFE, "ok", 2), 0);
    EXPECT_FALSE(ksl::WriteBusMemory(bus + 0x1FFF, "no", 2)) << "a range that leaves the block";
    EXPECT_EQ(start[0x2000], 0) << "and nothing of it was written";
    EXPECT_FALSE(ksl::ReadBusMemory(bus - 1, seen, 2));

    block.lockBlock(&status);
    block.unlockBlock(&status);
    EXPECT_TRUE(ksl::ReadBusMemory(bus, seen, 1)) << "locks are counted";
    block.unlockBlock(&status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(ksl::ReadBusMemory(bus, seen, 1));
    EXPECT_FALSE(ksl::WriteBusMemory(bus, "x", 1));
    EXPECT_EQ(start[0], 'f');
    EXPECT_EQ(block.getPageLockedPointer(&status), nullptr);

    status = 0;
    block.unassignExternalPointer(&status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(block.isEmpty());
}

TEST(MemBlock, ANullBufferCannotBeLocked)
{
    tStatus status = 0;
    tMemBlockReferenceBase block;
    block.assignExternalPointer(64, nullptr, kMemAccessDefault, kMemAddressOriginUser, &status);
    block.lockBlock(&status);
    EXPECT_EQ(status, kKslStatusInvalidHandle);
    tStatus other = 0;
    EXPECT_EQ(block.getPhysicalAddress(0, &other), 0u);
    block.unassignExternalPointer(nullptr);
}

TEST(MemBlock, LockedBlocksHaveRangesOfTheirOwn)
{
    std::vector<uint8_t> first(5000), second(5000);
    tMemBlockReferenceBase a, b;
    tStatus status = 0;
    a.assignExternalPointer(5000, first.data(), kMemAccessDefault, kMemAddressOriginUser, &status);
    b.assignExternalPointer(5000, second.data(), kMemAccessDefault, kMemAddressOriginUser, &status);
    a.lockBlock(&status);
    b.lockBlock(&status);
    ASSERT_EQ(status, 0);
    const uint32_t busA = a.getPhysicalAddress(0, &status), busB = b.getPhysicalAddress(0, &status);
    EXPECT_TRUE(busA + 5000 <= busB || busB + 5000 <= busA);

    a.unlockBlock(&status);
    EXPECT_TRUE(ksl::WriteBusMemory(busB + 4999, "z", 1));
    EXPECT_EQ(second[4999], 'z');
    b.unlockBlock(&status);
    a.unassignExternalPointer(&status);
    b.unassignExternalPointer(&status);
    EXPECT_EQ(status, 0);
}

TEST(MemBlock, ABufferIsReachableWhenTheBusCanMapItsSize)
{
    // The bus hands out 0xFFF00000 bytes; a buffer's offset within its page takes room too. Nothing is copied, so
    // the buffer is never touched.
    struct Case
    {
        uintptr_t address;
        uint32_t size;
        bool reachable;
    };
    const Case cases[] = {
        {0x10000, 0xFFF00000, true},
        {0x10000, 0xFFF00001, false},
        {0x10800, 0xFFEFF800, true},
        {0x10800, 0xFFEFF801, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ksl::BusCanReach(c.address, c.size), c.reachable) << std::hex << c.address << " " << c.size;
        tMemBlockReferenceBase block;
        tStatus status = 0;
        block.assignExternalPointer(c.size, reinterpret_cast<void*>(c.address), kMemAccessDefault,
                                    kMemAddressOriginUser, &status);
        block.lockBlock(&status);
        EXPECT_EQ(status, c.reachable ? 0 : kKslStatusNoResources) << std::hex << c.address << " " << c.size;
        block.unassignExternalPointer(nullptr);
    }
}

TEST(MemBlock, AnAllocatedBlockIsReachableUntilItIsFreed)
{
    tStatus status = 0;
    tMemBlockReferenceBase block;
    block.allocate(10, &status, kMemAllocNonPaged | kMemAllocContiguous, 64);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(block.getBlockSize(&status), 10u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block.getPointer(&status)) % 64, 0u);
    const uint32_t bus = block.getPhysicalAddress(0, &status);
    EXPECT_TRUE(ksl::WriteBusMemory(bus, "0123456789", 10));
    EXPECT_EQ(std::memcmp(block.getPointer(&status), "0123456789", 10), 0);
    void* user = block.mapMemoryToUserMode(10, kMemMapDefault, &status);
    EXPECT_EQ(user, block.getPointer(&status));
    block.unmapMemoryFromUserMode(user, &status);
    EXPECT_EQ(status, 0);

    const tMemBlockReferenceBase copy = block;
    block.free(&status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(ksl::ReadBusMemory(bus, &status, 1));
    copy.getBlockSize(&status);
    EXPECT_EQ(status, kKslStatusInvalidHandle) << "a copy names the freed block";
}

TEST(MemBlock, NoDmaWriteLandsOnceTheUnlockHasReturned)
{
    std::vector<uint8_t> buffer(64);
    tStatus status = 0;
    tMemBlockReferenceBase block;
    block.assignExternalPointer(64, buffer.data(), kMemAccessDefault, kMemAddressOriginUser, &status);
    block.lockBlock(&status);
    const uint32_t bus = block.getPhysicalAddress(0, &status);
    ASSERT_EQ(status, 0);

    std::atomic<bool> landed{false}, unlocked{false}, lateWrite{false};
    std::thread device([&] {
        const uint8_t pattern[64] = {0xAA};
        while (!unlocked) {
            if (ksl::WriteBusMemory(bus, pattern, sizeof(pattern)))
                landed = true;
        }
        lateWrite = ksl::WriteBusMemory(bus, pattern, sizeof(pattern));
    });
    const bool sawWrite = test::Eventually([&] { return landed.load(); });
    block.unlockBlock(&status);
    buffer.assign(64, 0);
    unlocked = true;
    device.join();
    EXPECT_TRUE(sawWrite);
    EXPECT_FALSE(lateWrite);
    EXPECT_EQ(buffer, std::vector<uint8_t>(64, 0));
    block.unassignExternalPointer(&status);
}
