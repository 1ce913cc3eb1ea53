// The driver's version words as the driver reports them: major in bits 31-24, minor 23-20, fix 19-16. They compare
// as unsigned numbers, and the sessions choose the driver's call forms by them.
#pragma once

#include <cstdint>

inline constexpr uint32_t driverVersion120 = 0x01200000;
inline constexpr uint32_t driverVersion300 = 0x03000000;
inline constexpr uint32_t driverVersion310 = 0x03100000;
inline constexpr uint32_t driverVersion350 = 0x03500000;
inline constexpr uint32_t driverVersion380 = 0x03800000;

/// The oldest driver the server can configure, where a remote version query starts.
inline constexpr uint32_t minDriverVersionVEXACFG = driverVersion120;
/// The version assumed while the driver reports none.
inline constexpr uint32_t minDriverVersionQVVEXA = driverVersion300;
