#include "hosts/timesync/ConfigUtil.h"

#include "platform/os/Disk.h"
#include "platform/os/PlatformSettings.h"
#include "platform/util/ReadFile.h"

#include <charconv>
#include <optional>

namespace nQVTimeSync::nConfigUtil {
namespace {

/// The name that messages give the file.
constexpr const char* kSettingsName = "qv-rt.ini";

/// The file's settings; none when it is missing or, said, cannot be read or is malformed.
std::optional<os::Settings> Settings()
{
    const auto path = os::MapPath(kSettingsFile);
    if (!path)
        return std::nullopt;
    std::error_code error;
    const std::optional<std::string> text = util::ReadFile(*path, error);
    // A file that is there but cannot be read gives the defaults too, but not in silence.
    if (error)
        os::ReportOnce(std::string(kSettingsName) + ": the file cannot be read: " + error.message());
    if (!text)
        return std::nullopt;
    try {
        return os::Settings::Parse(*text, kSettingsName);
    } catch (const os::SettingsError& error) {
        os::ReportOnce(error.what());
        return std::nullopt;
    }
}

std::string KeyOf(const std::string& source, const std::string& key)
{
    return "source." + source + "." + key;
}

} // namespace

std::string getConfigString(const std::string& source, const std::string& key, const std::string& defaultValue)
{
    const auto settings = Settings();
    if (!settings)
        return defaultValue;
    return settings->Get(kSettingsSection, KeyOf(source, key)).value_or(defaultValue);
}

int32_t getConfigInt(const std::string& source, const std::string& key, int32_t defaultValue)
{
    const auto settings = Settings();
    const auto text = settings ? settings->Get(kSettingsSection, KeyOf(source, key)) : std::nullopt;
    if (!text)
        return defaultValue;
    // from_chars takes a minus sign but no plus sign.
    const char* begin = text->data();
    const char* end = begin + text->size();
    if (end - begin > 1 && begin[0] == '+' && begin[1] != '-')
        ++begin;
    int32_t value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc{} || stop != end || begin == end) {
        // Shown as the stand-ins' own settings are: with its line, and escaped.
        os::ReportBadValue(*settings, kSettingsSection, KeyOf(source, key), "is not a number",
                           std::to_string(defaultValue) + " is used instead");
        return defaultValue;
    }
    return value;
}

} // namespace nQVTimeSync::nConfigUtil
