/*
 * Renders an absolute time in two stages: it first assembles an strftime format from a date part
 * and a time part, then fills a std::tm and lets strftime expand the format. Fractional digits are
 * written into the format as plain text beforehand, because strftime has no field for them. That
 * step can also carry a whole second into the time, so it has to run before the calendar
 * conversion. UTC and local conversions share one helper, which moves the time to the 1970 epoch
 * and checks its range.
 */
#include "qv/bxl/osdep/AbsTimeToString.h"

#include "platform/os/Calendar.h"
#include "qv/bxl/Exception.h"

#include <array>
#include <limits>
#include <mutex>
#include <string_view>

namespace qv::bxl::osdep {

namespace {

using nQVKP100::tFixedPoint128;

constexpr const char* kSource = "qv/bxl/osdep/AbsTimeToString";
constexpr uint32_t kLineTooManyDigits = 508;
constexpr uint32_t kLineUtcRange = 407;
constexpr uint32_t kLineLocalRange = 374;

constexpr uint32_t kMaxFractionalDigits = 3;
constexpr size_t kTextBuffer = 512;
// Indexed by the number of digits, so it needs one entry more than kMaxFractionalDigits: two
// digits use 100.
constexpr int32_t kPowersOfTen[] = {1, 10, 100, 1000};

enum class Zone
{
    Utc,
    Local
};

void ToCalendar(const AbsTime& time, std::tm& out, bool toNearest, Zone zone)
{
    const uint32_t line = zone == Zone::Utc ? kLineUtcRange : kLineLocalRange;
    // The offset has no fraction, so the subtraction leaves the time's fraction as it was.
    tFixedPoint128 seconds = time - tFixedPoint128::FromParts(kSeconds1904To1970, 0);
    int32_t status = 0;
    tFixedPoint128::roundToInteger(toNearest ? RoundingMode::k_nearestEven : RoundingMode::k_down,
                                   tFixedPoint128(std::numeric_limits<int32_t>::max()),
                                   tFixedPoint128(std::numeric_limits<int32_t>::min()), seconds, &status);
    // A wrapped value would name another date.
    if (status < 0)
        throw exception::OutOfRange(kSource, line);
    const std::time_t platformSeconds = std::time_t(seconds.toInt32());

    const bool shown =
        zone == Zone::Utc ? os::UtcCalendar(platformSeconds, out) : os::LocalCalendar(platformSeconds, out);
    // The platform can refuse a value that passed the 32-bit check; both failures report the same
    // line, which tells the caller the zone.
    if (!shown)
        throw exception::OutOfRange(kSource, line);
}

WideString Wide(const char* text)
{
    return bxl::AnsiToWide(text);
}

} // namespace

CriticalSection& TimeConversionGuard()
{
    // Built on first use, so it can be locked even while other static objects are still being
    // constructed.
    static CriticalSection guard;
    return guard;
}

WideString DefaultDateFormat()
{
    return WideString(u"%x");
}

WideString DefaultTimeFormat()
{
    return WideString(u"%X");
}

WideString DecimalSeparator()
{
    return WideString(u".");
}

void InsertFractionalSeconds(WideString& timeFormat, AbsTime& time, uint32_t digits)
{
    if (digits > kMaxFractionalDigits)
        throw exception::InvalidArgument(kSource, kLineTooManyDigits);
    if (digits == 0)
        return;
    // The digits come from the raw fraction, which is what rounding the seconds down leaves, before and after 1970.
    const int32_t limit = kPowersOfTen[digits];
    // Scales the fraction to the wanted digits and rounds half up. With two digits, 0.996 becomes
    // 99.6, then 100.1, whose integer part 100 reaches the limit: the time gains a second and the
    // digits read 00.
    tFixedPoint128 scaled = tFixedPoint128::FromParts(0, time.fractionBits()) * tFixedPoint128(limit);
    scaled += tFixedPoint128(0.5);
    int32_t shown = int32_t(scaled.integerPart());
    if (shown >= limit) {
        time += tFixedPoint128(int32_t(1));
        shown = 0;
    }

    WideString fraction = DecimalSeparator();
    WideString number = Wide(std::to_string(shown).c_str());
    // Pads with leading zeros, so 7 with three digits becomes ".007". The carry above keeps the
    // number below the limit; a longer number would make this unsigned subtraction wrap.
    fraction.append(digits - number.size(), u'0');
    fraction.append(number);

    WideString result;
    // A view into timeFormat, which must stay unchanged until the swap at the end.
    const std::u16string_view text = timeFormat.view();
    size_t copied = 0;
    for (size_t at = text.find(u'S'); at != text.npos; at = text.find(u'S', at + 1)) {
        const bool field =
            (at >= 1 && text[at - 1] == u'%') || (at >= 2 && text[at - 1] == u'#' && text[at - 2] == u'%');
        if (!field)
            continue;
        // Copies up to and including the S, then the digits: "%M:%S" with 250 becomes "%M:%S.250".
        result.append(WideString(text.substr(copied, at + 1 - copied)));
        result.append(fraction);
        copied = at + 1;
    }
    result.append(WideString(text.substr(copied)));
    timeFormat.swap(result);
}

void AbsTimeToUtcCalendar(const AbsTime& time, std::tm& out, bool toNearest)
{
    ToCalendar(time, out, toNearest, Zone::Utc);
}

void AbsTimeToLocalCalendar(const AbsTime& time, std::tm& out, bool toNearest)
{
    ToCalendar(time, out, toNearest, Zone::Local);
}

AbsTime CurrentTimeLocked()
{
    std::lock_guard lock(TimeConversionGuard());
    return CurrentTime();
}

WideString AbsTimeToString(AbsTime time, const char16_t* dateFormat, const char16_t* timeFormat,
                           uint32_t fractionalDigits, int32_t zone, bool timeFirst, const char16_t* timeSuffix)
{
    // Checked here as well, so that a bad count raises even when an early return or an empty time
    // part would skip the insertion.
    if (fractionalDigits > kMaxFractionalDigits)
        throw exception::InvalidArgument(kSource, kLineTooManyDigits);
    if (time == AbsTime::min)
        return WideString();

    const WideString date = dateFormat ? WideString(dateFormat) : DefaultDateFormat();
    WideString clock = timeFormat ? WideString(timeFormat) : DefaultTimeFormat();
    // The suffix joins the format before the digits go in, so strftime expands its fields too. An
    // empty time part takes no suffix.
    if (timeSuffix && *timeSuffix && !clock.empty()) {
        clock.push_back(u' ');
        clock.append(timeSuffix);
    }
    if (fractionalDigits > 0 && !clock.empty())
        InsertFractionalSeconds(clock, time, fractionalDigits);

    const WideString& first = timeFirst ? clock : date;
    const WideString& second = timeFirst ? date : clock;
    WideString format(first);
    if (!date.empty() && !clock.empty())
        format.push_back(u' ');
    format.append(second);

    std::tm calendar{};
    // With digits shown, the carry has already been applied. Rounding 5.7 to nearest here would
    // print 6.7.
    const bool toNearest = fractionalDigits == 0;
    if (zone == 0)
        AbsTimeToUtcCalendar(time, calendar, toNearest);
    else
        AbsTimeToLocalCalendar(time, calendar, toNearest);

    const NarrowString narrow = bxl::WideToAnsi(format);
    std::array<char, kTextBuffer> text{};
    // A text that does not fit gives nothing rather than a cut one.
    const size_t length = std::strftime(text.data(), text.size(), narrow.c_str(), &calendar);
    return Wide(std::string(text.data(), length).c_str());
}

} // namespace qv::bxl::osdep
