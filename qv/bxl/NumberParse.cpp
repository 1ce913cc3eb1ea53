/*
 * Reads numbers, durations, dates with clock times, truth words and nanosecond counts from text.
 * Numbers, durations and clock times run through state tables: a character is mapped to a class,
 * and state and class together give the next state and a command to carry out. The parsers take
 * the whole text or refuse it, and the output is written only on success. AsciiToValue tries the
 * grammars in a fixed order, and the first that accepts decides the meaning. Wide numbers and
 * times are narrowed and sent through the same parsers. The one piece of shared state is the
 * cached current year.
 */
#include "qv/bxl/NumberParse.h"

#include "platform/os/Calendar.h"
#include "platform/util/SaturatingCast.h"
#include "qv/bxl/CompareText.h"
#include "qv/bxl/TextConversion.h"
#include "qv/bxl/osdep/AbsTimeToString.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <optional>

namespace qv::bxl {

// 0 stands for "not yet known". Once a year is stored, CurrentYear uses it in place of the
// calendar, so a change of year while the process runs does not alter how short dates are read.
std::atomic<uint16_t> wYear{0};

namespace {

// Negative, so it cannot be mistaken for a row of a table. The loops test for it before using the
// next state as an index.
constexpr int8_t kFail = -1;

// What a transition does with the current character besides changing the state. None moves on
// without touching the values.
enum class Command : uint8_t
{
    None,
    Sign,
    IntegerDigit,
    FractionDigit,
    ExponentSign,
    ExponentDigit,
    HexDigit,
    Store, ///< a field separator: the next field of a duration or clock time
};

// One cell of a state table: the state to go to, or kFail, and the command to run on the way.
struct Step
{
    int8_t next;
    Command command;
};

constexpr Step F{kFail, Command::None};
constexpr Step Go(int8_t next, Command command = Command::None)
{
    return {next, command};
}

// ---- Numbers

enum NumberClass
{
    kNumSpace,
    kNumZero,
    kNumDigit,
    kNumSign,
    kNumPoint,
    kNumExponent,
    kNumHexMark,
    kNumHexLetter,
    kNumClasses,
};

// Zero has a class of its own because a hexadecimal prefix may follow it. 'E' has one because it
// starts an exponent in a decimal number; the hexadecimal rows of the table take that class as a
// digit again. An empty result means that the character cannot occur in a number.
std::optional<int> NumberClassOf(char c)
{
    switch (c) {
    case ' ': return kNumSpace;
    case '0': return kNumZero;
    case '+':
    case '-': return kNumSign;
    case '.': return kNumPoint;
    case 'E':
    case 'e': return kNumExponent;
    case 'X':
    case 'x': return kNumHexMark;
    default: break;
    }
    if (c >= '1' && c <= '9')
        return kNumDigit;
    if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))
        return kNumHexLetter;
    return std::nullopt;
}

constexpr Command I = Command::IntegerDigit;
constexpr Command R = Command::FractionDigit;
constexpr Command X = Command::ExponentDigit;
constexpr Command H = Command::HexDigit;

// Whether the text may end in a state, by state number. States 2, 3, 5, 8, 9 and 11 may end a
// number; stopping after a sign, a lone point, an exponent letter or "0x" may not.
constexpr bool kNumberAccepts[12] = {false, false, true, true, false, true, false, false, true, true, false, true};

// The caller passes hexadecimal digits only; whatever is neither a decimal digit nor a small
// letter is taken as a capital.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

// ---- Durations

enum TimeClass
{
    kTimeSpace,
    kTimeDigit,
    kTimeColon,
    kTimePoint,
    kTimeClasses,
};

// Shared by durations and clock times. Clock times pass false for withPoint, which makes a point
// an invalid character there.
std::optional<int> TimeClassOf(char c, bool withPoint)
{
    if (c == ' ')
        return kTimeSpace;
    if (c >= '0' && c <= '9')
        return kTimeDigit;
    if (c == ':')
        return kTimeColon;
    if (c == '.' && withPoint)
        return kTimePoint;
    return std::nullopt;
}

