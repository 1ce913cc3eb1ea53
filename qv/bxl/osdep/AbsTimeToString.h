// Absolute times as text through the C library's strftime: a date part and a time part, in UTC or local time, with up
// to three digits of fractions after every seconds field. Texts are always in the "C" locale: nothing here, or
// anywhere in the library, changes the process's locale.
#pragma once

#include "qv/bxl/AbsTime.h"
#include "qv/bxl/StringBase.h"
#include "qv/bxl/osdep/RecursiveMutex.h"

#include <cstdint>
#include <ctime>

namespace qv::bxl::osdep {

/// Serialises every use of the C library's shared calendar result (gmtime, localtime) in this module.
CriticalSection& TimeConversionGuard();

/// "%x" and "%X", the date and the time of the "C" locale (12/25/07 and 18:00:00).
WideString DefaultDateFormat();
WideString DefaultTimeFormat();
/// The decimal point of the "C" locale.
WideString DecimalSeparator();

/// Null formats take the defaults. `fractionalDigits` above 3 raise `InvalidArgument`; `AbsTime::min` gives the empty
/// text; a time whose seconds since 1970 do not fit in 32 bits raises `OutOfRange`. With fractional digits the seconds
/// are rounded down and the digits rounded to nearest, a carry moving the time on by a second; without them the
/// seconds are rounded to nearest.
WideString AbsTimeToString(AbsTime time, const char16_t* dateFormat, const char16_t* timeFormat,
                           uint32_t fractionalDigits, int32_t zone, bool timeFirst, const char16_t* timeSuffix);

/// Puts the separator and `digits` digits of the time's fraction after every %S and %#S of the format; a fraction
/// that rounds up to a whole second moves the time on by one. No digits change nothing; more than 3 raise
/// `InvalidArgument`.
void InsertFractionalSeconds(WideString& timeFormat, AbsTime& time, uint32_t digits);

/// The calendar form of the time, seconds rounded to nearest or down. `OutOfRange` when the seconds since 1970 do not
/// fit in 32 bits or the platform cannot convert them.
void AbsTimeToUtcCalendar(const AbsTime& time, std::tm& out, bool toNearest);
void AbsTimeToLocalCalendar(const AbsTime& time, std::tm& out, bool toNearest);

/// The real-time clock, read while holding the calendar lock.
AbsTime CurrentTimeLocked();

} // namespace qv::bxl::osdep
