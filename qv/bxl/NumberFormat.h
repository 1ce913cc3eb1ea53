// The 74 display formats of numbers: general, fixed and exponent notation, zero-padded whole numbers, durations,
// clock times, dates and hexadecimal, chosen by index. Dates and times take the number as days on the serial day
// numbering, where day 1 is 1900-01-01, a 29 February 1900 is counted, and every fourth year is a leap year.
#pragma once

#include "qv/bxl/StringBase.h"

#include <cstdint>

namespace qv::bxl {

inline constexpr unsigned kDisplayFormatCount = 74;
/// Written in place of a value that a format cannot show.
inline constexpr char szOverflow[] = "***************";

/// The display name and the C format of each index.
extern const char* const pszFormat[kDisplayFormatCount];
extern const char* const pszFmt[kDisplayFormatCount];

/// Fields of a day value, in this order, each 16-bit.
enum DateField
{
    kDateYear,
    kDateMonth,
    kDateDay,
    kDateHour,
    kDateMinute,
    kDateSecond,
    kDateMillisecond,
    kDateFieldCount,
};

/// Writes the value in the format; an index above 73 is taken as 0. Answers the length that the formatter reports,
/// which exceeds size - 1 when the text was cut; 0 for a null buffer or a size of 0; minus the length of the overflow
/// mark when the value cannot be shown.
int NumberToAscii(unsigned index, char* buffer, unsigned size, double value);
/// The same into a wide string of any length: the whole text, or the overflow mark.
int NumberToText(double value, int index, WideString& out);
/// The index whose display name is exactly the name; false, with the index untouched, for none.
bool FormatNameToIndex(const char* name, unsigned short* index);
/// The display name cut to the buffer and always terminated; an index above 73 is taken as 0.
char* FormatIndexToName(unsigned index, char* buffer, unsigned size);
/// A count of nanoseconds on the day numbering, shown in days.
int NanosecsToAscii(int64_t nanoseconds, int index, char* buffer, int size);
/// The whole days of the count only, so a time of day shows as 00:00:00.
void NanosecsToText(int64_t nanoseconds, int index, char16_t* out, unsigned outSize);
/// Decomposes a day value into `kDateFieldCount` fields.
void GetDate0(const double* value, unsigned short* fields);
int SetOverflow(char* buffer, unsigned size);

} // namespace qv::bxl
