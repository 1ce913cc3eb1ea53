// Atomic operations on aligned 32-bit words: the reference counts and id counters of the driver. Each is one
// indivisible read-modify-write with full ordering, safe between threads and against interrupt resolvers.
#pragma once

#include <atomic>
#include <cstdint>

/// The new value.
inline uint32_t kpAtomicAdd(uint32_t* word, int32_t delta)
{
    return std::atomic_ref(*word).fetch_add(static_cast<uint32_t>(delta)) + static_cast<uint32_t>(delta);
}

/// The old value.
inline uint32_t kpAtomicExchange(uint32_t* word, uint32_t value)
{
    return std::atomic_ref(*word).exchange(value);
}

inline void kpAtomicOr(uint32_t* word, uint32_t mask)
{
    std::atomic_ref(*word).fetch_or(mask);
}

inline void kpAtomicAnd(uint32_t* word, uint32_t mask)
{
    std::atomic_ref(*word).fetch_and(mask);
}
