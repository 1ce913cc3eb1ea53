// The physical-memory map: every block of memory with a known bus address that a client allocated through the kernel,
// tagged with the process that asked for it, so that the blocks of a process that goes away can be released.
#pragma once

#include "vexa/source/Kernel/Interface/KernelTypes.h"
#include "vexa/source/Kernel/PhysMemBlockReference.h"

#include <cstdint>
#include <mutex>
#include <vector>

class PhysMemMap
{
public:
    /// Who a block belongs to. The kernel's own blocks (the count blocks of its transfer units) outlive any process
    /// and are left alone by ReleaseProcess.
    enum class Owner
    {
        CallingProcess,
        Kernel,
    };

    static PhysMemMap* singleton;

    /// Creates the singleton; kErrOutOfMemory when it cannot be allocated.
    static void Initialize(int32_t& status);
    /// Releases every recorded block and the singleton.
    static void Shutdown();

    /// Allocates max(size, 8) bytes and fills the caller's block; on any failure kErrOutOfMemory and an empty block.
    void Allocate(uint32_t size, bool contiguous, bool flag32, PhysMemBlock& block, int32_t& status,
                  Owner owner = Owner::CallingProcess);
    /// kErrInvalidArgument when no recorded block has the block's bus address.
    void Free(const PhysMemBlock& block, int32_t& status);
    /// Releases and forgets every block that the process holds.
    void ReleaseProcess(uint32_t processId);
    /// Whether any block is recorded for a caller; the kernel's own blocks do not count.
    bool HasCallerBlocks();

    PhysMemMap() = default;
    ~PhysMemMap();
    PhysMemMap(const PhysMemMap&) = delete;
    PhysMemMap& operator=(const PhysMemMap&) = delete;

private:
    struct Record
    {
        uint32_t processId;
        Owner owner;
        void* userAddress;
        tMemBlockReferenceEx block;
    };

    static void Release(Record& record);

    std::mutex m_lock;
    std::vector<Record> m_records;
};
