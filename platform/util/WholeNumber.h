// The one reader of whole numbers written as text, for every file and argument that holds one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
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

/// A setting's text as its reader takes it, the number that it begins with (as `atoi` reads it: white space skipped,
/// an optional sign, decimal digits), and what is wrong with it, for the line that names it.
struct LeadingNumber
{
    /// Nothing when the text begins with no digits, or with a number beyond 32 bits.
    std::optional<int32_t> value;
    /// The number, saturated at 32 bits; 0 without digits.
    int32_t saturated = 0;
    /// Empty when all of the text is the number; else "is not a number", "is beyond 32 bits" or what follows the
    /// number, "has "abc" after its number".
    std::string wrong;
};
LeadingNumber ReadLeadingNumber(std::string_view text);

} // namespace util