constexpr Command D = Command::IntegerDigit;
constexpr Command S = Command::Store;

constexpr double kSecondsPerDay = 86400;
constexpr double kMinutesPerDay = 1440;
constexpr double kHoursPerDay = 24;
constexpr int64_t kWholeSecondsPerDay = 86400;
constexpr int64_t kWholeSecondsPerHour = 3600;
constexpr int64_t kWholeSecondsPerMinute = 60;
constexpr int64_t kNanosecondsPerSecond = 1000000000;
constexpr double kSecondsLimit = 0x1p63; // beyond signed 64 bits
constexpr double kMinutesPerHourLimit = 60;
constexpr double kSecondsPerMinuteLimit = 60;

struct Duration
{
    double days = 0, hours = 0, minutes = 0, seconds = 0;

    double inDays() const { return days + hours / kHoursPerDay + minutes / kMinutesPerDay + seconds / kSecondsPerDay; }
};

// Reads up to four fields separated by colons, and gives them meaning once their number is known,
// since the last one is always the seconds. "90" is 90 seconds, "1:30" is 1 minute 30, and
// "1:2:3:4" is 1 day, 2 hours, 3 minutes and 4 seconds. A fraction belongs to the seconds, because
// the table allows no colon after a point.
std::optional<Duration> ParseDuration(const char* text)
{
    if (!text)
        return std::nullopt;
    // States: 0 start, 1 first field, 2 to 4 after the first to third ':', 5 fraction, 6 trailing blanks.
    static constexpr Step wStateTable[7][kTimeClasses] = {
        {Go(0), Go(1, D), Go(2, S), Go(5)},
        {Go(6), Go(1, D), Go(2, S), Go(5)},
        {Go(6), Go(2, D), Go(3, S), Go(5)},
        {Go(6), Go(3, D), Go(4, S), Go(5)},
        {Go(6), Go(4, D), F, Go(5)},
        {Go(6), Go(5, R), F, F},
        {Go(6), F, F, F},
    };
    // Four are enough: the table refuses a colon in state 4, so k stays at 3 or below.
    double fields[4] = {};
    int k = 0;
    double scale = 1.0;
    int state = 0;
    bool digit = false, colon = false;
    for (const char* p = text; *p; ++p) {
        const auto cls = TimeClassOf(*p, true);
        if (!cls)
            return std::nullopt;
        const Step step = wStateTable[state][*cls];
        if (step.next == kFail)
            return std::nullopt;
        switch (step.command) {
        case Command::IntegerDigit:
            fields[k] = fields[k] * 10 + (*p - '0');
            digit = true;
            break;
        case Command::FractionDigit:
            // The scale shrinks before it is used, so the first decimal counts tenths: ".25" adds
            // 2 * 0.1 and then 5 * 0.01.
            scale /= 10;
            fields[k] += (*p - '0') * scale;
            digit = true;
            break;
        case Command::Store:
            ++k;
            colon = true;
            break;
        default: break;
        }
        state = step.next;
    }
    // An empty text or one of blanks is a duration of zero. Colons without digits, or a text
    // ending in a lone point, are refused.
    if (!digit) {
        if (colon || state == 5)
            return std::nullopt;
        return Duration{};
    }

    Duration d;
    switch (k) {
    case 0: d.seconds = fields[0]; break;
    case 1: d.minutes = fields[0], d.seconds = fields[1]; break;
    case 2: d.hours = fields[0], d.minutes = fields[1], d.seconds = fields[2]; break;
    default: d.days = fields[0], d.hours = fields[1], d.minutes = fields[2], d.seconds = fields[3]; break;
    }
    // The leading field has no upper limit here; the fields after it must stay within their unit.
    // "90:00" is 90 minutes, while "1:90:00" is refused.
    if (k >= 1 && !(d.seconds < kSecondsPerMinuteLimit))
        return std::nullopt;
    if (k >= 2 && !(d.minutes < kMinutesPerHourLimit))
        return std::nullopt;
    if (k == 3 && !(d.hours < kHoursPerDay))
        return std::nullopt;
    return d;
}

