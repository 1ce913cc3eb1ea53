/*
 * Formats a double by an index into two parallel tables, one of display names and one of C
 * formats. NumberToAscii picks a path by the range the index lies in: plain and scaled numbers go
 * to snprintf as doubles, hexadecimal as a 32-bit integer, and durations and dates are first split
 * into unsigned fields. A negative result means that the overflow mark was written. NumberToText
 * builds on the reported length to size a second attempt, and the nanosecond functions convert to
 * days and use the same path.
 */
#include "qv/bxl/NumberFormat.h"

#include "platform/util/SaturatingCast.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace qv::bxl {

// clang-format off
const char* const pszFormat[kDisplayFormatCount] = {
    "General",
    "0", "0.0", "0.00", "0.000", "0.0000", "0.00000", "0.000000", "0.0000000", "0.00000000",
    "0E0", "0.0E+0", "0.00E+0", "0.000E+0", "0.0000E+0", "0.00000E+0", "0.000000E+0", "0.0000000E+0", "0.00000000E+0",
    "00", "000", "0000", "00000", "000000", "0000000", "00000000",
    "H", "H.H", "H.HH",
    "M", "M.M", "M.MM",
    "S", "S.S", "S.SS",
    "HH:MM", "HH:MM:SS", "HH:MM:SS.S", "HH:MM:SS.SS", "HH:MM:SS.SSS",
    "MM:SS", "MM:SS.S", "MM:SS.SS", "MM:SS.SSS",
    "hh:mm", "hh:mm:ss",
    "mm/dd hh:mm", "mm/dd hh:mm:ss", "mm/dd/yy", "mm/dd/yy hh:mm", "mm/dd/yy hh:mm:ss",
    "dd/mm hh:mm", "dd/mm hh:mm:ss", "dd/mm/yy", "dd/mm/yy hh:mm", "dd/mm/yy hh:mm:ss",
    "0x0", "0x00", "0x000", "0x0000", "0x00000", "0x000000", "0x0000000", "0x00000000",
    "mm/dd/yyyy", "mm/dd/yyyy hh:mm", "mm/dd/yyyy hh:mm:ss",
    "dd/mm/yyyy", "dd/mm/yyyy hh:mm", "dd/mm/yyyy hh:mm:ss",
    "yyyy-mm-dd", "yyyy-mm-dd hh:mm", "yyyy-mm-dd hh:mm:ss",
    "hh:mm:ss.s",
};
// clang-format on

// The durations' totals are 32-bit on every build, so "%lu" of the target is "%u" here.
// clang-format off
const char* const pszFmt[kDisplayFormatCount] = {
    "%G",
    "%0.0f", "%0.1f", "%0.2f", "%0.3f", "%0.4f", "%0.5f", "%0.6f", "%0.7f", "%0.8f",
    "%0.0E", "%0.1E", "%0.2E", "%0.3E", "%0.4E", "%0.5E", "%0.6E", "%0.7E", "%0.8E",
    "%02.0f", "%03.0f", "%04.0f", "%05.0f", "%06.0f", "%07.0f", "%08.0f",
    "%0.0f", "%0.1f", "%0.2f",
    "%0.0f", "%0.1f", "%0.2f",
    "%0.0f", "%0.1f", "%0.2f",
    "%2.2u:%2.2u", "%2.2u:%2.2u:%2.2u", "%2.2u:%2.2u:%2.2u.%1u", "%2.2u:%2.2u:%2.2u.%2.2u", "%2.2u:%2.2u:%2.2u.%3.3u",
    "%2.2u:%2.2u", "%2.2u:%2.2u.%1u", "%2.2u:%2.2u.%2.2u", "%2.2u:%2.2u.%3.3u",
    "%2.2u:%2.2u", "%2.2u:%2.2u:%2.2u",
    "%2.2u/%2.2u %2.2u:%2.2u", "%2.2u/%2.2u %2.2u:%2.2u:%2.2u",
    "%2.2u/%2.2u/%2.2u", "%2.2u/%2.2u/%2.2u %2.2u:%2.2u", "%2.2u/%2.2u/%2.2u %2.2u:%2.2u:%2.2u",
    "%2.2u/%2.2u %2.2u:%2.2u", "%2.2u/%2.2u %2.2u:%2.2u:%2.2u",
    "%2.2u/%2.2u/%2.2u", "%2.2u/%2.2u/%2.2u %2.2u:%2.2u", "%2.2u/%2.2u/%2.2u %2.2u:%2.2u:%2.2u",
    "0x%01X", "0x%02X", "0x%03X", "0x%04X", "0x%05X", "0x%06X", "0x%07X", "0x%08X",
    "%2.2u/%2.2u/%4.4u", "%2.2u/%2.2u/%4.4u %2.2u:%2.2u", "%2.2u/%2.2u/%4.4u %2.2u:%2.2u:%2.2u",
    "%2.2u/%2.2u/%4.4u", "%2.2u/%2.2u/%4.4u %2.2u:%2.2u", "%2.2u/%2.2u/%4.4u %2.2u:%2.2u:%2.2u",
    "%4.4u-%2.2u-%2.2u", "%4.4u-%2.2u-%2.2u %2.2u:%2.2u", "%4.4u-%2.2u-%2.2u %2.2u:%2.2u:%2.2u",
    "%2.2u:%2.2u:%2.2u.%1u",
};
// clang-format on

