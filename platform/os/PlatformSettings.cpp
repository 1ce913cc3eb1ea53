#include "platform/os/PlatformSettings.h"

#include "platform/util/StateRoot.h"
#include "platform/util/Text.h"

#include <sys/stat.h>

#include <fstream>
#include <mutex>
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

/// What tells one version of the file from another.
struct Version
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const Version& other) const
    {
        return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

Version VersionOf(const std::string& path)
{
    struct stat found
    {};
    if (::stat(path.c_str(), &found) != 0)
        return {};
    return {true, found.st_dev, found.st_ino, found.st_size, found.st_mtim};
}

} // namespace

SettingsError::SettingsError(std::string_view source, unsigned line, std::string_view problem)
    : std::runtime_error(Message(source, line, problem)), m_line(line)
{}

Settings Settings::Parse(std::string_view text, std::string_view source)
{
    Settings settings;
    std::map<std::string, std::string>* section = nullptr;
    unsigned number = 0;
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
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            throw SettingsError(source, number, "expected \"key = value\" or \"[section]\"");
        const std::string key = util::ToLower(util::Trim(line.substr(0, equals)));
        if (key.empty())
            throw SettingsError(source, number, "a key needs a name");
        if (!section)
            throw SettingsError(source, number, "key \"" + key + "\" comes before any section");
        if (!section->emplace(key, util::Trim(line.substr(equals + 1))).second)
            throw SettingsError(source, number, "key \"" + key + "\" is given twice");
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

Settings PlatformSettings()
{
    static std::mutex lock;
    static Version cachedVersion;
    static Settings cached;

    const std::string path = util::StateRoot() / kFileName;
    const std::scoped_lock guard(lock);
    const Version version = VersionOf(path);
    if (version == cachedVersion)
        return cached;

    Settings settings;
    if (version.exists) {
        std::ostringstream text;
        text << std::ifstream(path, std::ios::binary).rdbuf();
        settings = Settings::Parse(text.str(), kFileName);
    }
    cached = settings;
    cachedVersion = version;
    return settings;
}

std::optional<std::string> PlatformSetting(std::string_view section, std::string_view key)
{
    return PlatformSettings().Get(section, key);
}

} // namespace os