// ---- Dates and clock times

enum DateClass
{
    kDateSpace,
    kDateDigit,
    kDateSeparator,
};

// The state names the field being read and is also its slot in the array of fields, so it serves
// as an index in ParseDateTime and in the tables below.
enum DateState
{
    kDateStart,
    kDateMonth,
    kDateDay,
    kDateYear,
};

// The values index kFirstField and kAfterSeparator, whose entries must keep this order.
enum class Order
{
    MDY,
    DMY,
    YMD,
};

// The display formats whose dates put the day or the year first.
constexpr int kFirstDayMonth = 51, kLastDayMonth = 55;
constexpr int kFirstDayMonthYear = 67, kLastDayMonthYear = 69;
constexpr int kFirstYearMonthDay = 70, kLastYearMonthDay = 72;

// Formats outside these ranges, including those that show no date, read a date as month, day,
// year.
Order OrderOf(int index)
{
    if ((index >= kFirstDayMonth && index <= kLastDayMonth) ||
        (index >= kFirstDayMonthYear && index <= kLastDayMonthYear))
        return Order::DMY;
    if (index >= kFirstYearMonthDay && index <= kLastYearMonthDay)
        return Order::YMD;
    return Order::MDY;
}

// The next state after a digit in the start state, and after a separator in each field, by order.
constexpr DateState kFirstField[3] = {kDateMonth, kDateDay, kDateYear};
// Indexed by the field just finished: here month leads to day and day to year. The entries for the
// start and for the order's last field are not reached, because ParseDateTime refuses a separator
// there first.
constexpr DateState wMDYStateTable[4] = {kDateStart, kDateDay, kDateYear, kDateYear};
constexpr DateState wDMYStateTable[4] = {kDateStart, kDateYear, kDateMonth, kDateYear};
constexpr DateState wYMDStateTable[4] = {kDateStart, kDateDay, kDateDay, kDateMonth};
constexpr const DateState* kAfterSeparator[3] = {wMDYStateTable, wDMYStateTable, wYMDStateTable};

// States: 0 start, 1 hour digits, 2 after the first ':', 3 after the second, 4 trailing blanks.
constexpr Step wTimeStateTable[5][3] = {
    {Go(0), Go(1, D), Go(2, S)},
    {Go(4), Go(1, D), Go(2, S)},
    {Go(4), Go(2, D), Go(3, S)},
    {Go(4), Go(3, D), F},
    {Go(4), F, F},
};

struct Clock
{
    uint16_t hour = 0, minute = 0, second = 0;

    double inDays() const { return second / kSecondsPerDay + minute / kMinutesPerDay + hour / kHoursPerDay; }
};

constexpr uint16_t kLastHour = 23;
constexpr uint16_t kLastMinute = 59;
constexpr uint16_t kLastSecond = 59;

// Reads hours, minutes and optional seconds. A field left out is 0, so "14:30" and "14:30:00" are
// the same, but at least one digit and one colon are required: "14" alone is refused.
std::optional<Clock> AsciiToTime(const char* text)
{
    uint16_t fields[3] = {};
    int stored = 0;
    uint16_t number = 0;
    int state = 0;
    bool digit = false, colon = false;
    for (const char* p = text; *p; ++p) {
        const auto cls = TimeClassOf(*p, false);
        if (!cls)
            return std::nullopt;
        const Step step = wTimeStateTable[state][*cls];
        if (step.next == kFail)
            return std::nullopt;
        if (step.command == Command::IntegerDigit) {
            number = uint16_t(number * 10 + (*p - '0'));
            digit = true;
        } else if (step.command == Command::Store) {
            // The table fails on a third colon, so stored is at most 2 and stays inside the three
            // fields.
            fields[stored++] = number;
            number = 0;
            colon = true;
        }
        state = step.next;
    }
    if (!digit || !colon)
        return std::nullopt;
    // No colon follows the last field, so it is still pending when the loop ends.
    fields[stored] = number;
    const Clock c{fields[0], fields[1], fields[2]};
    if (c.hour > kLastHour || c.minute > kLastMinute || c.second > kLastSecond)
        return std::nullopt;
    return c;
}

