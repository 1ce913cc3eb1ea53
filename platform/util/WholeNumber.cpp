#include "platform/util/WholeNumber.h"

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
    if (text.empty() || end != text.data() + text.size() ||
        (error != std::errc{} && error != std::errc::result_out_of_range))
        return std::nullopt;
    constexpr auto kMost = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (error == std::errc::result_out_of_range || magnitude > kMost)
        return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
}

} // namespace util
