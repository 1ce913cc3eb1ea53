// Kernel-side objects come from the platform allocator, so that they fail as the platform's memory does.
#pragma once

#include "platform/ksl/Memory.h"

#include <new>
#include <utility>

namespace Kernel {

/// A new object in platform memory, or null when there is none.
template <typename T, typename... Args>
T* New(Args&&... args)
{
    void* memory = _memNew(sizeof(T), kMemAllocNonPaged);
    if (memory == nullptr)
        return nullptr;
    return new (memory) T(std::forward<Args>(args)...);
}

template <typename T>
void Delete(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    _memDelete(object);
}

} // namespace Kernel