constexpr uint16_t kEarliestCurrentYear = 1988;
constexpr int kCalendarYearBase = 1900; // struct tm counts years from it
constexpr unsigned kFirstFullYear = 1900;
constexpr unsigned kLastFullYear = 2078;
constexpr unsigned kFirstCenturyYear = 100;
constexpr unsigned kCentury = 100;
constexpr unsigned kWindowShift = 2150; // with the -50 below: the year from 50 before to 49 after the current one
constexpr unsigned kWindowBefore = 50;
constexpr unsigned kMonthsPerYear = 12;
constexpr unsigned kFebruary = 2;
constexpr unsigned kLeapFebruary = 29;
// Entry 0 is February of a leap year.
constexpr unsigned short wMdays[13] = {29, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

uint16_t CurrentYear()
{
    if (const uint16_t year = wYear.load())
        return year;
    int localYear = 0;
    std::tm calendar{};
    if (os::LocalCalendar(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()), calendar))
        localYear = calendar.tm_year + kCalendarYearBase;
    // The floor also covers a failed calendar call, which leaves localYear at 0 and gives 1988.
    const uint16_t year = uint16_t(std::max<int>(localYear, kEarliestCurrentYear));
    uint16_t expected = 0;
    // Of several threads that get here together, the first to store wins. The others leave its
    // value in place, and loading it again makes them all return the same year.
    wYear.compare_exchange_strong(expected, year);
    return wYear.load();
}

// A checked date: the year is written out in full and lies within 1900 to 2078.
struct DateTime
{
    unsigned day, month, year;
    Clock clock;
};

// Reads the date part character by character, hands what follows the first blank to AsciiToTime,
// and then checks the fields. The display format's index decides only which field comes first.
// Without a clock time the date stands for midnight.
std::optional<DateTime> ParseDateTime(const char* text, int index)
{
    if (!text)
        return std::nullopt;
    const Order order = OrderOf(index);
    uint16_t fields[4] = {}; // by DateState
    uint16_t number = 0;
    DateState state = kDateStart;
    int separators = 0;
    char separator = 0;
    const char* p = text;
    bool clockFollows = false;
    for (; *p; ++p) {
        const char c = *p;
        // Leading blanks are skipped. The first blank after the date has begun ends it, and the
        // rest must then be a valid clock time, so a date followed by nothing but blanks is
        // refused.
        if (c == ' ') {
            if (state == kDateStart)
                continue;
            clockFollows = true;
            ++p;
            break;
        }
        if (c >= '0' && c <= '9') {
            if (state == kDateStart)
                state = kFirstField[int(order)];
            number = uint16_t(number * 10 + (c - '0'));
            continue;
        }
        if (c != '/' && c != '-')
            return std::nullopt;
        // Refuses a separator before the first digit, a third one, and a mixture such as
        // "1/2-2000".
        if (state == kDateStart || separators == 2 || (separator != 0 && c != separator))
            return std::nullopt;
        separator = c;
        ++separators;
        fields[state] = number;
        number = 0;
        state = kAfterSeparator[int(order)][state];
    }
    if (state == kDateStart)
        return std::nullopt;
    // The last field has no separator behind it and is stored here.
    fields[state] = number;

    Clock clock;
    if (clockFollows) {
        const auto parsed = AsciiToTime(p);
        if (!parsed)
            return std::nullopt;
        clock = *parsed;
    }

    unsigned month = fields[kDateMonth], day = fields[kDateDay], year = fields[kDateYear];
    const bool dashed = separator == '-';
    // The loop has filed the numbers under the order of the format. With month first, "2024-03-05"
    // has 2024 in the month slot, 3 in the day slot and 5 in the year slot, so they are reassigned
    // below.
    if (dashed) {
        if (separators != 2)
            return std::nullopt;
        // Year-month-day whatever the order: take the fields back in the order they were written.
        if (order == Order::MDY) {
            year = fields[kDateMonth], month = fields[kDateDay], day = fields[kDateYear];
        } else if (order == Order::DMY) {
            year = fields[kDateDay], month = fields[kDateMonth], day = fields[kDateYear];
        }
        // When the format does not itself put the year first, a dashed date must write its year in
        // full; a short one such as "24-03-05" is refused.
        if (order != Order::YMD && year < kFirstFullYear)
            return std::nullopt;
    }

    // A number alone is no date.
    if (separators == 0)
        return std::nullopt;
    const unsigned current = CurrentYear();
    if (separators == 1) {
        // With one separator no year was written, so "3/5" falls in the current year.
        year = current;
    } else if (year < kFirstCenturyYear) {
        // Picks the century that puts the year nearest to now. With 2024 as the current year, 30
        // gives (30 + 2150 - 2024) % 100 = 56 and 2024 + 56 - 50 = 2030, while 80 gives 6 and so
        // 1980. The shift keeps the unsigned difference from wrapping for current years up to
        // 2150.
        year = current + (year + kWindowShift - current) % kCentury - kWindowBefore;
    } else if (year < kFirstFullYear || year > kLastFullYear) {
        return std::nullopt;
    }
    // A window that reaches past the last day number would wrap.
    if (year < kFirstFullYear || year > kLastFullYear)
        return std::nullopt;

    // Has to come before the table lookup below, which uses the month as its index.
    if (month < 1 || month > kMonthsPerYear)
        return std::nullopt;
    // Dividing by 4 is the whole leap rule here, so 29 February 1900 is accepted, in step with the
    // day numbering of DateToDays and GetDate0.
    const unsigned length = (month == kFebruary && year % 4 == 0) ? kLeapFebruary : wMdays[month];
    if (day < 1 || day > length)
        return std::nullopt;
    return DateTime{day, month, year, clock};
}

