#include "platform/rpc/PasswordCheck.h"

#include "platform/os/PlatformSettings.h"
#include "platform/rpc/Settings.h"
#include "platform/util/Text.h"
#include "platform/util/WholeNumber.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace {

constexpr const char* kPasswordKey = "password";

/// A signed or unsigned 32-bit word.
std::optional<int32_t> ParseWord(std::string_view text)
{
    const auto number = util::ParseWholeNumber(util::Trim(text), util::NumberForm::signedOrHexadecimal);
    if (!number || *number < INT32_MIN || *number > int64_t{UINT32_MAX})
        return std::nullopt;
    return static_cast<int32_t>(static_cast<uint32_t>(*number));
}

/// The two words of `password`; nothing when none is set, the settings cannot be read or, reported, the setting does
/// not hold two words.
std::optional<std::pair<int32_t, int32_t>> ExpectedWords()
{
    std::optional<os::Settings> settings;
    try {
        settings = os::PlatformSettings();
    } catch (const os::SettingsError&) {
        return std::nullopt;
    }
    const auto setting = settings->Get(rpc::kSettingsSection, kPasswordKey);
    if (!setting)
        return std::nullopt;
    const auto comma = setting->find(',');
    if (comma != std::string::npos) {
        const auto first = ParseWord(std::string_view(*setting).substr(0, comma));
        const auto second = ParseWord(std::string_view(*setting).substr(comma + 1));
        if (first && second)
            return std::pair(*first, *second);
    }
    // The value is a secret, so the report leaves it out.
    os::ReportBadValue(*settings, rpc::kSettingsSection, kPasswordKey, "is not two 32-bit numbers separated by a comma",
                       "every password check fails", true);
    return std::nullopt;
}

} // namespace

int32_t D262(int32_t first, int32_t second)
{
    const auto expected = ExpectedWords();
    if (!expected)
        return rpc::kPasswordRejected;
    // Both words are compared whatever the first gives, so the time taken says nothing about either.
    const bool matches = (expected->first == first) & (expected->second == second);
    return matches ? 0 : rpc::kPasswordRejected;
}
