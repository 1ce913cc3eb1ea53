// 32-bit atomic operations on a word that its user owns, such as a reference count. All are sequentially consistent.
#pragma once

#include <atomic>
#include <cstdint>

namespace qv::bxl::osdep {

/// Stores `desired` when the word holds `expected`; answers the value found either way.
inline int32_t AtomicCompareExchange(int32_t* p, int32_t expected, int32_t desired)
{
    std::atomic_ref<int32_t>(*p).compare_exchange_strong(expected, desired);
    return expected;
}

/// Answers the new value; wraps from 0x7FFFFFFF to -2147483648.
inline int32_t AtomicIncrement(int32_t* p)
{
    return int32_t(uint32_t(std::atomic_ref<int32_t>(*p).fetch_add(1)) + 1u);
}

/// Answers the new value.
inline int32_t AtomicDecrement(int32_t* p)
{
    return int32_t(uint32_t(std::atomic_ref<int32_t>(*p).fetch_sub(1)) - 1u);
}

/// Answers the previous value.
inline int32_t AtomicExchange(int32_t* p, int32_t value)
{
    return std::atomic_ref<int32_t>(*p).exchange(value);
}

inline void AtomicSet(int32_t* p, int32_t value)
{
    std::atomic_ref<int32_t>(*p).store(value);
}

/// The entry point that puts a counter into use.
inline void AtomicInitialize(int32_t* p, int32_t value)
{
    AtomicSet(p, value);
}

inline int32_t AtomicGet(int32_t* p)
{
    return std::atomic_ref<int32_t>(*p).load();
}

inline bool AtomicIsEqual(int32_t* p, int32_t value)
{
    return AtomicGet(p) == value;
}

inline bool AtomicIsNotEqual(int32_t* p, int32_t value)
{
    return AtomicGet(p) != value;
}

inline bool AtomicIsGreater(int32_t* p, int32_t value)
{
    return AtomicGet(p) > value;
}

inline bool AtomicIsGreaterOrEqual(int32_t* p, int32_t value)
{
    return AtomicGet(p) >= value;
}

/// Called where a counter goes out of use; there is nothing to release.
inline void AtomicDestroy(int32_t*) {}

} // namespace qv::bxl::osdep
