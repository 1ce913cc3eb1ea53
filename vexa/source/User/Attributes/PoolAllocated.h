// Memory for objects of static tables and for their per-owner copies: a fixed block that is handed out by bumping a
// cursor and never given back, and the platform heap.
#pragma once

#include "platform/ksl/Memory.h"

#include <atomic>
#include <cstddef>
#include <new>

/// A zeroed block of `Bytes`, handed out in steps of 8 so that every object suits a double. Constant-initialised,
/// so it is ready before any static constructor runs.
template <std::size_t Bytes>
class FixedPool
{
public:
    static constexpr std::size_t kBytes = Bytes;

    /// Running past the end is a fault of the tables, reported by std::bad_alloc while the module starts.
    void* Allocate(std::size_t size)
    {
        const std::size_t step = (size + kStep - 1) / kStep * kStep;
        std::size_t start = m_cursor.load();
        do {
            if (step > Bytes - start)
                throw std::bad_alloc();
        } while (!m_cursor.compare_exchange_weak(start, start + step));
        return m_block + start;
    }

    bool Contains(const void* block) const
    {
        const auto* byte = static_cast<const unsigned char*>(block);
        return byte >= m_block && byte < m_block + Bytes;
    }

    std::size_t Used() const { return m_cursor.load(); }

private:
    static constexpr std::size_t kStep = 8;

    alignas(std::max_align_t) unsigned char m_block[Bytes] = {};
    std::atomic<std::size_t> m_cursor{0};
};

/// The allocation of a class family whose prototypes live in a pool and whose copies live on the heap. `Family`
/// provides `static auto& Pool()`.
template <typename Family>
class PoolAllocated
{
public:
    /// Selects the pool: `new (Family::kDefaultPool) ...`.
    struct DefaultPoolTag
    {};
    static constexpr DefaultPoolTag kDefaultPool{};

    static void* operator new(std::size_t size, DefaultPoolTag) { return Family::Pool().Allocate(size); }
    /// Only reached when a constructor throws; the block stays with the pool.
    static void operator delete(void*, DefaultPoolTag) {}
    /// A copy; null when memory is short, so that the copy is never constructed.
    static void* operator new(std::size_t size) noexcept { return _memNew(size, kMemAllocNonPaged); }
    /// Gives a copy back. A pool block is never handed to the heap: deleting one does nothing.
    static void operator delete(void* block)
    {
        if (block != nullptr && !Family::Pool().Contains(block))
            _memDelete(block);
    }
    /// In memory that the caller provides.
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) noexcept {}
};
