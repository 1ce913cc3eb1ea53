// Memory blocks that a device reaches by DMA: allocated by the platform, or a caller's buffer assigned to a block.
//
// A device sees memory only through 32-bit bus addresses. A block gets one contiguous bus address range while it is
// locked, wherever its memory lies in the 64-bit address space, and loses it when it is unlocked; the bus reaches
// nothing else. An allocated block counts as locked from its allocation to its free, since its memory is the
// platform's own and never moves.
#pragma once

#include "platform/ksl/Memory.h"
#include "platform/ksl/Status.h"

#include <cstddef>
#include <cstdint>

/// How the device may reach an assigned buffer.
using tMemAccessFlags = uint32_t;
inline constexpr tMemAccessFlags kMemAccessDefault = 0x0;
/// The buffer is memory the device reaches at its own address, without the platform's locking.
inline constexpr tMemAccessFlags kMemAccessDirect = 0x2;

/// Which address space an assigned pointer belongs to. There is one address space here, so both name the same memory.
using tMemAddressOrigin = uint32_t;
inline constexpr tMemAddressOrigin kMemAddressOriginUser = 0;
inline constexpr tMemAddressOrigin kMemAddressOriginKernel = 1;

/// Flags of mapping a block into a process.
using tMemMapFlags = uint32_t;
inline constexpr tMemMapFlags kMemMapDefault = 0;

/// One 32-bit word naming a platform memory block; 0 names none. Copies name the same block: whoever frees or
/// unassigns it ends it for every copy, and the calls on the other copies then report kKslStatusInvalidHandle.
class tMemBlockReferenceBase
{
public:
    /// Allocates `size` bytes aligned to `alignment` (a power of two; 0 means 8) and gives them a bus address.
    void allocate(uint32_t size, tStatus* status, tMemAllocationFlags flags = kMemAllocNonPaged,
                  uint32_t alignment = 8);
    /// Frees an allocated block; its bus address reaches nothing afterwards. This reference becomes empty.
    void free(tStatus* status);

    /// Makes this reference name the caller's buffer. `secondPointer`, the buffer's address in the other address
    /// space, is the same memory here and is not needed.
    void assignExternalPointer(uint32_t size, void* pointer, tMemAccessFlags accessFlags, tMemAddressOrigin origin,
                               tStatus* status, void* secondPointer = nullptr);
    /// Ends the assignment (unlocking the buffer when it is still locked). This reference becomes empty.
    void unassignExternalPointer(tStatus* status);

    /// Locks the block: the first lock of an assigned buffer gives it its bus address range. Locks are counted.
    /// A null buffer cannot be locked (kKslStatusInvalidHandle).
    void lockBlock(tStatus* status);
    /// Undoes one lock; the last unlock of an assigned buffer revokes its bus address. Unlocking a block that is not
    /// locked changes nothing.
    void unlockBlock(tStatus* status);

    /// The bus address of byte `offset`; 0 and kKslStatusBadState when the block has none.
    uint32_t getPhysicalAddress(uint32_t offset, tStatus* status) const;
    void* getPointer(tStatus* status) const;
    /// The pointer while the block is locked; null and kKslStatusBadState otherwise.
    void* getPageLockedPointer(tStatus* status) const;
    uint32_t getBlockSize(tStatus* status) const;

    /// The block as the calling process sees it: the same memory, since all processes share one address space.
    /// Mappings are counted and each must be undone.
    void* mapMemoryToUserMode(uint32_t size, tMemMapFlags flags, tStatus* status = nullptr);
    void unmapMemoryFromUserMode(void* userAddress, tStatus* status);

    bool isEmpty() const { return m_handle == 0; }
    uint32_t getHandle() const { return m_handle; }

private:
    uint32_t m_handle = 0;
};

namespace ksl {

/// Whether `size` bytes at `address` can be given a bus address range when they are locked: the device reaches
/// memory only through ranges of the 32-bit bus, wherever the memory lies, so this depends on the size alone (and
/// the address's offset within its page), never on whether the address itself fits in 32 bits.
bool BusCanReach(uintptr_t address, uint64_t size);

/// The blocks that exist now, allocated or assigned: what a test compares before and after a driver has let go of
/// everything it was given or made.
size_t LiveBlocks();

} // namespace ksl

// A driver's kernel call gate copies a reference as its one word.
static_assert(sizeof(tMemBlockReferenceBase) == 4);

/// A memory-block reference to an array of T.
template <typename T>
class tMemBlockReferenceTemplate : public tMemBlockReferenceBase
{
public:
    tMemBlockReferenceTemplate() = default;
    explicit tMemBlockReferenceTemplate(const tMemBlockReferenceBase& block) : tMemBlockReferenceBase(block) {}

    T* getPointer(tStatus* status) const { return static_cast<T*>(tMemBlockReferenceBase::getPointer(status)); }
    /// Whole elements in the block.
    uint32_t getCount(tStatus* status) const { return getBlockSize(status) / sizeof(T); }
};