namespace {

// Groups of the format table.
constexpr unsigned kGeneral = 0;
// These bounds are positions in pszFormat and pszFmt. A format inserted in the middle of the
// tables shifts the groups behind it, so the bounds and both tables have to change together.
constexpr unsigned kLastPlainNumber = 25;
constexpr unsigned kFirstExponent = 10;
constexpr unsigned kLastExponent = 18;
constexpr unsigned kFirstHours = 26;
constexpr unsigned kFirstMinutes = 29;
constexpr unsigned kFirstSeconds = 32;
constexpr unsigned kLastSeconds = 34;
constexpr unsigned kFirstDuration = 35;
constexpr unsigned kFirstMinuteDuration = 40;
constexpr unsigned kLastDuration = 43;
constexpr unsigned kFirstClock = 44;
constexpr unsigned kFirstMonthDay = 46;
constexpr unsigned kFirstDayMonth = 51;
constexpr unsigned kLastDayMonth = 55;
constexpr unsigned kFirstHex = 56;
constexpr unsigned kLastHex = 63;
constexpr unsigned kFirstMonthDayYear = 64;
constexpr unsigned kFirstDayMonthYear = 67;
constexpr unsigned kFirstYearMonthDay = 70;
constexpr unsigned kTenthsClock = 73;

constexpr double kHoursPerDay = 24;
constexpr double kMinutesPerDay = 1440;
constexpr double kSecondsPerDay = 86400;
constexpr double kMillisecondsPerDay = 86400000;
constexpr uint32_t kMillisecondsPerHour = 3600000;
constexpr uint32_t kMillisecondsPerMinute = 60000;
constexpr uint32_t kMillisecondsPerSecond = 1000;
constexpr uint32_t kMillisecondsPerTenth = 100;
constexpr uint32_t kMillisecondsPerHundredth = 10;
// Integer twins of the constants above, for totals that are computed in unsigned 32-bit
// arithmetic.
constexpr uint32_t kWholeHoursPerDay = 24;
constexpr uint32_t kWholeMinutesPerDay = 1440;
constexpr uint32_t kMinutesPerHour = 60;
// A hair of a day (0.864 ms), so that a time a little below a whole millisecond counts as that millisecond.
constexpr double kMillisecondNudge = 0.00000001;
// The largest signed 32-bit number. Durations at or beyond it in magnitude get the overflow mark,
// which keeps the cast of the day count in range.
constexpr double kLargestDuration = 2147483647.0;
constexpr uint32_t kDaysPerBlock = 1461; // four years, the first a leap year
constexpr uint32_t kFirstYear = 1900;
constexpr uint32_t kYearsPerCentury = 100;
constexpr unsigned kDateShapes = 5; // without a year: hh:mm, hh:mm:ss; with yy: none, hh:mm, hh:mm:ss
/// The likely longest text of a number, a whole number or a time; a longer one costs a second formatting.
constexpr unsigned maxLikelyChars = 32;
constexpr unsigned kOverflowLimit = sizeof szOverflow; // 15 asterisks and the terminator

struct Clock
{
    uint32_t hour, minute, second, millisecond;
};

// Splits the fraction of a day into clock fields; the whole days are dropped. The fraction becomes
// milliseconds first, and the fields are then cut from that one integer, so they agree with each
// other: 3723004 ms gives 1 h, 2 min, 3 s and 4 ms.
Clock ClockOfDay(double value)
{
    const uint32_t ms =
        util::SaturatingCast<uint32_t>((value - std::trunc(value) + kMillisecondNudge) * kMillisecondsPerDay);
    return {ms / kMillisecondsPerHour, ms % kMillisecondsPerHour / kMillisecondsPerMinute,
            ms % kMillisecondsPerMinute / kMillisecondsPerSecond, ms % kMillisecondsPerSecond};
}

/// Every C format of the table takes at most six unsigned arguments; any it does not use are ignored.
int PrintFields(char* buffer, unsigned size, const char* format, const uint32_t (&a)[6])
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    return std::snprintf(buffer, size, format, a[0], a[1], a[2], a[3], a[4], a[5]);
#pragma GCC diagnostic pop
}

