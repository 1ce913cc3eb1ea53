// The library's heap: blocks from the C heap, exhaustion reported by throwing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::bxl::osdep {

/// Raises `std::bad_alloc` when no block is given, also for a size of 0.
void* Allocate(size_t size);
/// Raises `std::bad_alloc` when no block is given for a size that is not 0.
void* Reallocate(void* block, size_t size);
/// Nothing for a null block.
void Free(void* block) noexcept;

/// The free memory in bytes. This system has no figure to give and answers `kNoFreeMemoryFigure`.
uint32_t GetFreeMemory();
inline constexpr uint32_t kNoFreeMemoryFigure = 0xFFFFFFFFu;

} // namespace qv::bxl::osdep
