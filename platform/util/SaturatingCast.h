// The one conversion from floating point to integer: defined for every value, and the same on every processor.
#pragma once

#include <concepts>
#include <limits>

namespace util {

/// Cuts towards zero. A value outside the integer's range gives the nearer limit, and NaN gives 0.
template <std::integral Integer>
constexpr Integer SaturatingCast(double value)
{
    using Limits = std::numeric_limits<Integer>;
    if (value != value)
        return 0;
    if (value <= static_cast<double>(Limits::min()))
        return Limits::min();
    if (value >= static_cast<double>(Limits::max()))
        return Limits::max();
    return static_cast<Integer>(value);
}

} // namespace util