// Like PrintFields, answers what snprintf reports: the full length of the text even when the
// buffer cut it, or a negative number on failure. NumberToText relies on that full length.
int PrintDouble(char* buffer, unsigned size, const char* format, double value)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    return std::snprintf(buffer, size, format, value);
#pragma GCC diagnostic pop
}

/// NaN gives the lowest 32-bit number, as the target's conversion does.
int32_t ToInt32(double value)
{
    // NaN compares false with any bound and has no integer value, so it is settled before the
    // cast. In format "0x00000000" it shows as 0x80000000.
    if (std::isnan(value))
        return std::numeric_limits<int32_t>::min();
    return util::SaturatingCast<int32_t>(value);
}

// Shows a day value as running hours or minutes that do not restart at midnight. 1.5 days is one
// day and 12:00, so "HH:MM" gives 24 + 12 = 36, "36:00", and "MM:SS" gives 1440 + 720 = 2160,
// "2160:00".
int Duration(unsigned index, char* buffer, unsigned size, double value)
{
    if (std::fabs(value) >= kLargestDuration)
        return SetOverflow(buffer, size);
    // The step through int32_t matters for negative values: converting a negative double straight
    // to an unsigned type is undefined, while the signed result wraps predictably.
    const uint32_t days = uint32_t(int32_t(value));
    const Clock c = ClockOfDay(value);
    // The totals wrap in 32 bits, as the target computes them.
    const uint32_t totalHours = days * kWholeHoursPerDay + c.hour;
    const uint32_t totalMinutes = days * kWholeMinutesPerDay + c.hour * kMinutesPerHour + c.minute;
    // Ordered by the number of decimals shown. The division cuts and does not round: 987 ms shows
    // as 9, 98 or 987.
    const uint32_t subSecond[] = {c.millisecond / kMillisecondsPerTenth, c.millisecond / kMillisecondsPerHundredth,
                                  c.millisecond};
    uint32_t args[6] = {};
    if (index < kFirstMinuteDuration) {
        // Index 37, "HH:MM:SS.S", gives 2 and so picks the tenths; index 39 gives 4 and picks the
        // milliseconds.
        const unsigned digits = index - kFirstDuration; // 0 and 1 have no fraction
        args[0] = totalHours;
        args[1] = c.minute;
        args[2] = c.second;
        args[3] = digits >= 2 ? subSecond[digits - 2] : 0;
    } else {
        // The minute formats have a single shape without a fraction, so the offset is 1 here:
        // index 41 gives 1 and picks the tenths.
        const unsigned digits = index - kFirstMinuteDuration;
        args[0] = totalMinutes;
        args[1] = c.second;
        args[2] = digits >= 1 ? subSecond[digits - 1] : 0;
    }
    const int n = PrintFields(buffer, size, pszFmt[index], args);
    return n < 0 ? SetOverflow(buffer, size) : n;
}

// Decomposes the value once, then lines the fields up in the order in which the chosen C format
// reads them. The order set here and the entry in pszFmt must agree, because the variadic call
// cannot check it.
int Date(unsigned index, char* buffer, unsigned size, double value)
{
    unsigned short f[kDateFieldCount];
    GetDate0(&value, f);
    const uint32_t year = f[kDateYear], month = f[kDateMonth], day = f[kDateDay];
    const uint32_t hour = f[kDateHour], minute = f[kDateMinute], second = f[kDateSecond];
    const uint32_t yy = year % kYearsPerCentury;

    uint32_t args[6] = {};
    // Copies into the zeroed array, so places that a list leaves out stay 0. A list may hold at
    // most six values.
    const auto set = [&args](std::initializer_list<uint32_t> values) { std::copy(values.begin(), values.end(), args); };
    if (index < kFirstMonthDay)
        set({hour, minute, second});
    else if (index <= kLastDayMonth) {
        const bool dayFirst = index >= kFirstDayMonth;
        const uint32_t first = dayFirst ? day : month, other = dayFirst ? month : day;
        // Both groups, 46 to 50 and 51 to 55, hold the same five shapes in the same order, so one
        // remainder serves both. Index 53 gives 7 % 5 = 2, "dd/mm/yy"; shapes 0 and 1 have no
        // year.
        const unsigned shape = (index - kFirstMonthDay) % kDateShapes;
        if (shape < 2)
            set({first, other, hour, minute, second});
        else
            set({first, other, yy, hour, minute, second});
    } else if (index < kFirstDayMonthYear)
        set({month, day, year, hour, minute, second});
    else if (index < kFirstYearMonthDay)
        set({day, month, year, hour, minute, second});
    else if (index < kTenthsClock)
        set({year, month, day, hour, minute, second});
    else
        set({hour, minute, second, uint32_t(f[kDateMillisecond] / kMillisecondsPerTenth)});
    const int n = PrintFields(buffer, size, pszFmt[index], args);
    return n < 0 ? SetOverflow(buffer, size) : n;
}

