/*
 * Keeps memory blocks in one process-wide table, by handle, beside a map of the bus address ranges
 * they hold. A reference carries only a handle, so a call on an existing block takes the table's
 * lock, looks the block up and reports a handle that names none. Calls that change the table or a
 * block's record take the lock exclusively; getters and bus copies share it. Allocated blocks hold
 * a range from allocate to free, assigned ones from the first lockBlock until the last unlockBlock
 * or the unassignment, and ReadBusMemory and WriteBusMemory reach memory through those ranges
 * alone.
 */
#include "platform/ksl/MemBlock.h"

#include "platform/ksl/BusDevice.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace {

constexpr uint64_t kBusPage = 0x1000;
// Bus addresses below this are never handed out, so that 0 and small values name nothing.
constexpr uint64_t kFirstBusAddress = 0x0010'0000;
// One past the last 32-bit address: a range may end exactly here, and every address inside it
// still fits a uint32_t.
constexpr uint64_t kBusAddressEnd = 0x1'0000'0000;

struct Block
{
    void* pointer = nullptr;
    // The size asked for, not the rounded size of the heap memory; offsets and bus copies are
    // checked against it.
    uint32_t size = 0;
    bool allocated = false; // the platform's memory, freed with the block
    tMemAccessFlags accessFlags = kMemAccessDefault;
    uint32_t locks = 0;
    uint32_t userMappings = 0;
    uint32_t busAddress = 0; // 0 while the block has no bus address range
};

// The blocks by handle and the bus address ranges in use. A DMA copy holds the lock shared for its whole length,
// so that a range is never revoked under it.
class BlockTable
{
public:
    std::shared_mutex lock;
    std::unordered_map<uint32_t, Block> blocks;
    struct Range
    {
        uint32_t handle;
        uint64_t length; // a whole number of pages
    };
    // The ranges in use by their start; ranges keep one free page between them, so that an overrun reaches nothing.
    std::map<uint64_t, Range> ranges;

    // Counts upwards and, after wrapping past 2^32 - 1, skips 0 and handles still in use. A freed
    // handle is therefore not reused at once, and stale copies of a reference keep failing until
    // the counter comes round. Needs the exclusive lock.
    uint32_t NewHandle()
    {
        do
            ++m_lastHandle;
        while (m_lastHandle == 0 || blocks.contains(m_lastHandle));
        return m_lastHandle;
    }

    // The pointer is good only while the caller holds the lock, as another thread may erase the
    // block afterwards.
    Block* Find(uint32_t handle)
    {
        const auto found = blocks.find(handle);
        return found == blocks.end() ? nullptr : &found->second;
    }

    // Gives the block a bus address range that keeps the block's offset within its page, so that alignments seen by
    // the device are those of the memory.
    bool MapToBus(uint32_t handle, Block& block)
    {
        const uint64_t pageOffset = reinterpret_cast<uintptr_t>(block.pointer) % kBusPage;
        const uint64_t length = BusLength(reinterpret_cast<uintptr_t>(block.pointer), block.size);
        // First fit: the walk goes up the ranges in order and stops at the first gap that takes
        // the length plus a free page. With one range of 0x1000 bytes at 0x100000, the next block
        // starts at 0x102000.
        uint64_t start = kFirstBusAddress;
        for (const auto& [rangeStart, range] : ranges) {
            if (start + length + kBusPage <= rangeStart)
                break;
            start = rangeStart + range.length + kBusPage;
        }
        if (start + length > kBusAddressEnd)
            return false;
        ranges.emplace(start, Range{handle, length});
        // The range is keyed by its page-aligned start, while the block's address adds the offset:
        // memory ending in 0x340, given the range at 0x102000, is seen at 0x102340.
        block.busAddress = static_cast<uint32_t>(start + pageOffset);
        return true;
    }

    void UnmapFromBus(Block& block)
    {
        if (block.busAddress == 0)
            return;
        // Rounding down to the page recovers the key MapToBus used, 0x102340 giving 0x102000,
        // because the offset added there is less than a page.
        ranges.erase(block.busAddress / kBusPage * kBusPage);
        block.busAddress = 0;
    }

    // The memory behind [busAddress, busAddress + size) when it lies wholly inside one block with a bus address.
    uint8_t* Translate(uint32_t busAddress, size_t size)
    {
        // The first range starting above the address; the one before it is the only one that can
        // contain the address.
        auto after = ranges.upper_bound(busAddress);
        if (after == ranges.begin())
            return nullptr;
        // at() relies on each range having a live block, so a block's range must be erased before
        // the block is.
        const Block& block = blocks.at(std::prev(after)->second.handle);
        const uint64_t start = block.busAddress;
        // The test is against the block's own bytes, not its pages: the rest of the first and last
        // page is refused too.
        if (busAddress < start || busAddress - start + uint64_t{size} > block.size)
            return nullptr;
        return static_cast<uint8_t*>(block.pointer) + (busAddress - start);
    }

