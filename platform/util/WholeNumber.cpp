/*
 * Reads whole numbers from text by parsing an unsigned magnitude with from_chars and applying the
 * sign afterwards, so that the limits can be checked before anything is negated. ParseWholeNumber
 * demands that the whole text be the number, while LeadingWholeNumber takes what the text begins
 * with. ReadLeadingNumber calls the latter for its saturated value, then walks the text again to
 * tell what is wrong with it.
 */
#include "platform/util/WholeNumber.h"

#include "platform/util/Text.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

namespace util {

std::optional<int64_t> ParseWholeNumber(std::string_view text, NumberForm form)
{
    constexpr int kDecimal = 10;
    constexpr int kHexadecimal = 16;
    bool negative = false;
    int base = kDecimal;
    if (form == NumberForm::signedOrHexadecimal) {
        // In the digits form a minus sign is left in place, and from_chars then refuses it. Here
        // it goes before the prefix is looked for, so "-0x10" gives -16.
        negative = text.starts_with('-');
        if (negative)
            text.remove_prefix(1);
        if (text.starts_with("0x") || text.starts_with("0X")) {
            base = kHexadecimal;
            text.remove_prefix(2);
        }
    }
    // from_chars takes no sign of an unsigned number, so the digits are all that is left.
    uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // When the number is out of range, end still points past its last digit, so trailing bytes are
    // refused for a huge number too. "0x" alone leaves an empty text and gives nothing.
    if (text.empty() || end != text.data() + text.size() ||
        (error != std::errc{} && error != std::errc::result_out_of_range))
        return std::nullopt;
    constexpr auto kMost = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    // from_chars leaves magnitude at 0 when it is out of range, so the error has to be asked as
    // well. The magnitude of the least int64_t, 2^63, also lands here and gets its exact value.
    if (error == std::errc::result_out_of_range || magnitude > kMost)
        return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
}

int32_t LeadingWholeNumber(std::string_view text)
{
    // The white space of the C locale, as atoi skips it.
    const size_t start = text.find_first_not_of(" \t\n\v\f\r");
    if (start == std::string_view::npos)
        return 0;
    text.remove_prefix(start);
    const bool negative = text.starts_with('-');
    // Only one sign is skipped: "+-5" leaves "-5", in which from_chars finds no digit, so the
    // result is 0.
    if (negative || text.starts_with('+'))
        text.remove_prefix(1);
    uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (end == text.data())
        return 0;
    constexpr auto kMost = static_cast<int64_t>(std::numeric_limits<int32_t>::max());
    constexpr auto kLeast = static_cast<int64_t>(std::numeric_limits<int32_t>::min());
    // One past the maximum is let through because -2147483648 is valid; a positive 2147483648 is
    // brought down to 2147483647 by the clamp.
    if (error == std::errc::result_out_of_range || magnitude > uint64_t(kMost) + 1)
        return negative ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
    const int64_t number = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return static_cast<int32_t>(std::clamp(number, kLeast, kMost));
}

LeadingNumber ReadLeadingNumber(std::string_view text)
{
    constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";
    LeadingNumber number;
    number.saturated = LeadingWholeNumber(text);
    const size_t first = text.find_first_not_of(kWhiteSpace);
    std::string_view rest = first == std::string_view::npos ? std::string_view{} : text.substr(first);
    if (rest.starts_with('-') || rest.starts_with('+'))
        rest.remove_prefix(1);
    const size_t digits = std::min(rest.find_first_not_of("0123456789"), rest.size());
    if (digits == 0) {
        number.wrong = "is not a number";
        return number;
    }
    // The text has a digit by now, so first is not npos, with which substr would throw.
    const bool negative = text.substr(first).starts_with('-');
    uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + digits, magnitude);
    rest.remove_prefix(digits);
    constexpr auto kMost = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
    if (error == std::errc::result_out_of_range || magnitude > kMost + (negative ? 1 : 0)) {
        number.wrong = "is beyond 32 bits";
        return number;
    }
    const int64_t signedValue = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    number.value = int32_t(signedValue);
    // White space after the number is dropped only at the end of the text: "12 " has nothing
    // wrong, while "12 ms " keeps the value 12 and reports " ms".
    const size_t last = rest.find_last_not_of(kWhiteSpace);
    rest = last == std::string_view::npos ? std::string_view{} : rest.substr(0, last + 1);
    if (!rest.empty())
        number.wrong = "has " + Quoted(rest) + " after its number";
    return number;
}

} // namespace util