// The narrow and the wide lists hold the same words. A word added to one has to be added to the
// other, or AsciiToBool and TextToBool would disagree.
constexpr const char* strYesTexts[] = {"on", "yes", "y", "true", "t", "it just works", "unbelievable!"};
constexpr const char* strNoTexts[] = {"off", "no", "n", "false", "nil", "yeah, right"};
constexpr const char16_t* wcsYesTexts[] = {u"on", u"yes", u"y", u"true", u"t", u"it just works", u"unbelievable!"};
constexpr const char16_t* wcsNoTexts[] = {u"off", u"no", u"n", u"false", u"nil", u"yeah, right"};

// The result tells whether the text was recognised; its meaning goes to out. The whole text is
// compared, so blanks around a word make it unknown, and out then keeps its value.
template <typename C, size_t Yes, size_t No>
bool MatchBool(const C* text, bool* out, const C* const (&yes)[Yes], const C* const (&no)[No])
{
    if (!text || !*text)
        return false;
    for (const C* word : yes) {
        if (osdep::CompareNoCase(text, word) == 0) {
            *out = true;
            return true;
        }
    }
    for (const C* word : no) {
        if (osdep::CompareNoCase(text, word) == 0) {
            *out = false;
            return true;
        }
    }
    return false;
}

/// Parses the narrow form of a wide text, which shows a character above 0xFF as '?'.
template <typename T, typename Parse>
bool ParseWide(const char16_t* text, T* out, Parse parse)
{
    if (!text)
        return false;
    // A '?' belongs to no class of the parsers, so a text with such a character is refused and not
    // misread. The local keeps the narrow copy alive while it is parsed.
    const auto narrow = osdep::WideToAnsi(text, "");
    return parse(narrow.get(), out);
}

std::optional<int64_t> ToNanoseconds(int64_t wholeSeconds)
{
    int64_t ns = 0;
    // The largest count that fits is 9223372036 seconds; beyond it the result is empty instead of
    // wrapped.
    if (__builtin_mul_overflow(wholeSeconds, kNanosecondsPerSecond, &ns))
        return std::nullopt;
    return ns;
}

} // namespace

