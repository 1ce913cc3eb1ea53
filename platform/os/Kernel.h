// The kernel's common words: the status of a call and the time-out of a wait, as every kernel call uses them.
#pragma once

#include <cstdint>

/// The result of a kernel call: `OK`, or `ERROR` with `errno` saying why.
using STATUS = int;
inline constexpr STATUS OK = 0;
inline constexpr STATUS ERROR = -1;

/// Time-outs are in clock ticks (see Clock.h).
inline constexpr int WAIT_FOREVER = -1;
inline constexpr int NO_WAIT = 0;