/// Drops the leading zeros of a three-digit exponent: E+005 becomes E+5 and E+050 becomes E+50.
int ShortenExponent(char* buffer, unsigned size, int n)
{
    // Leaves the text alone when it is too short, when it was cut, so that n points past what the
    // buffer holds, or when the third character from the end is not a zero. In a two-digit
    // exponent such as E+05 that character is the sign, so E+05 stays as it is.
    if (n < 3 || unsigned(n) >= size || buffer[n - 3] != '0')
        return n;
    if (buffer[n - 2] == '0') {
        buffer[n - 3] = buffer[n - 1];
        n -= 2;
    } else {
        buffer[n - 3] = buffer[n - 2];
        buffer[n - 2] = buffer[n - 1];
        n -= 1;
    }
    buffer[n] = 0;
    return n;
}

} // namespace

// Fills the buffer with as many asterisks as fit, up to 15, and answers the negated count: a size
// of 8 gives seven of them and -7. The size must be at least 1, since 0 would wrap in the
// subtraction; NumberToAscii returns before that can happen.
int SetOverflow(char* buffer, unsigned size)
{
    const unsigned k = std::min(size, kOverflowLimit) - 1;
    std::memcpy(buffer, szOverflow, k);
    buffer[k] = 0;
    return -int(k);
}