    // The whole pages of bus address space that `size` bytes at `address` take.
    static uint64_t BusLength(uintptr_t address, uint64_t size)
    {
        // 0x200 bytes at page offset 0xF00 end at 0x1100 and so take two pages, 0x2000. An empty
        // block counts as one byte, so that it still gets a page.
        return RoundUp(address % kBusPage + std::max<uint64_t>(size, 1));
    }

private:
    static uint64_t RoundUp(uint64_t value) { return (value + kBusPage - 1) / kBusPage * kBusPage; }

    uint32_t m_lastHandle = 0;
};

BlockTable& Table()
{
    // Never destroyed: blocks may be freed by static destructors of modules that outlive this library's own.
    static auto* table = new BlockTable;
    return *table;
}

// Finds the block of a reference, reporting an empty or stale one.
Block* FindOrReport(BlockTable& table, uint32_t handle, tStatus* status)
{
    Block* block = handle == 0 ? nullptr : table.Find(handle);
    if (block == nullptr)
        ksl::SetError(status, kKslStatusInvalidHandle);
    return block;
}

} // namespace

void tMemBlockReferenceBase::allocate(uint32_t size, tStatus* status, tMemAllocationFlags /*flags*/, uint32_t alignment)
{
    if (ksl::Failed(status))
        return;
    if (m_handle != 0)
        return ksl::SetError(status, kKslStatusBadState);
    if (alignment == 0)
        alignment = 8;
    if ((alignment & (alignment - 1)) != 0)
        return ksl::SetError(status, kKslStatusBadParameter);
    // Asked after the argument checks, so that a rejected call does not use up one of the
    // allocations a test still allows.
    if (!ksl::AllocationAllowed())
        return ksl::SetError(status, kKslStatusOutOfMemory);

    const size_t align = std::max<size_t>(alignment, alignof(std::max_align_t));
    // aligned_alloc wants a multiple of the alignment: 100 bytes aligned to 64 become 128. A size
    // of 0 still yields memory of its own.
    const size_t rounded = (std::max<size_t>(size, 1) + align - 1) / align * align;
    void* memory = std::aligned_alloc(align, rounded);
    if (memory == nullptr)
        return ksl::SetError(status, kKslStatusOutOfMemory);
    std::memset(memory, 0, rounded);

    BlockTable& table = Table();
    const std::unique_lock guard(table.lock);
    const uint32_t handle = table.NewHandle();
    Block& block = table.blocks[handle];
    block = Block{.pointer = memory, .size = size, .allocated = true};
    // Without a bus range the allocation is undone completely, and the reference stays empty
    // because m_handle is set last.
    if (!table.MapToBus(handle, block)) {
        table.blocks.erase(handle);
        std::free(memory);
        return ksl::SetError(status, kKslStatusNoResources);
    }
    m_handle = handle;
}

void tMemBlockReferenceBase::free(tStatus* status)
{
    BlockTable& table = Table();
    void* memory = nullptr;
    {
        // Taking the lock exclusively waits for bus copies in progress; once the range and block
        // are gone, no new copy can find the memory, and it can be freed outside the lock.
        const std::unique_lock guard(table.lock);
        Block* block = FindOrReport(table, m_handle, status);
        if (block == nullptr)
            return;
        if (!block->allocated)
            return ksl::SetError(status, kKslStatusBadState);
        memory = block->pointer;
        table.UnmapFromBus(*block);
        table.blocks.erase(m_handle);
    }
    std::free(memory);
    m_handle = 0;
}

void tMemBlockReferenceBase::assignExternalPointer(uint32_t size, void* pointer, tMemAccessFlags accessFlags,
                                                   tMemAddressOrigin /*origin*/, tStatus* status,
                                                   void* /*secondPointer*/)
{
    if (ksl::Failed(status))
        return;
    if (m_handle != 0)
        return ksl::SetError(status, kKslStatusBadState);
    BlockTable& table = Table();
    const std::unique_lock guard(table.lock);
    const uint32_t handle = table.NewHandle();
    // No bus address yet, and a null pointer is accepted here; lockBlock is where it is refused.
    table.blocks[handle] = Block{.pointer = pointer, .size = size, .accessFlags = accessFlags};
    m_handle = handle;
}

void tMemBlockReferenceBase::unassignExternalPointer(tStatus* status)
{
    BlockTable& table = Table();
    const std::unique_lock guard(table.lock);
    Block* block = FindOrReport(table, m_handle, status);
    if (block == nullptr)
        return;
    if (block->allocated)
        return ksl::SetError(status, kKslStatusBadState);
    // Revokes the range whatever the lock count, and does nothing when the buffer was not locked.
    table.UnmapFromBus(*block);
    table.blocks.erase(m_handle);
    m_handle = 0;
}

void tMemBlockReferenceBase::lockBlock(tStatus* status)
{
    if (ksl::Failed(status))
        return;
    BlockTable& table = Table();
    const std::unique_lock guard(table.lock);
    Block* block = FindOrReport(table, m_handle, status);
    if (block == nullptr)
        return;
    if (block->pointer == nullptr)
        return ksl::SetError(status, kKslStatusInvalidHandle);
    // An allocated block has its address already and is only counted. When no gap is left, the
    // count stays as it was.
    if (block->busAddress == 0 && !table.MapToBus(m_handle, *block))
        return ksl::SetError(status, kKslStatusNoResources);
    ++block->locks;
}

