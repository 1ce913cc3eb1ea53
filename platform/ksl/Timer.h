// Time: the two timebases, conversion between units, and the sleeping time waster.
#pragma once

#include "platform/ksl/Status.h"

#include <cstdint>

using tTimerTimeUnit = uint32_t;
inline constexpr tTimerTimeUnit kTimerUnitNanoseconds = 1;
inline constexpr tTimerTimeUnit kTimerUnitMicroseconds = 2;
inline constexpr tTimerTimeUnit kTimerUnitMilliseconds = 3;
inline constexpr tTimerTimeUnit kTimerUnitSeconds = 4;

/// Both timebases count on the monotonic clock, from an arbitrary start; one count is worth the resolution value
/// in the resolution unit.
class tTimerTimebasePrecise
{
public:
    uint64_t getCounterValue(tStatus* status = nullptr) const;
    uint64_t getResolutionValue() const { return 1; }
    tTimerTimeUnit getResolutionUnit() const { return kTimerUnitNanoseconds; }
};

/// Coarser, and as cheap to read here as the precise one.
class tTimerTimebaseEfficient
{
public:
    uint64_t getCounterValue(tStatus* status = nullptr) const;
    uint64_t getResolutionValue() const { return 1; }
    tTimerTimeUnit getResolutionUnit() const { return kTimerUnitMicroseconds; }
};

class tTimerUtility
{
public:
    /// `value` in another unit, rounded down. A result beyond 64 bits gives the largest value and
    /// kKslStatusOutOfRange; an unknown unit gives 0 and kKslStatusBadParameter.
    static uint64_t convert(uint64_t value, tTimerTimeUnit from, tTimerTimeUnit to, tStatus* status = nullptr);
};

/// Waits by sleeping, which is not allowed while an interrupt is being resolved.
class tTimerTimeWasterSleep
{
public:
    tTimerTimeUnit getResolutionUnit() const { return kTimerUnitMicroseconds; }
    bool canSleepNow() const;
    void sleep(uint64_t value, tTimerTimeUnit unit, tStatus* status = nullptr);
};
