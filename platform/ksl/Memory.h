// The platform allocator, and the switch by which a test makes it fail.
#pragma once

#include <cstddef>
#include <cstdint>

/// Kinds of memory. On this host every kind is ordinary heap memory that never moves, so the flags only select how
/// a memory block is laid out and reached by the bus (see MemBlock.h).
using tMemAllocationFlags = uint32_t;
inline constexpr tMemAllocationFlags kMemAllocPaged = 0x0;
/// Memory that stays resident: the kind the driver asks for everywhere.
inline constexpr tMemAllocationFlags kMemAllocNonPaged = 0x4;
/// One piece with one contiguous bus address.
inline constexpr tMemAllocationFlags kMemAllocContiguous = 0x8;
/// Memory a device may read and write while the processor uses it; all host memory is coherent, so it changes nothing.
inline constexpr tMemAllocationFlags kMemAllocCacheCoherent = 0x20;

/// Returns `size` bytes aligned for any type, or null when memory is short.
void* _memNew(size_t size, tMemAllocationFlags flags);
/// Gives back a block of _memNew; null is ignored.
void _memDelete(void* block);

namespace ksl {

/// From now on every platform allocation (_memNew and memory blocks) fails once `successes` more have succeeded.
void FailAllocationsAfter(uint64_t successes);
/// Allocations succeed again as long as memory lasts.
void StopFailingAllocations();

/// Counts an allocation; false when the test switch says that it fails.
bool AllocationAllowed();

/// For a test: every platform allocation fails while this object lives, after `successes` have succeeded.
class AllocationFailure
{
public:
    explicit AllocationFailure(uint64_t successes = 0) { FailAllocationsAfter(successes); }
    ~AllocationFailure() { StopFailingAllocations(); }
    AllocationFailure(const AllocationFailure&) = delete;
    AllocationFailure& operator=(const AllocationFailure&) = delete;
};

} // namespace ksl
