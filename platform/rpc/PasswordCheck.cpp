#include "platform/rpc/PasswordCheck.h"

#include "platform/rpc/Settings.h"
#include "platform/util/Text.h"

#include <charconv>
#include <optional>

namespace {

std::optional<int32_t> ParseWord(std::string_view text)
{
    text = util::Trim(text);
    int base = 10;
    bool negative = false;
    if (text.starts_with('-')) {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    if (negative ? value > uint64_t{1} << 31 : value > UINT32_MAX)
        return std::nullopt;
    const uint32_t word = negative ? static_cast<uint32_t>(0 - value) : static_cast<uint32_t>(value);
    return static_cast<int32_t>(word);
}

} // namespace

int32_t D262(int32_t first, int32_t second)
{
    const auto setting = rpc::Setting("password");
    if (!setting)
        return rpc::kPasswordRejected;
    const auto comma = setting->find(',');
    if (comma == std::string::npos)
        return rpc::kPasswordRejected;
    const auto expectedFirst = ParseWord(std::string_view(*setting).substr(0, comma));
    const auto expectedSecond = ParseWord(std::string_view(*setting).substr(comma + 1));
    if (!expectedFirst || !expectedSecond)
        return rpc::kPasswordRejected;
    // Both words are compared whatever the first gives, so the time taken says nothing about either.
    const bool matches = (*expectedFirst == first) & (*expectedSecond == second);
    return matches ? 0 : rpc::kPasswordRejected;
}
