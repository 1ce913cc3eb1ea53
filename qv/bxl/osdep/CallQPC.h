// The high-resolution timer: the platform's timestamp counter in units of a given number of nanoseconds.
#pragma once

#include <cstdint>

namespace qv::bxl::osdep {

class CallQPC
{
public:
    /// Nanoseconds per unit, the argument of `now`.
    static constexpr uint32_t k_SECOND = 1000000000;
    static constexpr uint32_t k_MILLI = 1000000;
    static constexpr uint32_t k_MICRO = 1000;
    static constexpr uint32_t k_FILETIME = 100;

    /// Reads the counter's frequency once; later changes of it are not seen.
    CallQPC();

    /// The counter now, in whole units.
    uint64_t now(uint32_t unit) const;
    /// floor(ticks x units per second / frequency) without overflow, modulo 2^64; 0 for a zero frequency or unit.
    static uint64_t Scale(uint64_t ticks, uint32_t unit, uint64_t frequency);

    uint64_t frequency;
};

} // namespace qv::bxl::osdep
