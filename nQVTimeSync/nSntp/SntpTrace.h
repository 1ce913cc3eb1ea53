// The module's trace: printed on the console at level 1 or less, dropped above.
#pragma once

#include <atomic>
#include <cstdint>

namespace nQVTimeSync::nSntp {

inline constexpr int32_t kTracePrinted = 1;
inline constexpr int32_t kTraceQuiet = 2;
/// Settings, state changes and the algorithm's values.
inline constexpr int32_t kTraceDetail = 3;
/// Entry of an operation.
inline constexpr int32_t kTraceEntry = 4;

/// The level of the failure messages: quiet unless the setting "verbose" asks for them.
extern std::atomic<int32_t> s_warnLevel;

[[gnu::format(printf, 2, 3)]] void sntpTrace(int32_t level, const char* format, ...);

} // namespace nQVTimeSync::nSntp
