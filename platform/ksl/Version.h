// The platform library's version, and the check a module makes of it at load.
#pragma once

#include "platform/ksl/Status.h"

#include <cstdint>

/// A packed version: major in bits 31-24, minor 23-20, fix 19-16, phase 15-14 (development, alpha, beta, release)
/// and the build below; packed versions compare as unsigned numbers.
using tKSLVersion = uint32_t;

/// 2.1.0f1
inline constexpr tKSLVersion kKslCurrentVersion = 0x0210C001;
/// 1.8.0f0: the oldest version whose callers this library still serves.
inline constexpr tKSLVersion kKslOldestCompatibleVersion = 0x0180C000;

/// Whether this library fits a caller built against `desiredNewest` that accepts versions down to `desiredOldest`:
/// 0, kKslStatusBadValue for a reversed range, kKslStatusTooNew when the caller is older than what this library
/// still serves, kKslStatusTooOld when this library is older than the caller accepts.
tStatus kslCompareVersion(tKSLVersion desiredNewest, tKSLVersion desiredOldest);
tKSLVersion kslGetCurrentVersion();
tKSLVersion kslGetOldestCompatibleVersion();
