#include "hosts/timesync/ConfigUtil.h"

#include "platform/os/Network.h"
#include "platform/os/PlatformSettings.h"
#include "platform/os/SettingsFile.h"
#include "platform/util/IniLines.h"
#include "platform/util/Text.h"
#include "platform/util/WholeNumber.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace nQVTimeSync::nConfigUtil {
namespace {

std::string KeyOf(const std::string& source, const std::string& key)
{
    return "source." + source + "." + key;
}

/// The key lines of the file's section. Nothing when the file cannot be read, which is said.
std::vector<util::IniLine> SectionLines()
{
    const std::optional<std::string> text = os::ReadSettingsFile(kSettingsFile);
    if (!text)
        return {};
    std::vector<util::IniLine> lines = os::ReadSettingsLines(kSettingsFile, *text);
    std::erase_if(lines,
                  [](const util::IniLine& line) { return !util::EqualsIgnoringCase(line.section, kSettingsSection); });
    return lines;
}

/// The key's line of the file, read as every other reader of the file reads it: the network variables take their
/// own section from it by the same lines. Nothing when the file, the section or the key is missing, or the file
/// cannot be read, which is said.
std::optional<util::IniLine> Line(const std::string& key)
{
    // Each key is there once: the reader leaves out the earlier lines of one given twice.
    for (util::IniLine& line : SectionLines())
        if (util::EqualsIgnoringCase(line.key, key))
            return std::move(line);
    return std::nullopt;
}

/// Said as the stand-ins' own settings are: with the file's path on the disk, the line and the value escaped.
void ReportBadValue(const util::IniLine& line, const std::string& problem, const std::string& instead)
{
    os::ReportSettingValue(kSettingsFile, line.section, line.number,
                           std::string("[") + kSettingsSection + "] " + util::Escaped(line.key) + " = " +
                               util::Quoted(util::IniValueText(line.value)) + " " + problem + ": " + instead);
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
    if (const auto address = os::ReadDottedDecimal(text))
        return os::inet_ntoa(*address);
    if (const int address = ::hostGetByName(text.c_str()); address != ERROR)
        return os::inet_ntoa(uint32_t(address));
    // The short, octal and hexadecimal forms ask another server than they seem to: "010.0.0.1" is 8.0.0.1 there.
    constexpr uint32_t kNotAnAddress = 0xFFFFFFFF;
    if (os::inet_addr(text.c_str()) != kNotAnAddress) {
        ReportBadValue(*line, std::string("is ") + os::kNotDottedDecimal, instead);
        return defaultValue;
    }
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
    // Read whole: a number with anything after it is no number here, and one beyond 32 bits is said as such.
    const util::LeadingNumber number = util::ReadLeadingNumber(text);
    const std::string instead = std::to_string(defaultValue) + " is used instead";
    if (!number.value || !number.wrong.empty()) {
        ReportBadValue(*line, number.value ? "is not a number" : number.wrong, instead);
        return defaultValue;
    }
    const int32_t value = *number.value;
    if (value < least || value > most) {
        ReportBadValue(*line, "is not from " + std::to_string(least) + " to " + std::to_string(most), instead);
        return defaultValue;
    }
    return value;
}

void reportOtherKeys(const std::string& source, const std::vector<std::string>& keys)
{
    const std::string prefix = KeyOf(source, "");
    for (const util::IniLine& line : SectionLines()) {
        if (line.key.size() < prefix.size() || !util::EqualsIgnoringCase(line.key.substr(0, prefix.size()), prefix))
            continue;
        const auto isKey = [&](const std::string& key) {
            return util::EqualsIgnoringCase(line.key.substr(prefix.size()), key);
        };
        if (std::none_of(keys.begin(), keys.end(), isKey))
            os::ReportUnknownSetting(kSettingsFile, line, "the " + source + " time source");
    }
    os::ReportRepeatedSettings(kSettingsFile, kSettingsSection);
}

} // namespace nQVTimeSync::nConfigUtil
