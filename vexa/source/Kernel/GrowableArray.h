// The kernel side's growable array. Its storage comes from the platform allocator, so it runs short when the
// platform's memory does; it starts with room for one element and doubles when full. Once it could not grow it stays
// failed and refuses every later append, so that its owner learns of the loss at the next use.
#pragma once

#include "platform/ksl/Memory.h"

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace Kernel {

/// A standard allocator over _memNew: it throws std::bad_alloc, which GrowableArray turns into its failed flag.
template <typename T>
class PlatformAllocator
{
public:
    using value_type = T;

    PlatformAllocator() = default;
    template <typename U>
    PlatformAllocator(const PlatformAllocator<U>&)
    {}

    T* allocate(std::size_t count)
    {
        if (count > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        void* block = _memNew(count * sizeof(T), kMemAllocNonPaged);
        if (block == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t) { _memDelete(block); }

    template <typename U>
    bool operator==(const PlatformAllocator<U>&) const
    {
        return true;
    }
};

template <typename T>
class GrowableArray
{
    using Storage = std::vector<T, PlatformAllocator<T>>;

public:
    using iterator = typename Storage::iterator;
    using const_iterator = typename Storage::const_iterator;

    /// Room for one element; without it the array is failed from the start.
    GrowableArray() { Grow(); }
    GrowableArray(const GrowableArray&) = delete;
    GrowableArray& operator=(const GrowableArray&) = delete;

    /// False, with the failed flag set, when the storage cannot grow, and always once the flag is set.
    bool Append(T item)
    {
        if (m_failed || (m_items.size() == m_items.capacity() && !Grow()))
            return false;
        m_items.push_back(std::move(item));
        return true;
    }

    bool Failed() const { return m_failed; }

    /// Later elements move up by one place.
    iterator Erase(const_iterator position) { return m_items.erase(position); }
    void Clear() { m_items.clear(); }

    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    T& operator[](std::size_t index) { return m_items[index]; }
    const T& operator[](std::size_t index) const { return m_items[index]; }
    T& front() { return m_items.front(); }
    const T& front() const { return m_items.front(); }
    iterator begin() { return m_items.begin(); }
    iterator end() { return m_items.end(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }

private:
    bool Grow()
    {
        try {
            m_items.reserve(m_items.capacity() == 0 ? 1 : 2 * m_items.capacity());
            return true;
        } catch (const std::bad_alloc&) {
            m_failed = true;
            return false;
        }
    }

    Storage m_items;
    bool m_failed = false;
};

} // namespace Kernel