bool AsciiToNumber(const char* text, double* out)
{
    if (!text)
        return false;
    double v = 0.0, scale = 1.0;
    uint16_t exponent = 0;
    bool negative = false, negativeExponent = false;
    // States: 0 start, 1 after sign, 2 leading zeros, 3 integer digits, 4 point without digit, 5 fraction, 6 after the
    // exponent letter, 7 after the exponent sign, 8 exponent digits, 9 trailing blanks, 10 after 0x, 11 hex digits.
    static constexpr Step wStateTable[12][kNumClasses] = {
        // space   '0'       1-9       sign                          '.'    E/e       X/x    hex letter
        {Go(0), Go(2), Go(3, I), Go(1, Command::Sign), Go(4), F, F, F},
        {F, Go(3), Go(3, I), F, Go(4), F, F, F},
        {F, Go(2), Go(3, I), F, Go(4), Go(6), Go(10), F},
        {Go(9), Go(3, I), Go(3, I), F, Go(5), Go(6), F, F},
        {F, Go(5, R), Go(5, R), F, F, F, F, F},
        {Go(9), Go(5, R), Go(5, R), F, F, Go(6), F, F},
        {F, Go(8), Go(8, X), Go(7, Command::ExponentSign), F, F, F, F},
        {F, Go(8), Go(8, X), F, F, F, F, F},
        {Go(9), Go(8, X), Go(8, X), F, F, F, F, F},
        {Go(9), F, F, F, F, F, F, F},
        {F, Go(11), Go(11, H), F, F, Go(11, H), F, Go(11, H)},
        {F, Go(11, H), Go(11, H), F, F, Go(11, H), F, Go(11, H)},
    };
    int state = 0;
    for (const char* p = text; *p; ++p) {
        const auto cls = NumberClassOf(*p);
        if (!cls)
            return false;
        // A sign rules out hexadecimal: a zero after it leads to state 3, which refuses 'x', while
        // an unsigned zero leads to state 2, which accepts it. "0x1F" passes through states 2, 10
        // and 11 and gives 1 * 16 + 15 = 31.
        const Step step = wStateTable[state][*cls];
        if (step.next == kFail)
            return false;
        // Meaningful for decimal digits only, and used only by commands that the table attaches to
        // them; hexadecimal digits go through HexValue.
        const int digit = *p - '0';
        switch (step.command) {
        case Command::Sign: negative = *p == '-'; break;
        case Command::ExponentSign: negativeExponent = *p == '-'; break;
        case Command::IntegerDigit: v = v * 10 + digit; break;
        case Command::FractionDigit:
            scale /= 10;
            v += digit * scale;
            break;
        case Command::ExponentDigit: exponent = uint16_t(exponent * 10 + digit); break;
        case Command::HexDigit: v = v * 16 + HexValue(*p); break;
        default: break;
        }
        state = step.next;
    }
    // The text may have run out in the middle of a number, as in "1E+", without meeting a failing
    // cell.
    if (!kNumberAccepts[state])
        return false;
    // Raises the power by repeated squaring, one step per bit of the exponent. For 5, binary 101,
    // v is multiplied by 10 and by 10000, and the square 100 in between is skipped. A negative
    // exponent uses powers of 0.1. At most 16 steps are needed for a 16-bit exponent.
    for (double power = negativeExponent ? 0.1 : 10.0; exponent != 0; exponent /= 2, power *= power) {
        if (exponent & 1)
            v *= power;
    }
    *out = negative ? -v : v;
    return true;
}

// Gives a duration as a fraction of days: "12:00:00" becomes 0.5.
bool AsciiToDays(const char* text, double* out)
{
    const auto d = ParseDuration(text);
    if (!d)
        return false;
    *out = d->inDays();
    return true;
}

