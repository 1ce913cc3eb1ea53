/*
 * Splits one logical memory block into parts of at most PartitionSize bytes, each with its own
 * platform block, and maps offsets back onto them. Allocation and external assignment build the
 * list through ForEachPart(); locking and release walk it, and the address queries divide the
 * offset by PartitionSize to find the entry. When the list cannot grow, m_failed is set and
 * CheckUsable() refuses further work, while unlocking and release still run.
 */
#include "vexa/source/Kernel/PhysMemBlockReference.h"

#include "vexa/VexaStatus.h"
#include "vexa/source/Kernel/StatusRules.h"

#include <algorithm>
#include <limits>
#include <new>

// At this value one part holds any 32-bit size. It must not be 0, which would divide by zero and
// keep ForEachPart() from advancing, nor change while entries exist, since lookups assume they
// were cut at the current size.
uint32_t tMemBlockReferenceExPartitioned::PartitionSize = 0xFFFFFFFFu;

namespace {

/// The platform allocates no block smaller than this.
constexpr uint32_t kMinimumPlatformBlock = 8;

} // namespace

void tMemBlockReferenceEx::lockBlock(int32_t& status, bool lockPages)
{
    // Remembered for unlockBlock() and the address queries: without page locking the platform is
    // not called, and the entry counts as locked if the status holds no error.
    m_pageLock = lockPages;
    if (m_pageLock)
        m_block.lockBlock(&status);
    m_locked = !vexa::Failed(status);
}

void tMemBlockReferenceEx::unlockBlock(int32_t& status)
{
    m_locked = false;
    if (m_pageLock)
        m_block.unlockBlock(&status);
    // Reset only after the test above, which needs the value that lockBlock() stored.
    m_pageLock = true;
}

uint32_t tMemBlockReferenceEx::GetPhysicalAddress(uint32_t offset, int32_t& status) const
{
    // The 0 comes without an error, so a caller cannot tell from the status that the pages were
    // not locked.
    if (!m_pageLock)
        return 0;
    return m_block.getPhysicalAddress(offset, &status);
}

void* tMemBlockReferenceEx::GetKernelAddress(int32_t& status) const
{
    if (!m_pageLock)
        return nullptr;
    return m_block.getPageLockedPointer(&status);
}

tMemBlockReferenceExPartitioned::tMemBlockReferenceExPartitioned(const tMemBlockReferenceExPartitioned& other)
{
    *this = other;
}

tMemBlockReferenceExPartitioned&
tMemBlockReferenceExPartitioned::operator=(const tMemBlockReferenceExPartitioned& other)
{
    // Without this test, self-assignment would clear the very list it is about to copy.
    if (this == &other)
        return *this;
    // The target's own entries are dropped without being freed.
    m_entries.clear();
    m_failed = other.m_failed;
    // An assignment has no status to report through: if memory runs out, the copy stays partial
    // and Append() has set m_failed, so later calls fail in CheckUsable().
    for (const tMemBlockReferenceEx& entry : other.m_entries)
        if (!Append(entry))
            break;
    return *this;
}

bool tMemBlockReferenceExPartitioned::Append(const tMemBlockReferenceEx& entry)
{
    try {
        m_entries.push_back(entry);
        return true;
    } catch (const std::bad_alloc&) {
        m_failed = true;
        return false;
    }
}

bool tMemBlockReferenceExPartitioned::CheckUsable(int32_t& status) const
{
    if (!m_failed)
        return true;
    vexa::SetError(status, kErrOutOfMemory);
    return false;
}

template <typename Step>
void tMemBlockReferenceExPartitioned::ForEachPart(uint32_t size, int32_t& status, Step step)
{
    // With PartitionSize 0x1000, a size of 0x2800 gives parts of 0x1000, 0x1000 and 0x800 at
    // offsets 0, 0x1000 and 0x2000. Size 0 makes no entry and succeeds.
    uint32_t offset = 0;
    while (offset < size && !vexa::Failed(status)) {
        const uint32_t part = std::min(PartitionSize, size - offset);
        tMemBlockReferenceEx entry(part);
        step(entry, offset, status);
        // An entry whose step failed never enters the list, so the callers' cleanup touches only
        // parts that succeeded.
        if (vexa::Failed(status))
            break;
        if (!Append(entry)) {
            status = kErrOutOfMemory;
            int32_t cleanup = 0;
            entry.Block().free(&cleanup);
            break;
        }
        offset += part;
    }
}

void tMemBlockReferenceExPartitioned::allocate(uint32_t size, int32_t& status, tMemAllocationFlags flags,
                                               uint32_t alignment)
{
    if (vexa::Failed(status) || !CheckUsable(status))
        return;
    // Parts are allocated separately, so nothing would make them adjacent.
    if ((flags & kMemAllocContiguous) != 0 && size > PartitionSize) {
        status = kKslStatusNotContiguous;
        return;
    }
    int32_t outcome = 0;
    ForEachPart(size, outcome, [&](tMemBlockReferenceEx& entry, uint32_t, int32_t& partStatus) {
        // Only the platform request is rounded up: a 3-byte part asks for 8 bytes, while its entry
        // still says 3.
        entry.Block().allocate(std::max(entry.Size(), kMinimumPlatformBlock), &partStatus, flags, alignment);
    });
    if (vexa::Failed(outcome)) {
        // A separate status keeps the cleanup from overwriting the error that is reported.
        int32_t cleanup = 0;
        free(cleanup);
    }
    status = outcome;
}

