// The module's version and the check of a caller's version range against it, exported for the package framework.
#pragma once

#include "vexa/shared/KPVersion.h"

#include "platform/util/Export.h"

#include <cstdint>

namespace nVEXACFGS250 {

/// 2.5.0f1, and the oldest version this one is compatible with, 2.5.0d0.
inline constexpr tKPVersion kCurrentVersion = 0x0250C001;
inline constexpr tKPVersion kOldestCompatibleVersion = 0x02500000;

QV_EXPORT void getCurrentVersion(int32_t& version);
QV_EXPORT void getOldestCompatibleVersion(int32_t& version);
/// Merges the answer for the caller's range [oldest, newest] into the status and prints a failure; a status that is
/// already an error stays as it is.
QV_EXPORT void compareVersion(const tKPVersion& newest, const tKPVersion& oldest, int32_t& status,
                              const char* component);

} // namespace nVEXACFGS250
