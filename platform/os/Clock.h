// The system clock: 1000 ticks per second on the host's monotonic clock, counted from the platform's start.
#pragma once

#include <cstdint>

/// Ticks per second. The rate is fixed; nothing here changes the machine's clock.
int sysClkRateGet();

/// Ticks since the platform started; wraps after 49 days, as 32-bit tick counters do.
uint32_t tickGet();

/// The same count in 64 bits, which does not wrap.
uint64_t tick64Get();
