// Conversions between nanoseconds and days since 1899-12-30 (the day numbering of automation dates) and FILETIME
// counts of 100-ns intervals since 1601-01-01, as Windows-style peers and the host's variants carry them.
#pragma once

#include <bit>
#include <cstdint>

namespace qv::bxl {

inline constexpr uint64_t kNanosecondsPerDay = 86400000000000;
/// The FILETIME count of 1899-12-30 00:00:00: 109205 days of 864000000000 intervals.
inline constexpr uint64_t kFileTimeOf1899 = 94353120000000000;
inline constexpr uint64_t kNanosecondsPerFileTimeTick = 100;

/// A FILETIME count as two words, low word first.
struct FileTimePair
{
    uint32_t low;
    uint32_t high;
};

/// Exact below 2^52; above, the bits beyond 53 significant ones are cut, not rounded, as peers convert them.
constexpr double inline_UnsignedToDouble(uint64_t value)
{
    constexpr unsigned kMantissaBits = 52;
    if (value < (uint64_t(1) << kMantissaBits))
        return double(value);
    const unsigned extra = unsigned(std::bit_width(value)) - kMantissaBits; // 1 to 12 bits above bit 51
    const uint64_t shifted = value >> (extra - 1);
    const uint64_t exponent = 1074 + extra;
    return std::bit_cast<double>((exponent << kMantissaBits) | (shifted & ((uint64_t(1) << kMantissaBits) - 1)));
}

constexpr double inline_NanosecsToDays(uint64_t ns)
{
    return inline_UnsignedToDouble(ns) / double(kNanosecondsPerDay);
}

/// Truncates; negative days and more than 2^64 ns are not defined.
constexpr uint64_t inline_DaysToNanosecs(double days)
{
    return uint64_t(days * double(kNanosecondsPerDay));
}

constexpr uint64_t inline_NanosecsToFileTime(uint64_t ns)
{
    return ns / kNanosecondsPerFileTimeTick + kFileTimeOf1899;
}

/// Wraps for counts before 1899-12-30.
constexpr uint64_t inline_FileTimeToNanosecs(uint64_t count)
{
    return (count - kFileTimeOf1899) * kNanosecondsPerFileTimeTick;
}

constexpr FileTimePair inline_NanosecsToFileTimePair(uint64_t ns)
{
    const uint64_t count = inline_NanosecsToFileTime(ns);
    return {uint32_t(count), uint32_t(count >> 32)};
}

constexpr uint64_t inline_FileTimePairToNanosecs(FileTimePair pair)
{
    return inline_FileTimeToNanosecs((uint64_t(pair.high) << 32) | pair.low);
}

constexpr uint64_t inline_DaysToFileTime(double days)
{
    return inline_DaysToNanosecs(days) / kNanosecondsPerFileTimeTick + kFileTimeOf1899;
}

constexpr double inline_FileTimeToDays(uint64_t count)
{
    return inline_NanosecsToDays(inline_FileTimeToNanosecs(count));
}

} // namespace qv::bxl
