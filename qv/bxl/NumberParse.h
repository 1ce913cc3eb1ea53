// Parsers of the texts that the display formats write: numbers in decimal, exponent or hexadecimal notation,
// durations of the form days:hours:minutes:seconds, dates with an optional clock time in a format's field order, and
// yes or no words. Each returns true and writes its result only when the whole text is valid.
#pragma once

#include <atomic>
#include <cstdint>

namespace qv::bxl {

/// The year against which two-digit years and dates without a year are read: 0 until the first date needs it, then
/// the local year of that moment (1988 at the least), kept for the life of the process.
extern std::atomic<uint16_t> wYear;

bool AsciiToNumber(const char* text, double* out);
/// A duration in days.
bool AsciiToDays(const char* text, double* out);
/// A date and clock time as a day value; the field order follows the format index (day first for 51 to 55 and 67 to
/// 69, year first for 70 to 72, month first for any other). A date written with '-' is year-month-day.
bool AsciiToDateTime(const char* text, double* out, int index);
/// A number, else a duration, else a date.
bool AsciiToValue(const char* text, double* out, int index);
bool AsciiToBool(const char* text, bool* out);
bool TextToBool(const char16_t* text, bool* out);
/// The serial day number of a date.
unsigned short DateToDays(unsigned day, unsigned month, unsigned year);

bool AsciiToDouble(const char* text, double* out);
bool TextToDouble(const char16_t* text, double* out);
/// A duration, else a date in month-day-year order.
bool AsciiToDayValue(const char* text, double* out);
bool TextToDayValue(const char16_t* text, double* out);
/// As `AsciiToDayValue`, in whole seconds from the text's fields, as nanoseconds.
bool AsciiToNanosecs(const char* text, int64_t* out);
bool TextToNanosecs(const char16_t* text, int64_t* out);

} // namespace qv::bxl
