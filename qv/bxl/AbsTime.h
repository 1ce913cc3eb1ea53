// Absolute times: seconds since 1904-01-01 00:00:00 UTC in exact 128-bit fixed point, and counts of time units since
// an epoch year.
#pragma once

#include "qv/bxl/FixedPoint128.h"

#include <cstdint>

namespace qv::bxl {

/// The unit of a count. The code of seconds is 0x36CAD7C9; a sub-second code adds the power of ten of the unit.
enum class TimeUnit : uint32_t
{
    k_attoseconds = 0x36CAD7B7,
    k_femtoseconds = 0x36CAD7BA,
    k_picoseconds = 0x36CAD7BD,
    k_nanoseconds = 0x36CAD7C0,
    k_hundredNanoseconds = 0x36CAD7C2,
    k_microseconds = 0x36CAD7C3,
    k_milliseconds = 0x36CAD7C6,
    k_seconds = 0x36CAD7C9,
    k_minutes = 0x36CAD7CB,
    k_hours = 0x36CAD7CD,
    k_days = 0x36CAD7CF,
};

/// The epoch years of the counts.
namespace epoch {
inline constexpr int32_t kYear1 = 1;
inline constexpr int32_t kYear1601 = 1601;
inline constexpr int32_t kYear1970 = 1970;
} // namespace epoch

/// Seconds from 1904-01-01 to 1970-01-01, the distance most conversions cross.
inline constexpr int64_t kSeconds1904To1970 = 2082844800;

class AbsTime : public nQVKP100::tFixedPoint128
{
public:
    static const AbsTime min; ///< the smallest value; the text conversions take it as no time
    static const AbsTime max;

    constexpr AbsTime() = default;
    constexpr AbsTime(const nQVKP100::tFixedPoint128& value) : tFixedPoint128(value) {}
    constexpr AbsTime(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) : tFixedPoint128(w0, w1, w2, w3) {}
    /// Whole seconds and a fraction, each as a double.
    AbsTime(double d1, double d2) : tFixedPoint128(d1, d2) {}
    /// A count of units since the epoch year. Unknown years and units set -50003 (the count is then taken as
    /// seconds, or no offset is added); a result that does not fit sets -50175.
    AbsTime(int64_t count, int32_t epochYear, TimeUnit unit, int32_t* status);

    /// The reverse of the count constructor, rounded by mode; -50003 and -50175 as there.
    int64_t toCount(int32_t epochYear, TimeUnit unit, RoundingMode mode, int32_t* status) const;

    /// The 128-bit value as one little-endian integer: the least significant 32-bit word first, each little-endian.
    static constexpr uint32_t serializedSize() { return 16; }
    void serialize(char*& cursor, char* end) const;
    /// Raises `DeserializationError` when fewer than 16 bytes remain, and then changes nothing.
    void deserialize(const char*& cursor, const char* end);

    /// Whether the closed intervals [a1, a2] and [b1, b2] meet.
    static bool overlaps(const AbsTime& a1, const AbsTime& a2, const AbsTime& b1, const AbsTime& b2);
    /// Whether [a1, a2] lies within [b1, b2].
    static bool contains(const AbsTime& a1, const AbsTime& a2, const AbsTime& b1, const AbsTime& b2);
    /// The fraction bits as a double in [0, 1).
    static double fraction(const AbsTime& t);
    /// The fraction, or 0 when it would show as a whole second.
    static double fractionalSeconds(const AbsTime& t);
    static int64_t wholeSeconds(const AbsTime& t);
    /// The whole seconds, plus one when the fraction is within 2^-52 of a whole second (for times from 1904 on).
    static int64_t roundedSeconds(const AbsTime& t);
};

inline constexpr AbsTime AbsTime::min{tFixedPoint128::Lowest()};
inline constexpr AbsTime AbsTime::max{tFixedPoint128::Highest()};

} // namespace qv::bxl

namespace qv::bxl::osdep {

/// The real-time clock as an absolute time, to the nanosecond.
AbsTime CurrentTime();

} // namespace qv::bxl::osdep
