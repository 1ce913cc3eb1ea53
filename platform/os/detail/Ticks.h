// Inside the kernel: ticks as a duration, and the deadline of a wait given in ticks.
#pragma once

#include <chrono>
#include <optional>

namespace os::detail {

inline constexpr int kTicksPerSecond = 1000;
using Tick = std::chrono::duration<int64_t, std::ratio<1, kTicksPerSecond>>;
using Clock = std::chrono::steady_clock;

/// Nothing for WAIT_FOREVER (or any negative count), else now plus the ticks.
inline std::optional<Clock::time_point> DeadlineAfter(int ticks)
{
    if (ticks < 0)
        return std::nullopt;
    return Clock::now() + Tick(ticks);
}

} // namespace os::detail
