// Narrow, wide and UTF-8 text. The narrow side is ISO 8859-1 in effect: byte b is the wide character b.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qv::bxl {

namespace osdep {

// The encoding is "" (the default) or "US-ASCII", which map alike; any other name raises `InvalidLocale` before
// anything is allocated. Every block is zero-terminated.

std::unique_ptr<char16_t[]> AnsiToWide(const char* first, const char* last, const char* encoding, char16_t*& outLast);
std::unique_ptr<char16_t[]> AnsiToWide(const char* first, const char* last, const char* encoding);
/// The characters before the text's first zero, at most `maxLength` of them.
std::unique_ptr<char16_t[]> AnsiToWide(const char* text, int maxLength, const char* encoding);

/// A character above 0xFF becomes '?'. A null `first` gives a block of the terminator alone.
std::unique_ptr<char[]> WideToAnsi(const char16_t* first, const char16_t* last, const char* encoding, char*& outLast);
std::unique_ptr<char[]> WideToAnsi(const char16_t* first, const char16_t* last, const char* encoding);
std::unique_ptr<char[]> WideToAnsi(const char16_t* text, const char* encoding);

} // namespace osdep

// UTF-8 as the peers speak it: every 16-bit unit is one character, so each surrogate is a 3-byte sequence of its own,
// and the 4-byte forms are refused with `InvalidSequence`.

uint32_t getUTF8Length(const char16_t* first, const char16_t* last);
uint32_t getUTF8Length(const char16_t* text);
std::unique_ptr<char[]> WideToUtf8(const char16_t* first, const char16_t* last);
std::unique_ptr<char[]> WideToUtf8(const char16_t* text);

/// Reads no byte at or beyond `byteCount`. Raises `InvalidSequence` for malformed or cut input.
size_t getWideLengthOfUTF8(const char* utf8, size_t byteCount);
/// Checks the whole input before it allocates.
std::unique_ptr<char16_t[]> Utf8ToWide(const char* utf8, size_t byteCount);

/// The byte count of one code's form (one to six bytes); writes them unless `countOnly`.
size_t encodeUTF8Char(char* out, uint32_t code, bool countOnly);
/// Decodes one sequence of up to three bytes at `in`, which must hold them all.
size_t decodeUTF8Char(char16_t* out, const char* in, bool countOnly);

} // namespace qv::bxl
