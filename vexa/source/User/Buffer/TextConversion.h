// The text services of the exports: the one error text of this target, and the plain conversions between 8-bit and
// 16-bit text (narrowing keeps the low byte of each character, widening zero-extends; no code page is involved).
#pragma once

#include <cstdint>

/// Every error code has this text on this target: no message table exists.
inline constexpr char kErrorTextUnavailable[] = "Error strings are not available in RT";

/// Narrows at most size - 1 characters, stopping at the source's terminator, and always terminates. A size of 0 or a
/// null destination writes nothing; a null source gives an empty text.
void UnicodeToMultiByte(char* destination, uint32_t size, const char16_t* source);
/// Widens at most size - 1 characters, stopping at the source's terminator, and always terminates, so a caller's
/// name that fills the buffer is cut rather than left open. A size of 0 or a null destination writes nothing.
void MultiByteToUnicode(char16_t* destination, uint32_t size, const char* source);

/// The error text into size characters, the rest of them 0 and the last always 0. Nothing with an error held or
/// without room; the code and language are not consulted.
void GetErrorTextA(int32_t code, char* text, uint32_t size, int32_t language, int32_t& status);
/// As GetErrorTextA, widened; 0xBFF60003 when its scratch text cannot be had, the caller's buffer then untouched.
void GetErrorTextW(int32_t code, char16_t* text, uint32_t size, int32_t language, int32_t& status);
