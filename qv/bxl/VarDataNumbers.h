// The truncations that turn a variant's double into the host's integer types.
#pragma once

#include "platform/util/SaturatingCast.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace qv::bxl {

/// Toward zero; the nearest limit beyond the range, and the lowest value for a NaN.
inline int32_t TruncateToInt32(double d)
{
    return std::isnan(d) ? std::numeric_limits<int32_t>::min() : util::SaturatingCast<int32_t>(d);
}

/// Values of 2^31 and more lose 2^31 before the truncation and get the top bit after it; others truncate as signed,
/// so a negative number gives its two's complement.
inline uint32_t TruncateToUInt32(double d)
{
    constexpr double kTwoTo31 = 2147483648.0;
    if (d >= kTwoTo31)
        return uint32_t(TruncateToInt32(d - kTwoTo31)) | 0x80000000u;
    return uint32_t(TruncateToInt32(d));
}

} // namespace qv::bxl
