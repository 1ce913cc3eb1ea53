// Bounded text formatting and console printing for code that may run anywhere: no allocation, no lock. Also the
// assertion printer with per-level halting, and the halt for cases that cannot occur.
#pragma once

#include <cstdarg>
#include <cstdint>

/// A buffer size that means no limit.
inline constexpr uint32_t kKPNoLimit = 0xFFFFFFFF;

/// Formats into buffer[0, size) ("%[-+ #0][width|*][.precision|*][h|l|L]conversion" with d i u o x p X c s n % and,
/// shown as a notice, e E f F g G). Returns the characters written before the NUL, or -1 when the text reached the
/// end of the buffer, which then holds no NUL.
int32_t kpFormatToBuffer(char* buffer, uint32_t size, const char* format, va_list arguments);
/// As kpFormatToBuffer, but the buffer always ends in a NUL when size is not 0.
int32_t kpVsnprintf(char* buffer, uint32_t size, const char* format, va_list arguments);

/// Prints the text on the console, unless an interrupt is being resolved on this thread.
void kpPrintToConsole(const char* text);
/// Formats at most 254 characters and prints them; returns the formatter's result.
int32_t kpDebugPrintf(const char* format, ...);

/// Halt flags, read at each assertion: levels 10 and below, 11 to 20, 21 to 30 and above 30.
extern uint32_t kpAssertFatalHalt;
extern uint32_t kpAssertWarningHalt;
extern uint32_t kpAssertNoticeHalt;
extern uint32_t kpAssertInfoHalt;

/// Prints as kpDebugPrintf, then halts when the flag of the level is set.
int32_t kpAssertPrintf(uint32_t level, const char* format, ...);

/// Never returns: logs that the module halted and aborts the process, so that the impossible case is seen at once.
[[noreturn]] void kpHalt();
