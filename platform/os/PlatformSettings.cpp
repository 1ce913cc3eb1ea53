#include "platform/os/PlatformSettings.h"

#include "platform/util/StateRoot.h"
#include "platform/util/Text.h"

#include <fstream>
#include <sstream>

namespace os {
namespace {

constexpr std::string_view kFileName = "platform.ini";

std::string Message(std::string_view source, unsigned line, std::string_view problem)
{
    return std::string(source) + ":" + std::to_string(line) + ": " + std::string(problem);
}

bool IsComment(std::string_view line)
{
    return line.starts_with(';') || line.starts_with('#');
}

} // namespace

SettingsError::SettingsError(std::string_view source, unsigned line, std::string_view problem)
    : std::runtime_error(Message(source, line, problem)), m_line(line)
{}

Settings Settings::Parse(std::string_view text, std::string_view source)
{
    Settings settings;
    std::map<std::string, std::string>* section = nullptr;
    std::string sectionName;
    unsigned number = 0;
    text = util::WithoutByteOrderMark(text);
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = util::Trim(text.substr(start, end - start));
        start = end + 1;
        ++number;

        if (line.empty() || IsComment(line))
            continue;
        if (line.starts_with('[')) {
            if (!line.ends_with(']'))
                throw SettingsError(source, number, "a section header must end with \"]\"");
            const std::string name = util::ToLower(util::Trim(line.substr(1, line.size() - 2)));
            if (name.empty())
                throw SettingsError(source, number, "a section needs a name");
            section = &settings.m_sections[name];
            settings.m_sectionLines.emplace(name, number);
            sectionName = name;
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            throw SettingsError(source, number,
                                "expected \"key = value\" or \"[section]\", found " + util::Quoted(line));
        const std::string_view written = util::Trim(line.substr(0, equals));
        const std::string key = util::ToLower(written);
        if (key.empty())
            throw SettingsError(source, number, "a key needs a name");
        if (!section)
            throw SettingsError(source, number, "key " + util::Quoted(written) + " comes before any section");
        if (!section->emplace(key, util::Trim(line.substr(equals + 1))).second)
            throw SettingsError(source, number, "key " + util::Quoted(written) + " is given twice");
        settings.m_keyLines.emplace(std::pair(sectionName, key), number);
    }
    return settings;
}

std::optional<std::string> Settings::Get(std::string_view section, std::string_view key) const
{
    const auto found = m_sections.find(util::ToLower(section));
    if (found == m_sections.end())
        return std::nullopt;
    const auto value = found->second.find(util::ToLower(key));
    if (value == found->second.end())
        return std::nullopt;
    return value->second;
}

std::vector<std::string> Settings::Sections() const
{
    std::vector<std::string> names;
    for (const auto& [name, keys] : m_sections)
        names.push_back(name);
    return names;
}

std::vector<std::pair<std::string, std::string>> Settings::Keys(std::string_view section) const
{
    const auto found = m_sections.find(util::ToLower(section));
    if (found == m_sections.end())
        return {};
    return {found->second.begin(), found->second.end()};
}

unsigned Settings::SectionLine(std::string_view section) const
{
    const auto found = m_sectionLines.find(util::ToLower(section));
    return found == m_sectionLines.end() ? 0 : found->second;
}

unsigned Settings::KeyLine(std::string_view section, std::string_view key) const
{
    const auto found = m_keyLines.find(std::pair(util::ToLower(section), util::ToLower(key)));
    return found == m_keyLines.end() ? SectionLine(section) : found->second;
}

Settings PlatformSettings()
{
    // Read at every call: the file is small, and a test may change it at any moment.
    const auto path = util::StateRoot() / kFileName;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {};
    std::ostringstream text;
    text << file.rdbuf();
    return Settings::Parse(text.str(), kFileName);
}

std::optional<std::string> PlatformSetting(std::string_view section, std::string_view key)
{
    return PlatformSettings().Get(section, key);
}

} // namespace os
