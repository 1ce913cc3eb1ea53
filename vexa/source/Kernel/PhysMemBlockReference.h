// Memory-block references with a lock state, and their split into partitions of at most PartitionSize bytes: how the
// DMA units describe image buffers. A device reaches a block through the bus addresses that the platform gives it
// while it is locked, also when the block is direct.
#pragma once

#include "platform/ksl/MemBlock.h"

#include <cstdint>
#include <vector>

class tMemBlockReferenceEx
{
public:
    tMemBlockReferenceEx() = default;
    explicit tMemBlockReferenceEx(uint32_t size, bool direct = false) : m_size(size), m_direct(direct) {}

    tMemBlockReferenceBase& Block() { return m_block; }
    const tMemBlockReferenceBase& Block() const { return m_block; }
    uint32_t Size() const { return m_size; }
    void ClearSize() { m_size = 0; }
    bool IsDirect() const { return m_direct; }
    void ClearDirect() { m_direct = false; }
    bool IsLocked() const { return m_locked; }

    /// With lockPages the platform locks the pages and the block gets its bus addresses.
    void lockBlock(int32_t& status, bool lockPages);
    void unlockBlock(int32_t& status);
    /// The bus address of a byte of the block; 0 while its pages are not locked.
    uint32_t GetPhysicalAddress(uint32_t offset, int32_t& status) const;
    /// The processor's pointer to the locked block, or null.
    void* GetKernelAddress(int32_t& status) const;

private:
    tMemBlockReferenceBase m_block;
    uint32_t m_size = 0;
    bool m_direct = false;
    bool m_pageLock = true;
    bool m_locked = false;
};

class tMemBlockReferenceExPartitioned
{
public:
    /// The largest partition; every block is one partition unless this is changed.
    static uint32_t PartitionSize;

    tMemBlockReferenceExPartitioned() = default;
    /// Copies name the same platform blocks as their source.
    tMemBlockReferenceExPartitioned(const tMemBlockReferenceExPartitioned& other);
    tMemBlockReferenceExPartitioned& operator=(const tMemBlockReferenceExPartitioned& other);

    /// Allocates size bytes in partitions; flag kMemAllocContiguous asks for one piece, which a size above
    /// PartitionSize cannot give (kKslStatusNotContiguous). A failure frees what was allocated.
    void allocate(uint32_t size, int32_t& status, tMemAllocationFlags flags, uint32_t alignment);
    /// Splits the caller's buffer into partitions and assigns each; a failure unassigns what was assigned.
    void assignExternalPointer(uint32_t size, void* pointer, tMemAccessFlags accessFlags, tMemAddressOrigin origin,
                               bool direct, int32_t& status, void* secondPointer);
    /// Locks the partitions in order; at the first failure the ones already locked are unlocked again.
    void lockBlock(int32_t& status, bool lockPages = true);
    void unlockBlock(int32_t& status);
    void unassignExternalPointer(int32_t& status);
    void free(int32_t& status);

    uint32_t GetPhysicalAddress(uint32_t offset, int32_t& status) const;
    void* GetAddress(int32_t& status) const;
    uint32_t GetSize(int32_t& status) const;
    /// The bytes from the offset that stay in its partition, in the block and below bus address 0xFFFFFFFF.
    uint32_t GetContiguousLength(uint32_t offset, int32_t& status) const;

    uint32_t PartitionCount() const { return static_cast<uint32_t>(m_entries.size()); }
    const tMemBlockReferenceEx& Partition(uint32_t index) const { return m_entries[index]; }

private:
    /// False, with the failed flag set, when the array cannot grow.
    bool Append(const tMemBlockReferenceEx& entry);
    bool CheckUsable(int32_t& status) const;
    template <typename Step>
    void ForEachPart(uint32_t size, int32_t& status, Step step);

    std::vector<tMemBlockReferenceEx> m_entries;
    bool m_failed = false;
};
