// The controller's timestamp counter: a fine-grained count on the host's monotonic clock, for measuring intervals.
#pragma once

#include <cstdint>

/// Counts since the platform started, at qvTimestampFreq counts per second; it never wraps in practice.
uint64_t qvTimestamp64();

/// Counts per second: one per nanosecond.
uint32_t qvTimestampFreq();
