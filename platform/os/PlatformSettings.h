// The stand-ins' own settings, in $QV_ROOT/platform.ini: outside the disk, so that no remote command reaches them.
//
//     ; a comment
//     [section]
//     key = value
//
// Section and key names ignore letter case; a value is the rest of its line without surrounding white space. A
// byte-order mark before the first line is skipped, and lines may end in CR LF.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace os {

/// A malformed settings text. The message names the file and the line: "platform.ini:3: ...".
class SettingsError : public std::runtime_error
{
public:
    SettingsError(std::string_view source, unsigned line, std::string_view problem);
    unsigned Line() const { return m_line; }

private:
    unsigned m_line;
};

/// One parsed settings text.
class Settings
{
public:
    /// Throws SettingsError for a line that is neither blank, a comment, a section header nor a key with "=", for a
    /// key outside any section, and for a key given twice in one section.
    static Settings Parse(std::string_view text, std::string_view source);

    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    /// The keys of a section, in lower case and sorted, with their values.
    std::vector<std::pair<std::string, std::string>> Keys(std::string_view section) const;
    /// The section names in lower case, sorted.
    std::vector<std::string> Sections() const;
    /// The line of a section's header, for errors in what it says; 0 for a section that is not there.
    unsigned SectionLine(std::string_view section) const;
    /// The line of a key, for errors in its value; the section's line for a key that is not there.
    unsigned KeyLine(std::string_view section, std::string_view key) const;

private:
    std::map<std::string, unsigned> m_sectionLines;
    std::map<std::pair<std::string, std::string>, unsigned> m_keyLines;
    // Keys are kept in lower case.
    std::map<std::string, std::map<std::string, std::string>> m_sections;
};

/// $QV_ROOT/platform.ini as it is now, empty when there is none.
/// Throws SettingsError when the file is malformed.
Settings PlatformSettings();

/// One value of PlatformSettings().
std::optional<std::string> PlatformSetting(std::string_view section, std::string_view key);

} // namespace os
