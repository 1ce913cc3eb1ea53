// The reference count of the store's interfaces: one reference at birth, freed with the last release.
#pragma once

#include <atomic>
#include <cstdint>

namespace store {

class RefCount
{
public:
    uint32_t Add() { return ++m_count; }

    /// Adds a reference unless the last one is gone already and the owner on its way out.
    bool TryAdd()
    {
        uint32_t count = m_count.load();
        while (count != 0)
            if (m_count.compare_exchange_weak(count, count + 1))
                return true;
        return false;
    }

    template <typename Owner>
    uint32_t Release(Owner* owner)
    {
        const uint32_t count = --m_count;
        if (count == 0)
            delete owner;
        return count;
    }

private:
    std::atomic<uint32_t> m_count{1};
};

} // namespace store
