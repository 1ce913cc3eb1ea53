/*
 * Converts between counts of a time unit from an epoch year and a fixed-point number of seconds
 * from 1904-01-01, which an AbsTime holds in its tFixedPoint128 base. The constructor scales the
 * count to seconds and then adds the epoch's offset; toCount undoes the two in reverse order and
 * rounds last. Both report trouble through status and still produce a value, so a caller has to
 * look at status to tell a good result. The remaining functions store a time as words, compare
 * intervals and split a time into whole seconds and a fraction.
 */
#include "qv/bxl/AbsTime.h"

#include "qv/bxl/LittleEndian.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

namespace qv::bxl {

namespace {

using nQVKP100::tFixedPoint128;
namespace ts = timestatus;

constexpr int64_t kSecondsPerMinute = 60;
constexpr int64_t kSecondsPerHour = 3600;
constexpr int64_t kSecondsPerDay = 86400;
// 2^-52, the distance from a whole second within which a fraction counts as that second.
constexpr double kWholeSecondTolerance = 1.0 / 4503599627370496.0;

/// Offsets of the epoch years from 1904-01-01 in seconds.
std::optional<int64_t> EpochOffset(int32_t year)
{
    // An epoch before 1904 has a negative offset. From 1601 there are 303 years with 72 leap days,
    // 110667 days, which times 86400 makes 9561628800 seconds.
    switch (year) {
    case epoch::kYear1: return -60052752000;
    case epoch::kYear1601: return -9561628800;
    case epoch::kYear1970: return kSeconds1904To1970;
    default: return std::nullopt;
    }
}

/// Units per second of a sub-second unit, or seconds per unit of a longer one.
struct Scale
{
    // Kept whole in both directions: a sub-second count is divided by it to get seconds, a longer
    // unit's count is multiplied by it. The largest, 10^18, still fits an int64_t.
    int64_t factor;
    bool subSecond;
};

std::optional<Scale> UnitScale(TimeUnit unit)
{
    switch (unit) {
    case TimeUnit::k_attoseconds: return Scale{1000000000000000000, true};
    case TimeUnit::k_femtoseconds: return Scale{1000000000000000, true};
    case TimeUnit::k_picoseconds: return Scale{1000000000000, true};
    case TimeUnit::k_nanoseconds: return Scale{1000000000, true};
    case TimeUnit::k_hundredNanoseconds: return Scale{10000000, true};
    case TimeUnit::k_microseconds: return Scale{1000000, true};
    case TimeUnit::k_milliseconds: return Scale{1000, true};
    case TimeUnit::k_seconds: return Scale{1, true};
    case TimeUnit::k_minutes: return Scale{kSecondsPerMinute, false};
    case TimeUnit::k_hours: return Scale{kSecondsPerHour, false};
    case TimeUnit::k_days: return Scale{kSecondsPerDay, false};
    }
    return std::nullopt;
}

tFixedPoint128 FromInteger(int64_t value)
{
    return tFixedPoint128::FromParts(value, 0);
}

/// a + b, with -50175 when both have one sign and the sum the other.
tFixedPoint128 CheckedAdd(const tFixedPoint128& a, const tFixedPoint128& b, int32_t* status)
{
    const tFixedPoint128 sum = a + b;
    if (a.isNegative() == b.isNegative() && sum.isNegative() != a.isNegative())
        ts::Set(status, ts::kOverflow);
    return sum;
}

bool IsWholeSecond(double f)
{
    // The first test takes a fraction that became 1.0 on its way to double. Below 1.0 the
    // tolerance is 2^-52, so 1 - 2^-53 counts as a whole second; a fraction just above 0 does not.
    return f >= 1.0 || std::fabs(f - 1.0) <= std::fmax(std::fabs(f), 1.0) * kWholeSecondTolerance;
}

} // namespace

AbsTime::AbsTime(int64_t count, int32_t epochYear, TimeUnit unit, int32_t* status)
{
    tFixedPoint128 value = FromInteger(count);
    if (const auto scale = UnitScale(unit)) {
        if (scale->subSecond) {
            if (scale->factor != 1)
                value /= FromInteger(scale->factor);
        } else {
            int64_t seconds = 0;
            // On overflow the builtin still stores the wrapped product, and the conversion goes on
            // with it.
            if (__builtin_mul_overflow(count, scale->factor, &seconds))
                ts::Set(status, ts::kOverflow);
            value = FromInteger(seconds);
        }
    } else {
        ts::Set(status, ts::kUnsupported);
    }

    // The offset is in seconds, so it can be added only after scaling: 1500 milliseconds from 1970
    // become 1.5 and then 1.5 + kSeconds1904To1970.
    if (const auto offset = EpochOffset(epochYear))
        value = CheckedAdd(value, FromInteger(*offset), status);
    else
        ts::Set(status, ts::kUnsupported);
    static_cast<tFixedPoint128&>(*this) = value;
}

int64_t AbsTime::toCount(int32_t epochYear, TimeUnit unit, RoundingMode mode, int32_t* status) const
{
    tFixedPoint128 value = *this;
    if (const auto offset = EpochOffset(epochYear))
        value = CheckedAdd(value, FromInteger(-*offset), status);
    else
        ts::Set(status, ts::kUnsupported);

    if (const auto scale = UnitScale(unit)) {
        if (scale->subSecond) {
            bool overflow = false;
            value = tFixedPoint128::multiply(value, FromInteger(scale->factor), &overflow);
            if (overflow)
                ts::Set(status, ts::kOverflow);
        } else {
            value /= FromInteger(scale->factor);
        }
    } else {
        ts::Set(status, ts::kUnsupported);
    }

    // Rounding comes after scaling, so the mode acts on the requested unit: 90 seconds after the
    // epoch are 1.5 minutes, and the mode picks 1 or 2. The bounds are those of the int64_t
    // returned.
    tFixedPoint128::roundToInteger(mode, FromInteger(std::numeric_limits<int64_t>::max()),
                                   FromInteger(std::numeric_limits<int64_t>::min()), value, status);
    return value.integerPart();
}

void AbsTime::serialize(char*& cursor, char* end) const
{
    checkWriteBounds(serializedSize(), cursor, end);
    const Words w = words();
    // The word with the highest index goes first, and deserialize reads in the same order;
    // changing one without the other would scramble stored times.
    for (size_t i = w.size(); i-- > 0;)
        bxl::serialize(w[i], cursor, end);
}

void AbsTime::deserialize(const char*& cursor, const char* end)
{
    checkReadBounds(serializedSize(), cursor, end);
    // The words are gathered here first, so the object changes only once all of them have been
    // read.
    Words w{};
    for (size_t i = w.size(); i-- > 0;)
        bxl::deserialize(w[i], cursor, end);
    *this = AbsTime(w[0], w[1], w[2], w[3]);
}

bool AbsTime::overlaps(const AbsTime& a1, const AbsTime& a2, const AbsTime& b1, const AbsTime& b2)
{
    // The ends belong to the intervals, so [1, 3] and [3, 5] overlap. Each interval must have its
    // start no later than its end.
    return !(a1 > b2) && !(a2 < b1);
}

bool AbsTime::contains(const AbsTime& a1, const AbsTime& a2, const AbsTime& b1, const AbsTime& b2)
{
    // Asks whether a lies within b, not the reverse; shared ends count, so [2, 3] is contained in
    // [1, 3].
    return a1 >= b1 && a2 <= b2;
}

double AbsTime::fraction(const AbsTime& t)
{
    return tFixedPoint128::FromParts(0, t.fractionBits()).toDouble();
}

double AbsTime::fractionalSeconds(const AbsTime& t)
{
    const double f = fraction(t);
    // Goes with roundedSeconds: for 5 + (1 - 2^-53) this gives 0.0 and that one gives 6, so the
    // second is not lost between them.
    return IsWholeSecond(f) ? 0.0 : f;
}

int64_t AbsTime::wholeSeconds(const AbsTime& t)
{
    tFixedPoint128 value = t;
    tFixedPoint128::roundToInteger(RoundingMode::k_towardZero, FromInteger(std::numeric_limits<int64_t>::max()),
                                   FromInteger(std::numeric_limits<int64_t>::min()), value, nullptr);
    return value.integerPart();
}

int64_t AbsTime::roundedSeconds(const AbsTime& t)
{
    const int64_t s = wholeSeconds(t);
    // A negative time is left alone, since rounding toward zero has already moved it up to the
    // next whole second.
    if (!t.isNegative() && IsWholeSecond(fraction(t)))
        return s + 1;
    return s;
}

} // namespace qv::bxl

namespace qv::bxl::osdep {

AbsTime CurrentTime()
{
    const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
    const int64_t nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since1970).count();
    // Nanoseconds from 1970 in an int64_t last until the year 2262. The epoch and the unit are
    // both ones the constructor knows, so neither can be reported as unsupported.
    return AbsTime(nanoseconds, epoch::kYear1970, TimeUnit::k_nanoseconds, nullptr);
}

} // namespace qv::bxl::osdep
