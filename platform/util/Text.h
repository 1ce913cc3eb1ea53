// Small operations on narrow text. Case and white space are ASCII's, whatever the locale.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace util {

/// How much of a text from outside a message shows.
inline constexpr size_t kShownLimit = 60;

[[gnu::format(printf, 1, 2)]] std::string Printf(const char* format, ...);
[[gnu::format(printf, 1, 0)]] std::string VPrintf(const char* format, va_list arguments);

std::string ToLower(std::string_view text);
/// The names as a sentence lists them: "a", "a and b", "a, b and c".
std::string Listed(std::span<const std::string_view> names);
bool EqualsIgnoringCase(std::string_view left, std::string_view right);

/// The text without its leading and trailing white space.
std::string_view Trim(std::string_view text);

/// The non-empty pieces between any of the separators.
std::vector<std::string_view> Split(std::string_view text, std::string_view separators);

/// The text without the UTF-8 byte-order mark that some editors put before a file's first line.
std::string_view WithoutByteOrderMark(std::string_view text);

/// The first control byte of the text (below the space, or delete) that is not one of `allowed`: a byte that no line
/// of a text file holds, and that would end a text early where it is passed on as a C string.
std::optional<uint8_t> FirstControlByte(std::string_view text, std::string_view allowed = {});

/// Why an INI file's reader leaves out a line that holds a control byte other than a tab, in the words that follow
/// "PATH:LINE: " in its report: "the line holds the control byte \x00 and is left out: "key\x00=1"", the header
/// of a section with the keys of that section. Nothing for a line that holds none.
std::optional<std::string> WhyLineLeftOut(std::string_view line);

/// Whether the text is well-formed UTF-8: no stray or missing continuation byte, no overlong form, no surrogate and
/// nothing past U+10FFFF.
bool IsUtf8(std::string_view text);

/// The text as a message may show it whatever bytes it holds: a byte that is not printable ASCII, a double quote and a
/// backslash are written as "\xNN", and a text longer than `limit` bytes ends in "...".
std::string Escaped(std::string_view text, size_t limit = kShownLimit);
/// The escaped text in double quotes.
std::string Quoted(std::string_view text, size_t limit = kShownLimit);

} // namespace util
