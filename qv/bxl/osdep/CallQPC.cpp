/*
 * Converts timestamp counter ticks to a caller's unit by 96-bit integer arithmetic.
 */
#include "qv/bxl/osdep/CallQPC.h"

#include "platform/os/Timestamp.h"

namespace qv::bxl::osdep {

namespace {

constexpr uint32_t kNanosecondsPerSecond = 1000000000;
constexpr uint64_t kLow32 = 0xFFFFFFFFu;

uint32_t UnitsPerSecond(uint32_t unit)
{
    switch (unit) {
    case CallQPC::k_MICRO: return 1000000;
    case CallQPC::k_FILETIME: return 10000000;
    case CallQPC::k_MILLI: return 1000;
    case CallQPC::k_SECOND: return 1;
    // Other lengths divide down: 250 ns gives 4000000 per second, and a unit longer than a second
    // gives 0, which makes Scale answer 0.
    default: return unit == 0 ? 0 : kNanosecondsPerSecond / unit;
    }
}

} // namespace

CallQPC::CallQPC() : frequency(qvTimestampFreq()) {}

uint64_t CallQPC::now(uint32_t unit) const
{
    return Scale(qvTimestamp64(), unit, frequency);
}

uint64_t CallQPC::Scale(uint64_t ticks, uint32_t unit, uint64_t frequency)
{
    const uint64_t m = UnitsPerSecond(unit);
    if (frequency == 0 || m == 0)
        return 0;
    // The 96-bit product ticks x m: its upper 64 bits and its lowest 32.
    const uint64_t low = (ticks & kLow32) * m;
    const uint64_t upper = (ticks >> 32) * m + (low >> 32);
    const uint64_t q1 = upper / frequency;
    const uint64_t r = upper % frequency; // below the frequency, so within 32 bits
    // Second step of a long division in base 2^32. For 3 ticks at frequency 2 in milliseconds, low
    // is 3000, q1 and r are 0, and q2 is 1500.
    const uint64_t q2 = ((r << 32) | (low & kLow32)) / frequency;
    return (q1 << 32) + q2;
}

} // namespace qv::bxl::osdep
