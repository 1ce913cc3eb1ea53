/*
 * Counts nanoseconds of the steady clock from the moment g_start was initialised, and reports the
 * rate that belongs to them.
 */
#include "platform/os/Timestamp.h"

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kCountsPerSecond = 1'000'000'000;

const Clock::time_point g_start = Clock::now();

} // namespace

uint64_t qvTimestamp64()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - g_start).count());
}

uint32_t qvTimestampFreq()
{
    return kCountsPerSecond;
}
