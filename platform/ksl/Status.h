// The platform library's status codes and the rule by which its calls report them.
#pragma once

#include <cstdint>

/// A status: negative is an error, positive a warning, 0 success. The target's `long`.
using tStatus = int32_t;

inline constexpr tStatus kKslStatusSuccess = 0;
/// A value outside its set, or a range whose ends are reversed.
inline constexpr tStatus kKslStatusBadValue = -50000;
/// A null pointer, or a handle or token that names nothing.
inline constexpr tStatus kKslStatusInvalidHandle = -50004;
/// A parameter word that selects nothing this library knows.
inline constexpr tStatus kKslStatusBadParameter = -50005;
/// The object is not in a state that allows the call: a timer already running, a block that is not locked.
inline constexpr tStatus kKslStatusBadState = -50006;
/// An offset or size that leaves the object.
inline constexpr tStatus kKslStatusOutOfRange = -50007;
/// The device behind a bus object has left the bus.
inline constexpr tStatus kKslStatusDeviceGone = -50009;
inline constexpr tStatus kKslStatusNotStarted = -50104;
inline constexpr tStatus kKslStatusFileError = -50150;
inline constexpr tStatus kKslStatusTooOld = -50252;
inline constexpr tStatus kKslStatusTooNew = -50253;
inline constexpr tStatus kKslStatusUnsupportedMode = -50256;
/// A physically contiguous block larger than the platform can give in one piece.
inline constexpr tStatus kKslStatusNotContiguous = -50350;
inline constexpr tStatus kKslStatusOutOfMemory = -50352;
/// A resource other than memory ran out: the 32-bit bus address space, the thread table.
inline constexpr tStatus kKslStatusNoResources = -50353;
inline constexpr tStatus kKslStatusTimeout = -50550;
/// Warning: a timebase counter read lower than before.
inline constexpr tStatus kKslWarningTimeWentBackwards = 50202;

inline bool kslStatusIsFatal(tStatus status)
{
    return status < 0;
}

inline bool kslStatusIsNonfatal(tStatus status)
{
    return status >= 0;
}

namespace ksl {

/// The calls take an optional status: they do nothing once it holds an error.
inline bool Failed(const tStatus* status)
{
    return status != nullptr && *status < 0;
}

/// An error replaces success or a warning, never an earlier error.
inline void SetError(tStatus* status, tStatus code)
{
    if (status != nullptr && *status >= 0)
        *status = code;
}

/// A warning replaces only success.
inline void SetWarning(tStatus* status, tStatus code)
{
    if (status != nullptr && *status == 0)
        *status = code;
}

} // namespace ksl
