#include "platform/os/PlatformSettings.h"

#include "platform/os/detail/ReportedLines.h"

#include "platform/os/Log.h"
#include "platform/os/SettingsFile.h"
#include "platform/util/ReadFile.h"
#include "platform/util/ReplaceFile.h"
#include "platform/util/StateRoot.h"
#include "platform/util/Text.h"
#include "platform/util/WholeNumber.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <mutex>
#include <set>

namespace os {
namespace {

constexpr std::string_view kFileName = "platform.ini";
/// White space that a line may hold inside it: every other control byte is damage, or would end the text early.
constexpr std::string_view kTab = "\t";

/// The settings that the stand-ins read, by section, with their keys separated by blanks. A section name ending in
/// "." stands for the numbered sections that it begins ("interface.2"); a section without keys takes any key, the name
/// of a host or a user. A reader of a new setting adds it here, or the setting is reported as unknown.
struct KnownSection
{
    std::string_view name;
    std::string_view keys;
    /// The stand-in that alone reads the section, where a build may be without it.
    std::string_view reader = {};
    /// Whether this build has that reader: a section that nothing built reads is said as such, once.
    bool built = true;
    /// The reader as a program may be without it at run time (SetAbsentSettingsReaders): the section is then said as
    /// such, once, as the lines of the controller's own settings files that only that reader reads are.
    std::optional<SettingsReader> absentAs = std::nullopt;
};
/// The thin authentication needs crypt(3), which the target's libraries lack (hosts/security builds it natively).
constexpr bool kThinAuthentication = QV_BUILDS_THIN_AUTHENTICATION != 0;
constexpr KnownSection kKnownSettings[] = {
    {"rpc", "listen password"},
    {"board", "count product serial"},
    {"interface.", "name address netmask ethernet"},
    {"network", "hostname"},
    {"hosts", ""},
    {"security", "machines", "the thin authentication", kThinAuthentication},
    {"users", "", "the thin authentication", kThinAuthentication},
    {"realtime", "service port", "the network variables", true, SettingsReader::networkVariables},
    {"wirebench", "target_class"},
    {"store", "fail_call lock_wait_ms"},
};

std::string Message(std::string_view source, unsigned line, std::string_view problem)
{
    return std::string(source) + ":" + std::to_string(line) + ": " + std::string(problem);
}

bool IsComment(std::string_view line)
{
    return line.starts_with(';') || line.starts_with('#');
}

std::string Shown(int64_t number, Notation notation)
{
    if (notation == Notation::decimal || number <= 0)
        return std::to_string(number);
    return util::Printf("0x%llX", static_cast<unsigned long long>(number));
}

/// The lines reported so far: a reader may run at every call, and its report is news only once.
struct Reported
{
    std::mutex lock;
    std::set<std::string> lines;
};

/// The lines said that are remembered, so that a process reading ever new files stays bounded: past it they are
/// forgotten, and a line met again is said again.
constexpr size_t kMostLinesRemembered = 1024;

Reported& TheReported()
{
    // Never destroyed: a reader may still run while the process exits.
    static Reported* reported = new Reported;
    return *reported;
}

const KnownSection* FindKnownSection(std::string_view name)
{
    for (const KnownSection& known : kKnownSettings) {
        const bool numbered = known.name.ends_with('.');
        if (numbered ? name.starts_with(known.name) && name.size() > known.name.size() : name == known.name)
            return &known;
    }
    return nullptr;
}

/// A section or key that no stand-in reads is most often a misspelt one, which would otherwise look as if it took
/// effect. The report names the line alone: what the user meant is theirs to say.
void ReportUnknownSettings(const Settings& settings)
{
    std::vector<std::pair<unsigned, std::string>> reports;
    for (const std::string& section : settings.Sections()) {
        const KnownSection* known = FindKnownSection(section);
        if (!known) {
            reports.emplace_back(settings.SectionLine(section), "unknown section [" + util::Escaped(section) + "]");
            continue;
        }
        if (!known->built) {
            reports.emplace_back(settings.SectionLine(section), "section [" + util::Escaped(section) + "] is for " +
                                                                    std::string(known->reader) +
                                                                    ", which this build does not have");
            continue;
        }
        if (known->absentAs && IsAbsentSettingsReader(*known->absentAs)) {
            reports.emplace_back(settings.SectionLine(section), "section [" + util::Escaped(section) + "] is for " +
                                                                    std::string(known->reader) +
                                                                    ", which this controller does not have");
            continue;
        }
        if (known->keys.empty())
            continue;
        const auto keys = util::Split(known->keys, " ");
        for (const auto& [key, value] : settings.Keys(section))
            if (std::ranges::find(keys, key) == keys.end())
                reports.emplace_back(settings.KeyLine(section, key),
                                     "unknown key [" + util::Escaped(section) + "] " + util::Escaped(key));
    }
    std::ranges::sort(reports);
    for (const auto& [line, what] : reports)
        ReportOnce(Message(settings.Source(), line, what + ": ignored"));
}

} // namespace

namespace detail {

void ForgetReportedLines()
{
    Reported& reported = TheReported();
    const std::scoped_lock guard(reported.lock);
    reported.lines.clear();
}

} // namespace detail

void ReportOnce(const std::string& line)
{
    Reported& reported = TheReported();
    {
        const std::scoped_lock guard(reported.lock);
        if (reported.lines.contains(line))
            return;
        if (reported.lines.size() >= kMostLinesRemembered)
            reported.lines.clear();
        reported.lines.insert(line);
    }
    logMsg("%s\n", line.c_str());
}

SettingsError::SettingsError(std::string_view source, unsigned line, std::string_view problem)
    : std::runtime_error(Message(source, line, problem)), m_line(line)
{}

SettingsError::SettingsError(std::string_view source, std::string_view problem)
    : std::runtime_error(std::string(source) + ": " + std::string(problem)), m_line(0)
{}

Settings Settings::Parse(std::string_view text, std::string_view source)
{
    Settings settings;
    settings.m_source = source;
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
        // A name or value that holds a control byte would be cut at a NUL, or hold what no text line holds.
        const auto refuseControlBytes = [&](std::string_view text) {
            if (const auto byte = util::FirstControlByte(text, kTab))
                throw SettingsError(source, number,
                                    util::Printf("the line holds the control byte \\x%02X: ", *byte) +
                                        util::Quoted(line));
        };
        if (line.starts_with('[')) {
            if (!line.ends_with(']'))
                throw SettingsError(source, number, "a section header must end with \"]\"");
            refuseControlBytes(line);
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
        refuseControlBytes(line);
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
    const std::filesystem::path file = util::StateRoot() / kFileName;
    // A link out of the state folder would give settings that the folder does not hold, as the disk's settings files
    // are not read through one either; it is said as a file that cannot be read, and the controller does not start.
    bool outside = false;
    if (const std::filesystem::path behind = util::FileBehindLink(file, outside); outside)
        throw SettingsError(kFileName, "the file cannot be read: it leads out of the state folder, to " +
                                           util::Escaped(behind.string(), behind.string().size()));
    std::error_code error;
    const std::optional<std::string> text = util::ReadFile(file, error);
    // A file that is there is the user's settings, whether it can be read or not: it is never taken for none.
    if (error) {
        std::error_code notALink;
        const std::filesystem::path target = std::filesystem::read_symlink(file, notALink);
        const bool toNothing = error == std::errc::no_such_file_or_directory && !notALink;
        throw SettingsError(kFileName, "the file cannot be read: " +
                                           (toNothing ? "it is a symbolic link to " +
                                                            util::Escaped(target.string(), target.string().size()) +
                                                            ", which does not exist"
                                                      : error.message()));
    }
    Settings settings = Settings::Parse(text.value_or(""), kFileName);
    ReportUnknownSettings(settings);
    return settings;
}

std::optional<std::string> PlatformSetting(std::string_view section, std::string_view key)
{
    return PlatformSettings().Get(section, key);
}

void ReportBadValue(const Settings& settings, std::string_view section, std::string_view key, std::string_view problem,
                    std::string_view instead, bool secret)
{
    std::string line = Message(settings.Source(), settings.KeyLine(section, key),
                               "[" + util::Escaped(section) + "] " + util::Escaped(key));
    if (!secret)
        line += " = " + util::Quoted(settings.Get(section, key).value_or(""));
    line += " " + std::string(problem) + ": " + std::string(instead);
    ReportOnce(line);
}

int64_t NumberSetting(const Settings& settings, std::string_view section, std::string_view key, int64_t fallback,
                      int64_t least, int64_t most, Beyond beyond, Notation notation)
{
    const auto text = settings.Get(section, key);
    if (!text)
        return fallback;
    const auto number = util::ParseWholeNumber(*text, util::NumberForm::signedOrHexadecimal);
    if (!number) {
        ReportBadValue(settings, section, key, "is not a number", Shown(fallback, notation) + " is used instead");
        return fallback;
    }
    if (*number >= least && *number <= most)
        return *number;
    const int64_t used = beyond == Beyond::fallback ? fallback : std::clamp(*number, least, most);
    // As every settings reader says it, before any range of its own: no 32-bit field, signed or not, holds it.
    const bool beyond32Bits =
        *number < std::numeric_limits<int32_t>::min() || *number > std::numeric_limits<uint32_t>::max();
    const std::string problem = beyond32Bits      ? std::string("is beyond 32 bits")
                                : *number < least ? "is less than " + Shown(least, notation)
                                                  : "is more than " + Shown(most, notation);
    ReportBadValue(settings, section, key, problem, Shown(used, notation) + " is used instead");
    return used;
}

std::optional<std::string_view> ChoiceSetting(const Settings& settings, std::string_view section, std::string_view key,
                                              std::span<const std::string_view> choices, std::string_view instead)
{
    const auto text = settings.Get(section, key);
    if (!text)
        return std::nullopt;
    const auto found =
        std::ranges::find_if(choices, [&](std::string_view choice) { return util::EqualsIgnoringCase(choice, *text); });
    if (found != choices.end())
        return *found;
    ReportBadValue(settings, section, key, "is not one of " + util::Listed(choices), instead);
    return std::nullopt;
}

std::string TextSetting(const Settings& settings, std::string_view section, std::string_view key,
                        std::string_view fallback)
{
    const auto text = settings.Get(section, key);
    if (!text)
        return std::string(fallback);
    if (!text->empty())
        return *text;
    ReportBadValue(settings, section, key, "is empty", std::string(fallback) + " is used instead");
    return std::string(fallback);
}

} // namespace os
