#include "hosts/timesync/ConfigUtil.h"

#include "platform/os/Network.h"
#include "platform/os/PlatformSettings.h"
#include "platform/os/SettingsFile.h"
#include "platform/util/IniLines.h"
#include "platform/util/Text.h"

#include <charconv>
#include <optional>
#include <vector>

namespace nQVTimeSync::nConfigUtil {
namespace {

std::string KeyOf(const std::string& source, const std::string& key)
{
    return "source." + source + "." + key;
}

/// The key's line of the file, read as every other reader of the file reads it: the network variables take their
/// own section from it by the same lines. Nothing when the file, the section or the key is missing, or the file
/// cannot be read, which is said.
std::optional<util::IniLine> Line(const std::string& key)
{
    const std::optional<std::string> text = os::ReadSettingsFile(kSettingsFile);
    if (!text)
        return std::nullopt;
    const std::vector<util::IniLine> lines = util::ReadIniLines(*text, [](unsigned number, const std::string& why) {
        os::ReportOnce(std::string(kSettingsFile) + ":" + std::to_string(number) + ": " + why);
    });
    // The last line of a key holds its value.
    std::optional<util::IniLine> found;
    for (const util::IniLine& line : lines)
        if (util::EqualsIgnoringCase(line.section, kSettingsSection) && util::EqualsIgnoringCase(line.key, key))
            found = line;
    return found;
}

/// Said as the stand-ins' own settings are: with the file's path on the disk, the line and the value escaped.
void ReportBadValue(const util::IniLine& line, const std::string& problem, const std::string& instead)
{
    os::ReportOnce(std::string(kSettingsFile) + ":" + std::to_string(line.number) + ": [" + kSettingsSection + "] " +
                   util::Escaped(line.key) + " = " + util::Quoted(util::IniValueText(line.value)) + " " + problem +
                   ": " + instead);
}

} // namespace

std::string getConfigString(const std::string& source, const std::string& key, const std::string& defaultValue)
{
    const auto line = Line(KeyOf(source, key));
    return line ? std::string(util::IniValueText(line->value)) : defaultValue;
}

std::string getConfigAddress(const std::string& source, const std::string& key, const std::string& defaultValue)
{
    const auto line = Line(KeyOf(source, key));
    if (!line)
        return defaultValue;
    const std::string text(util::IniValueText(line->value));
    const std::string instead = "no server is asked";
    if (text.empty()) {
        ReportBadValue(*line, "is empty", instead);
        return defaultValue;
    }
    constexpr uint32_t kNotAnAddress = 0xFFFFFFFF;
    if (const uint32_t address = os::inet_addr(text.c_str()); address != kNotAnAddress || text == "255.255.255.255")
        return os::inet_ntoa(address);
    if (const int address = ::hostGetByName(text.c_str()); address != ERROR)
        return os::inet_ntoa(uint32_t(address));
    ReportBadValue(*line, "is neither an IPv4 address nor a known host name", instead);
    return defaultValue;
}

int32_t getConfigInt(const std::string& source, const std::string& key, int32_t defaultValue)
{
    return getConfigInt(source, key, defaultValue, INT32_MIN, INT32_MAX);
}

int32_t getConfigInt(const std::string& source, const std::string& key, int32_t defaultValue, int32_t least,
                     int32_t most)
{
    const auto line = Line(KeyOf(source, key));
    if (!line)
        return defaultValue;
    const std::string_view text = util::IniValueText(line->value);
    // from_chars takes a minus sign but no plus sign.
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (end - begin > 1 && begin[0] == '+' && begin[1] != '-')
        ++begin;
    int32_t value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    const std::string instead = std::to_string(defaultValue) + " is used instead";
    if (error != std::errc{} || stop != end || begin == end) {
        ReportBadValue(*line, "is not a number", instead);
        return defaultValue;
    }
    if (value < least || value > most) {
        ReportBadValue(*line, "is not from " + std::to_string(least) + " to " + std::to_string(most), instead);
        return defaultValue;
    }
    return value;
}

} // namespace nQVTimeSync::nConfigUtil
