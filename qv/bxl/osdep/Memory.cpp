#include "qv/bxl/osdep/Memory.h"

#include <cstdlib>
#include <new>

namespace qv::bxl::osdep {

void* Allocate(size_t size)
{
    void* block = std::malloc(size);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void* Reallocate(void* block, size_t size)
{
    void* resized = std::realloc(block, size);
    if (!resized && size != 0)
        throw std::bad_alloc();
    return resized;
}

void Free(void* block) noexcept
{
    std::free(block);
}

uint32_t GetFreeMemory()
{
    return kNoFreeMemoryFigure;
}

} // namespace qv::bxl::osdep