void GetDate0(const double* value, unsigned short* fields)
{
    const double whole = std::trunc(*value);
    // Day numbers are 16-bit, so the whole part is taken modulo 65536. The wide cast comes first
    // because the double may lie far outside 16 bits.
    const uint32_t d = uint16_t(util::SaturatingCast<int64_t>(whole));
    const Clock c = ClockOfDay(*value);

    // The -1 keeps day 1461, the last of a block, in its own block: day 1462 gives block 1 with r
    // = 1, which is 1904-01-01. Day 0 is handled apart because d - 1 would wrap; it comes out as
    // year 1900, month 1, day 0.
    const uint32_t block = d == 0 ? 0 : (d - 1) / kDaysPerBlock;
    uint32_t r = d - kDaysPerBlock * block;
    uint32_t year = kFirstYear + 4 * block;
    bool leap = true;
    // The last days of the block's first one, two and three years.
    constexpr uint32_t kYearEnds[] = {366, 731, 1096};
    // Searches from the latest year end down, so the first hit is the right year. Day 367 passes
    // only 366, which gives 1901 with r = 1. Without a hit the day lies in the block's first year,
    // the leap year.
    for (int y = 2; y >= 0; --y) {
        if (r > kYearEnds[y]) {
            year += uint32_t(y) + 1;
            r -= kYearEnds[y];
            leap = false;
            break;
        }
    }
    const uint32_t wMonths[12] = {31, leap ? 29u : 28u, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    uint32_t month = 0;
    // Takes off whole months while the rest is longer than the month. Day 60 loses 31 and leaves
    // 29, which fits the leap February: 29 February 1900. The bound of 11 stops at December.
    while (month < 11 && wMonths[month] < r)
        r -= wMonths[month++];

    fields[kDateYear] = uint16_t(year);
    fields[kDateMonth] = uint16_t(month + 1);
    fields[kDateDay] = uint16_t(r);
    fields[kDateHour] = uint16_t(c.hour);
    fields[kDateMinute] = uint16_t(c.minute);
    fields[kDateSecond] = uint16_t(c.second);
    fields[kDateMillisecond] = uint16_t(c.millisecond);
}

int NumberToAscii(unsigned index, char* buffer, unsigned size, double value)
{
    // With no room even for a terminator, nothing is written.
    if (!buffer || size == 0)
        return 0;
    if (index >= kDisplayFormatCount)
        index = kGeneral;

    int n = 0;
    if (index <= kLastPlainNumber) {
        n = PrintDouble(buffer, size, pszFmt[index], value);
        // When the chosen format fails, the general one is tried. The index changes with it, so
        // that the exponent test at the end judges the text actually written.
        if (n < 0) {
            index = kGeneral;
            n = PrintDouble(buffer, size, pszFmt[kGeneral], value);
            if (n < 0)
                return SetOverflow(buffer, size);
        }
    } else if (index >= kFirstHex && index <= kLastHex) {
        // The integer's bit pattern is printed, so -1 shows as 0xFFFFFFFF.
        const uint32_t args[6] = {uint32_t(ToInt32(value))};
        n = PrintFields(buffer, size, pszFmt[index], args);
        if (n < 0)
            return SetOverflow(buffer, size);
    } else if (index >= kFirstHours && index <= kLastSeconds) {
        // These formats show the whole value in one unit: 1.5 days gives 36.0 in "H.H".
        const double scale = index < kFirstMinutes   ? kHoursPerDay
                             : index < kFirstSeconds ? kMinutesPerDay
                                                     : kSecondsPerDay;
        n = PrintDouble(buffer, size, pszFmt[index], value * scale);
        if (n < 0)
            return SetOverflow(buffer, size);
    } else if (index >= kFirstDuration && index <= kLastDuration) {
        return Duration(index, buffer, size, value);
    } else {
        return Date(index, buffer, size, value);
    }

    // The general format switches to an exponent by itself for some values, so its text has to be
    // searched for an 'E'; the exponent formats have one by definition.
    const bool exponent = (index >= kFirstExponent && index <= kLastExponent) ||
                          (index == kGeneral && std::strchr(buffer, 'E') != nullptr);
    return exponent ? ShortenExponent(buffer, size, n) : n;
}

int NumberToText(double value, int index, WideString& out)
{
    unsigned size = maxLikelyChars;
    auto buffer = std::make_unique<char[]>(size);
    int n = NumberToAscii(unsigned(index), buffer.get(), size, value);
    // A length equal to the size was cut too, since the terminator takes a place. 1E40 in format
    // "0" needs 41 characters, so the second buffer has 42. The overflow mark has a negative
    // length, skips this step and is converted as it stands.
    if (n > 0 && unsigned(n) >= size) {
        // The text was cut: once more with room for all of it.
        size = unsigned(n) + 1;
        buffer = std::make_unique<char[]>(size);
        n = NumberToAscii(unsigned(index), buffer.get(), size, value);
    }
    out = n == 0 ? WideString() : AnsiToWide(buffer.get());
    return n;
}

// The comparison has to respect case: "HH:MM" is a duration at index 35, while "hh:mm" is a clock
// time at index 44.
bool FormatNameToIndex(const char* name, unsigned short* index)
{
    if (!name)
        return false;
    for (unsigned i = 0; i < kDisplayFormatCount; ++i) {
        if (std::strcmp(name, pszFormat[i]) == 0) {
            *index = uint16_t(i);
            return true;
        }
    }
    return false;
}

char* FormatIndexToName(unsigned index, char* buffer, unsigned size)
{
    if (index >= kDisplayFormatCount)
        index = kGeneral;
    if (size == 0)
        return buffer;
    // strncpy writes no terminator when the name fills the buffer, so the last place is set
    // afterwards.
    std::strncpy(buffer, pszFormat[index], size);
    buffer[size - 1] = 0;
    return buffer;
}

int NanosecsToAscii(int64_t nanoseconds, int index, char* buffer, int size)
{
    // A negative size becomes 0, which NumberToAscii refuses; cast directly, it would pass as a
    // huge unsigned size.
    return NumberToAscii(unsigned(index), buffer, size > 0 ? unsigned(size) : 0,
                         double(nanoseconds) / 86400000000000.0);
}

void NanosecsToText(int64_t nanoseconds, int index, char16_t* out, unsigned outSize)
{
    if (outSize == 0)
        return;
    // The integer division happens before the conversion to double and cuts toward zero: a count
    // of 36 hours becomes 1.0. NanosecsToAscii divides as doubles and keeps the fraction.
    const double days = double(nanoseconds / 86400000000000);
    char text[maxLikelyChars] = {};
    NumberToAscii(unsigned(index), text, sizeof text, days);
    // The smaller of the two arrays decides, less one place for the terminator, so text beyond 31
    // characters is cut whatever the size of the output.
    const unsigned limit = std::min<unsigned>(maxLikelyChars, outSize) - 1;
    unsigned i = 0;
    for (; i < limit && text[i] != 0; ++i)
        out[i] = char16_t(static_cast<unsigned char>(text[i]));
    out[i] = 0;
}

} // namespace qv::bxl
