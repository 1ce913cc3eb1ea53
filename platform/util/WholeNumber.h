// The one reader of whole numbers written as text, for every file and argument that holds one.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace util {

/// How a text may write a whole number.
enum class NumberForm
{
    /// Decimal digits alone, as the system's own files write a number.
    digits,
    /// An optional minus sign, then decimal digits or "0x" and hexadecimal digits, as a person may write one.
    signedOrHexadecimal,
};

/// The number that the whole of `text` writes in `form`; nothing for an empty text or any other byte. A number
/// beyond 64 bits saturates, so a caller's range check refuses it as it refuses any other number out of range.
std::optional<int64_t> ParseWholeNumber(std::string_view text, NumberForm form);

/// The number at the start of `text` as `atoi` reads it: white space skipped, an optional sign, then decimal digits
/// up to the first other byte; 0 when there are none. A number beyond 32 bits saturates where `atoi` would take it
/// as any number at all, so a caller's range check refuses it.
int32_t LeadingWholeNumber(std::string_view text);

} // namespace util
