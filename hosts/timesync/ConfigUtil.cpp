#include "hosts/timesync/ConfigUtil.h"

#include "platform/os/Disk.h"
#include "platform/os/Log.h"
#include "platform/os/PlatformSettings.h"
#include "platform/util/ReadFile.h"

#include <charconv>
#include <optional>

namespace nQVTimeSync::nConfigUtil {
namespace {

/// The name that messages give the file.
constexpr const char* kSettingsName = "qv-rt.ini";

std::optional<std::string> Setting(const std::string& source, const std::string& key)
{
    const auto path = os::MapPath(kSettingsFile);
    if (!path)
        return std::nullopt;
    std::error_code error;
    const std::optional<std::string> text = util::ReadFile(*path, error);
    // A file that is there but cannot be read gives the defaults too, but not in silence.
    if (error)
        logMsg("%s: the file cannot be read: %s\n", kSettingsName, error.message().c_str());
    if (!text)
        return std::nullopt;
    try {
        return os::Settings::Parse(*text, kSettingsName).Get(kSettingsSection, "source." + source + "." + key);
    } catch (const os::SettingsError& error) {
        logMsg("%s\n", error.what());
        return std::nullopt;
    }
}

} // namespace

std::string getConfigString(const std::string& source, const std::string& key, const std::string& defaultValue)
{
    return Setting(source, key).value_or(defaultValue);
}

int32_t getConfigInt(const std::string& source, const std::string& key, int32_t defaultValue)
{
    const auto text = Setting(source, key);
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
        logMsg("%s: [%s] source.%s.%s \"%s\" is not a number\n", kSettingsFile, kSettingsSection, source.c_str(),
               key.c_str(), text->c_str());
        return defaultValue;
    }
    return value;
}

} // namespace nQVTimeSync::nConfigUtil