void tMemBlockReferenceExPartitioned::assignExternalPointer(uint32_t size, void* pointer, tMemAccessFlags accessFlags,
                                                            tMemAddressOrigin origin, bool direct, int32_t& status,
                                                            void* secondPointer)
{
    if (vexa::Failed(status) || !CheckUsable(status))
        return;
    auto* bytes = static_cast<unsigned char*>(pointer);
    auto* secondBytes = static_cast<unsigned char*>(secondPointer);
    int32_t outcome = 0;
    ForEachPart(size, outcome, [&](tMemBlockReferenceEx& entry, uint32_t offset, int32_t& partStatus) {
        entry = tMemBlockReferenceEx(entry.Size(), direct);
        // A null second pointer stays null for every part; adding the offset would turn it into a
        // false address from the second part on.
        entry.Block().assignExternalPointer(entry.Size(), bytes + offset, accessFlags, origin, &partStatus,
                                            secondBytes != nullptr ? secondBytes + offset : nullptr);
    });
    if (vexa::Failed(outcome)) {
        int32_t cleanup = 0;
        unassignExternalPointer(cleanup);
    }
    status = outcome;
}

void tMemBlockReferenceExPartitioned::lockBlock(int32_t& status, bool lockPages)
{
    if (vexa::Failed(status) || !CheckUsable(status))
        return;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        m_entries[i].lockBlock(status, lockPages);
        if (vexa::Failed(status)) {
            // All or nothing: if entry 2 fails, entries 0 and 1 are unlocked again, and the caller
            // gets the first error.
            for (size_t j = 0; j < i; ++j) {
                int32_t cleanup = 0;
                m_entries[j].unlockBlock(cleanup);
            }
            return;
        }
    }
}

void tMemBlockReferenceExPartitioned::unlockBlock(int32_t& status)
{
    for (tMemBlockReferenceEx& entry : m_entries)
        entry.unlockBlock(status);
}

void tMemBlockReferenceExPartitioned::unassignExternalPointer(int32_t& status)
{
    for (tMemBlockReferenceEx& entry : m_entries) {
        entry.Block().unassignExternalPointer(&status);
        entry.ClearSize();
        entry.ClearDirect();
    }
    m_entries.clear();
}

void tMemBlockReferenceExPartitioned::free(int32_t& status)
{
    for (tMemBlockReferenceEx& entry : m_entries) {
        entry.Block().free(&status);
        entry.ClearSize();
    }
    // With the list empty, a second call does nothing.
    m_entries.clear();
}

uint32_t tMemBlockReferenceExPartitioned::GetPhysicalAddress(uint32_t offset, int32_t& status) const
{
    if (!CheckUsable(status))
        return 0;
    // With PartitionSize 0x1000, offset 0x1804 is byte 0x804 of entry 1. Only the index is checked
    // here, not the offset against the entry's size.
    const uint32_t index = offset / PartitionSize;
    if (index >= m_entries.size()) {
        vexa::SetError(status, kKslStatusOutOfRange);
        return 0;
    }
    return m_entries[index].GetPhysicalAddress(offset % PartitionSize, status);
}

void* tMemBlockReferenceExPartitioned::GetAddress(int32_t& status) const
{
    if (!CheckUsable(status) || m_entries.empty())
        return nullptr;
    // This address holds for the first part only; later parts need not follow it in memory.
    return m_entries.front().GetKernelAddress(status);
}

uint32_t tMemBlockReferenceExPartitioned::GetSize(int32_t& status) const
{
    if (!CheckUsable(status))
        return 0;
    // Summed in 64 bits and capped, so that a large total cannot wrap round to a small one.
    uint64_t total = 0;
    for (const tMemBlockReferenceEx& entry : m_entries)
        total += entry.Size();
    return static_cast<uint32_t>(std::min<uint64_t>(total, std::numeric_limits<uint32_t>::max()));
}

uint32_t tMemBlockReferenceExPartitioned::GetContiguousLength(uint32_t offset, int32_t& status) const
{
    if (!CheckUsable(status))
        return 0;
    const uint32_t index = offset / PartitionSize;
    // Past the end the length is 0 with no error, unlike GetPhysicalAddress(), which reports out
    // of range.
    if (index >= m_entries.size())
        return 0;
    const uint32_t inPartition = offset % PartitionSize;
    const tMemBlockReferenceEx& entry = m_entries[index];
    if (inPartition >= entry.Size())
        return 0;
    // The run ends with its part, even if the next one happens to follow it physically.
    uint32_t length = entry.Size() - inPartition;
    const uint32_t address = entry.GetPhysicalAddress(inPartition, status);
    // Keeps address plus length within 32 bits: at 0xFFFFF800, a remaining 0xE00 is cut to 0x7FF.
    return std::min(length, 0xFFFFFFFFu - address);
}