void tMemBlockReferenceBase::unlockBlock(tStatus* status)
{
    BlockTable& table = Table();
    const std::unique_lock guard(table.lock);
    Block* block = FindOrReport(table, m_handle, status);
    if (block == nullptr || block->locks == 0)
        return;
    if (--block->locks == 0 && !block->allocated)
        table.UnmapFromBus(*block);
}

uint32_t tMemBlockReferenceBase::getPhysicalAddress(uint32_t offset, tStatus* status) const
{
    if (ksl::Failed(status))
        return 0;
    BlockTable& table = Table();
    const std::shared_lock guard(table.lock);
    const Block* block = FindOrReport(table, m_handle, status);
    if (block == nullptr)
        return 0;
    if (block->busAddress == 0) {
        ksl::SetError(status, kKslStatusBadState);
        return 0;
    }
    // The last valid offset is size - 1, 99 for 100 bytes; an empty block accepts offset 0 alone.
    if (offset >= std::max<uint32_t>(block->size, 1)) {
        ksl::SetError(status, kKslStatusOutOfRange);
        return 0;
    }
    return block->busAddress + offset;
}

void* tMemBlockReferenceBase::getPointer(tStatus* status) const
{
    if (ksl::Failed(status))
        return nullptr;
    BlockTable& table = Table();
    const std::shared_lock guard(table.lock);
    const Block* block = FindOrReport(table, m_handle, status);
    return block == nullptr ? nullptr : block->pointer;
}

void* tMemBlockReferenceBase::getPageLockedPointer(tStatus* status) const
{
    if (ksl::Failed(status))
        return nullptr;
    BlockTable& table = Table();
    const std::shared_lock guard(table.lock);
    const Block* block = FindOrReport(table, m_handle, status);
    if (block == nullptr)
        return nullptr;
    // The bus address, not the lock count, decides: an allocated block passes without any
    // lockBlock.
    if (block->busAddress == 0) {
        ksl::SetError(status, kKslStatusBadState);
        return nullptr;
    }
    return block->pointer;
}

uint32_t tMemBlockReferenceBase::getBlockSize(tStatus* status) const
{
    if (ksl::Failed(status))
        return 0;
    BlockTable& table = Table();
    const std::shared_lock guard(table.lock);
    const Block* block = FindOrReport(table, m_handle, status);
    return block == nullptr ? 0 : block->size;
}

void* tMemBlockReferenceBase::mapMemoryToUserMode(uint32_t size, tMemMapFlags /*flags*/, tStatus* status)
{
    if (ksl::Failed(status))
        return nullptr;
    BlockTable& table = Table();
    const std::unique_lock guard(table.lock);
    Block* block = FindOrReport(table, m_handle, status);
    if (block == nullptr)
        return nullptr;
    // The size is only checked; a smaller mapping still starts at the block's first byte.
    if (size > block->size) {
        ksl::SetError(status, kKslStatusOutOfRange);
        return nullptr;
    }
    ++block->userMappings;
    return block->pointer;
}

void tMemBlockReferenceBase::unmapMemoryFromUserMode(void* userAddress, tStatus* status)
{
    BlockTable& table = Table();
    const std::unique_lock guard(table.lock);
    Block* block = FindOrReport(table, m_handle, status);
    if (block == nullptr)
        return;
    // Only the exact address that mapMemoryToUserMode returned undoes a mapping.
    if (block->userMappings == 0 || userAddress != block->pointer)
        return ksl::SetError(status, kKslStatusBadState);
    --block->userMappings;
}

namespace ksl {

bool BusCanReach(uintptr_t address, uint64_t size)
{
    // Judged as if no range were in use, so a later lock can still fail for want of a gap. From a
    // page boundary the most is 0xFFF00000 bytes; one byte of page offset makes that size too
    // long.
    return kFirstBusAddress + BlockTable::BusLength(address, size) <= kBusAddressEnd;
}

size_t LiveBlocks()
{
    BlockTable& table = Table();
    const std::shared_lock guard(table.lock);
    return table.blocks.size();
}

bool ReadBusMemory(uint32_t busAddress, void* destination, size_t size)
{
    BlockTable& table = Table();
    const std::shared_lock guard(table.lock);
    const uint8_t* memory = table.Translate(busAddress, size);
    if (memory == nullptr)
        return false;
    // Copied with the shared lock still held, since the pointer from Translate may dangle once it
    // is released.
    std::memcpy(destination, memory, size);
    return true;
}

bool WriteBusMemory(uint32_t busAddress, const void* source, size_t size)
{
    BlockTable& table = Table();
    const std::shared_lock guard(table.lock);
    uint8_t* memory = table.Translate(busAddress, size);
    if (memory == nullptr)
        return false;
    std::memcpy(memory, source, size);
    return true;
}

} // namespace ksl
