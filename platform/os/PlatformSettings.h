// The stand-ins' own settings, in $QV_ROOT/platform.ini: outside the disk, so that no remote command reaches them.
//
//     ; a comment
//     [section]
//     key = value
//
// Section and key names ignore letter case; a value is the rest of its line without surrounding white space. A
// byte-order mark before the first line is skipped, and lines may end in CR LF.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace os {

/// A malformed settings text. The message names the file and the line: "platform.ini:3: ...", or the file alone when
/// it cannot be read at all: "platform.ini: ...".
class SettingsError : public std::runtime_error
{
public:
    SettingsError(std::string_view source, unsigned line, std::string_view problem);
    SettingsError(std::string_view source, std::string_view problem);
    /// 0 for a file that cannot be read.
    unsigned Line() const { return m_line; }

private:
    unsigned m_line;
};

/// One parsed settings text.
class Settings
{
public:
    /// Throws SettingsError for a line that is neither blank, a comment, a section header nor a key with "=", for a
    /// name or value holding a control byte other than a tab (a NUL would end it early wherever it is passed on), for
    /// a key outside any section, and for a key given twice in one section.
    static Settings Parse(std::string_view text, std::string_view source);

    /// The name that messages give the file: "platform.ini".
    const std::string& Source() const { return m_source; }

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
    std::string m_source;
    std::map<std::string, unsigned> m_sectionLines;
    std::map<std::pair<std::string, std::string>, unsigned> m_keyLines;
    // Keys are kept in lower case.
    std::map<std::string, std::map<std::string, std::string>> m_sections;
};

/// $QV_ROOT/platform.ini as it is now, empty when there is none. Each section and key that no stand-in reads is
/// reported once, as a misspelt setting would otherwise look as if it took effect,
///     platform.ini:1: unknown section [bored]: ignored
/// and so is, on its header, each section whose one reader the build or the process is without
/// (SetAbsentSettingsReaders), with all its lines. Throws SettingsError when the file is malformed, or is there but
/// cannot be read.
Settings PlatformSettings();

/// One value of PlatformSettings().
std::optional<std::string> PlatformSetting(std::string_view section, std::string_view key);

// A reader that cannot take a value as it stands uses another in its place and says so, through ReportBadValue.

/// Tells the system log of a settings file's problem the first time that the process meets it: a reader may run at
/// every call, and its report is news only once. Only the last thousand or so lines are remembered, so a process
/// that reads many files with many different problems says an old one again rather than keep them all.
void ReportOnce(const std::string& line);

/// Tells the system log of a value that its reader cannot take as it stands: the file, the line, the value, what is
/// wrong with it and what is used in its place, once per process for each such line,
///     platform.ini:4: [board] count = "9" is more than 8: 8 is used instead
/// A secret's value is left out.
void ReportBadValue(const Settings& settings, std::string_view section, std::string_view key, std::string_view problem,
                    std::string_view instead, bool secret = false);

/// What a number reader gives for a number beyond its range.
enum class Beyond
{
    nearestBound,
    fallback,
};

/// How a reader writes a number in its reports.
enum class Notation
{
    decimal,
    hexadecimal,
};

/// [section] key as a whole number from `least` to `most` (util::NumberForm::signedOrHexadecimal); `fallback` when the
/// key is missing. A value that is not a number gives `fallback`, and one beyond the range what `beyond` says, each
/// reported.
int64_t NumberSetting(const Settings& settings, std::string_view section, std::string_view key, int64_t fallback,
                      int64_t least, int64_t most, Beyond beyond = Beyond::nearestBound,
                      Notation notation = Notation::decimal);

/// [section] key as one of `choices`, whatever its letter case, in the spelling of `choices`; nothing when the key is
/// missing or, reported with `instead`, holds another text.
std::optional<std::string_view> ChoiceSetting(const Settings& settings, std::string_view section, std::string_view key,
                                              std::span<const std::string_view> choices, std::string_view instead);

/// [section] key as a text; `fallback` when the key is missing or, reported, empty.
std::string TextSetting(const Settings& settings, std::string_view section, std::string_view key,
                        std::string_view fallback);

} // namespace os