// Gives the serial day number of a date without checking it; ParseDateTime has done so for its
// callers here.
unsigned short DateToDays(unsigned day, unsigned month, unsigned year)
{
    constexpr uint32_t kDaysPerYear = 365, kMonthFactor = 306001, kMonthDivisor = 10000, kOffset = 26859;
    uint32_t y = year, m = month;
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the end of the counted year.
    if (m <= kFebruary) {
        y -= 1;
        m += kMonthsPerYear;
    }
    // The sum is meant to be cut to 16 bits. For 1900-01-01, y is 1899 and m is 13: 693135 + 474 +
    // 428 + 1 + 26859 = 720897, which is 11 * 65536 + 1, so the day number is 1.
    return uint16_t(y * kDaysPerYear + y / 4 + (m + 1) * kMonthFactor / kMonthDivisor + day + kOffset);
}

bool AsciiToDateTime(const char* text, double* out, int index)
{
    const auto d = ParseDateTime(text, index);
    if (!d)
        return false;
    *out = double(DateToDays(d->day, d->month, d->year)) + d->clock.inDays();
    return true;
}

// The order settles texts that fit several grammars: "5" is the number 5 and not 5 seconds, and
// "12:30" is a duration of 12 minutes 30 seconds and not a time of day. The empty text is refused
// up front because the duration parser would take it as 0.
bool AsciiToValue(const char* text, double* out, int index)
{
    if (!text || !*text)
        return false;
    return AsciiToNumber(text, out) || AsciiToDays(text, out) || AsciiToDateTime(text, out, index);
}

bool AsciiToBool(const char* text, bool* out)
{
    return MatchBool(text, out, strYesTexts, strNoTexts);
}

bool TextToBool(const char16_t* text, bool* out)
{
    return MatchBool(text, out, wcsYesTexts, wcsNoTexts);
}

bool AsciiToDouble(const char* text, double* out)
{
    return AsciiToNumber(text, out);
}

bool TextToDouble(const char16_t* text, double* out)
{
    return ParseWide(text, out, AsciiToNumber);
}

// Plain numbers are not tried here, so "5" means 5 seconds, not 5 days, and an empty text gives 0.
// Index 0 makes slashed dates read month first.
bool AsciiToDayValue(const char* text, double* out)
{
    return AsciiToDays(text, out) || AsciiToDateTime(text, out, 0);
}

bool TextToDayValue(const char16_t* text, double* out)
{
    return ParseWide(text, out, AsciiToDayValue);
}

bool AsciiToNanosecs(const char* text, int64_t* out)
{
    // Whole seconds from the fields themselves: a day value multiplied back would lose them to rounding.
    std::optional<int64_t> seconds;
    if (const auto d = ParseDuration(text)) {
        // The fraction of a second is dropped: "1.9" gives 1000000000 nanoseconds.
        const double whole = d->days * kWholeSecondsPerDay + d->hours * kWholeSecondsPerHour +
                             d->minutes * kWholeSecondsPerMinute + std::trunc(d->seconds);
        // Checked on the double, before the cast. A larger total, or an infinite one from a very
        // long row of digits, leaves seconds empty.
        if (whole < kSecondsLimit)
            seconds = util::SaturatingCast<int64_t>(whole);
    } else if (const auto t = ParseDateTime(text, 0)) {
        // Computed in 64 bits, since the seconds do not fit in 32: 65535 days are 5662224000
        // seconds.
        seconds = int64_t(DateToDays(t->day, t->month, t->year)) * kWholeSecondsPerDay +
                  t->clock.hour * kWholeSecondsPerHour + t->clock.minute * kWholeSecondsPerMinute + t->clock.second;
    } else {
        return false;
    }
    // Joins both ways of being out of range, too many seconds and too many nanoseconds, into one
    // refusal. A duration that is too long is not tried again as a date.
    const auto ns = seconds ? ToNanoseconds(*seconds) : std::nullopt;
    if (!ns)
        return false;
    *out = *ns;
    return true;
}

bool TextToNanosecs(const char16_t* text, int64_t* out)
{
    return ParseWide(text, out, AsciiToNanosecs);
}

} // namespace qv::bxl
