#include "platform/os/SettingsFile.h"

#include "platform/os/Disk.h"
#include "platform/os/PlatformSettings.h"
#include "platform/util/ReadFile.h"
#include "platform/util/Text.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <system_error>
#include <tuple>

namespace os {
namespace {

void Report(std::string_view controllerPath, const std::string& why)
{
    ReportOnce(std::string(controllerPath) + ": the file cannot be read: " + why +
               "; every setting in it keeps its default");
}

/// Why the file cannot be read, or nothing when it can or is not there; its text in `text` when it can.
std::optional<std::string> WhyUnreadable(std::string_view controllerPath, std::optional<std::string>* text)
{
    if (auto why = WhyUnmapped(controllerPath))
        return why;
    const auto path = MapPath(controllerPath);
    if (!path)
        return std::nullopt;
    std::error_code error;
    std::optional<std::string> bytes = util::ReadFile(*path, error);
    if (error)
        return error.message();
    if (text)
        *text = std::move(bytes);
    return std::nullopt;
}

/// The sections that the readers of each settings file read; the key lines of any other are read by nothing. Only
/// these two files are the controller's settings; a file that the Wirebench host's INI reader is given otherwise is
/// the caller's own, whose sections it knows itself.
struct ReadSections
{
    std::string_view file;
    std::vector<std::string_view> sections;
};

const std::vector<ReadSections>& SectionsRead()
{
    static const std::vector<ReadSections> files = {
        // The messaging core's options and the support library's release-assertion switch.
        {"/qv-rt.ini", {"sarvoXT", "KRD"}},
        // The network variables' poll rate and the time sources' settings.
        {"/c/qv-rt.ini", {"WBRT", "TimeSync"}},
    };
    return files;
}

/// The keys that one reader alone reads, and names when they are none of its own: each key of the section that
/// begins with the prefix. Whether an earlier line of such a key is left out for the later one, or ignored as no
/// setting at all, only that reader knows, so it says it (ReportUnknownSetting, ReportRepeatedSettings).
struct OwnKeys
{
    std::string_view file;
    std::string_view section;
    std::string_view prefix;
    /// Whether the prefix is the whole key.
    bool whole = false;
    /// The reader, where a program may be without it; the others are in every program that reads the file.
    std::optional<SettingsReader> reader = std::nullopt;
};

constexpr OwnKeys kOwnKeys[] = {
    {"/qv-rt.ini", "sarvoXT", "", false, SettingsReader::messagingCore},
    {"/qv-rt.ini", "KRD", "ShowReleaseAsserts", true},
    {"/c/qv-rt.ini", "TimeSync", "source.sntp.", false, SettingsReader::timeSource},
    {"/c/qv-rt.ini", "WBRT", "netvar.", false, SettingsReader::networkVariables},
};

const OwnKeys* OwnerOf(std::string_view controllerPath, const util::IniLine& line)
{
    const auto owns = std::ranges::find_if(kOwnKeys, [&](const OwnKeys& own) {
        return own.file == controllerPath && util::EqualsIgnoringCase(line.section, own.section) &&
               line.key.size() >= own.prefix.size() && (!own.whole || line.key.size() == own.prefix.size()) &&
               util::EqualsIgnoringCase(std::string_view(line.key).substr(0, own.prefix.size()), own.prefix);
    });
    return owns == std::end(kOwnKeys) ? nullptr : owns;
}

/// The readers that this process is without, one bit for each.
std::atomic<unsigned> g_absentReaders{0};

constexpr unsigned Bit(SettingsReader reader)
{
    return 1u << static_cast<unsigned>(reader);
}

std::string_view NameOf(SettingsReader reader)
{
    switch (reader) {
    case SettingsReader::messagingCore: return "the messaging core";
    case SettingsReader::networkVariables: return "the network variables";
    case SettingsReader::timeSource: return "the time source";
    }
    return "a reader";
}

/// The key lines given again, or with a note, that their reader has yet to say, by file, section in lower case and
/// the number of the line that is used.
class RepeatedLines
{
public:
    /// A reading of other text drops what was kept of the file as it was: its lines are no longer there. Readers of
    /// the same text, on other threads, leave each other's lines alone.
    void ForgetOtherText(std::string_view path, size_t text)
    {
        std::scoped_lock hold(m_lock);
        std::erase_if(m_lines, [&](const auto& entry) {
            return std::get<0>(entry.first) == path && m_text[entry.first] != text;
        });
        std::erase_if(m_text, [&](const auto& entry) { return !m_lines.contains(entry.first); });
        std::erase_if(m_notes,
                      [&](const auto& entry) { return std::get<0>(entry.first) == path && entry.second.text != text; });
    }
    void Keep(std::string_view path, size_t text, util::IniLine line)
    {
        std::scoped_lock hold(m_lock);
        const Key where = Where(path, line.section, line.number);
        // A line read again keeps its note said: each line is named once, however often its readers read it.
        if (!line.note.empty()) {
            const auto [note, fresh] = m_notes.try_emplace(where, Note{text, line.note, false});
            if (!fresh && note->second.said)
                line.note.clear();
        }
        m_lines.insert_or_assign(where, std::move(line));
        m_text[where] = text;
    }
    /// The note of the line, to be said with its value, and from then on said: nothing when it has none.
    std::string SayNote(std::string_view path, const std::string& section, unsigned number)
    {
        std::scoped_lock hold(m_lock);
        const Key where = Where(path, section, number);
        const auto note = m_notes.find(where);
        if (note == m_notes.end())
            return {};
        note->second.said = true;
        if (const auto kept = m_lines.find(where); kept != m_lines.end())
            kept->second.note.clear();
        return note->second.note;
    }
    std::optional<util::IniLine> Take(std::string_view path, const std::string& section, unsigned number)
    {
        std::scoped_lock hold(m_lock);
        const auto found = m_lines.find(Where(path, section, number));
        if (found == m_lines.end())
            return std::nullopt;
        util::IniLine line = std::move(found->second);
        m_text.erase(found->first);
        m_lines.erase(found);
        return line;
    }
    std::vector<util::IniLine> TakeSection(std::string_view path, const std::string& section)
    {
        std::scoped_lock hold(m_lock);
        std::vector<util::IniLine> lines;
        const std::string lower = util::ToLower(section);
        for (auto at = m_lines.begin(); at != m_lines.end();) {
            if (std::get<0>(at->first) == path && std::get<1>(at->first) == lower) {
                lines.push_back(std::move(at->second));
                m_text.erase(at->first);
                at = m_lines.erase(at);
            } else {
                ++at;
            }
        }
        return lines;
    }

private:
    using Key = std::tuple<std::string, std::string, unsigned>;
    static Key Where(std::string_view path, const std::string& section, unsigned number)
    {
        return {std::string(path), util::ToLower(section), number};
    }
    std::mutex m_lock;
    std::map<Key, util::IniLine> m_lines;
    /// The text each was read from, by its hash.
    std::map<Key, size_t> m_text;
    /// The notes of the lines kept, whether said or not, with the hash of their text.
    struct Note
    {
        size_t text;
        std::string note;
        bool said;
    };
    std::map<Key, Note> m_notes;
};

RepeatedLines& Repeated()
{
    // Never destroyed: a module's reader may run until the process ends.
    static RepeatedLines* const lines = new RepeatedLines;
    return *lines;
}

std::function<void(unsigned, const std::string&)> ReportTo(std::string_view controllerPath)
{
    return [path = std::string(controllerPath)](unsigned number, const std::string& why) {
        ReportOnce(path + ":" + std::to_string(number) + ": " + why);
    };
}

} // namespace

void SetAbsentSettingsReaders(const std::vector<SettingsReader>& absent)
{
    unsigned bits = 0;
    for (const SettingsReader reader : absent)
        bits |= Bit(reader);
    g_absentReaders.store(bits);
}

bool IsAbsentSettingsReader(SettingsReader reader)
{
    return (g_absentReaders.load() & Bit(reader)) != 0;
}

std::vector<util::IniLine> ReadSettingsLines(std::string_view controllerPath, std::string_view text)
{
    const auto report = ReportTo(controllerPath);
    std::vector<util::IniLine> lines = util::ReadIniLines(text, report);
    const size_t textHash = std::hash<std::string_view>{}(text);
    Repeated().ForgetOtherText(controllerPath, textHash);
    const std::vector<std::string_view>* read = nullptr;
    for (const ReadSections& file : SectionsRead())
        if (file.file == controllerPath)
            read = &file.sections;
    for (const util::IniLine& line : lines) {
        const auto isRead = [&](std::string_view section) { return util::EqualsIgnoringCase(line.section, section); };
        const OwnKeys* owner = OwnerOf(controllerPath, line);
        std::string ignored;
        if (read && std::none_of(read->begin(), read->end(), isRead))
            ignored = "is in a section that nothing reads";
        else if (owner && owner->reader && IsAbsentSettingsReader(*owner->reader))
            ignored = "is for " + std::string(NameOf(*owner->reader)) + ", which this controller does not have";
        if (!ignored.empty()) {
            // No value of the key is used, so each of its lines is said for that alone.
            const std::string why = "[" + util::Escaped(line.section) + "] " + util::Escaped(line.key) + " " + ignored +
                                    ": the line is ignored";
            for (const util::IniLine& each : line.earlier)
                report(each.number, util::WithNote(each, why));
            report(line.number, util::WithNote(line, why));
            continue;
        }
        const bool noted = !line.note.empty() || std::ranges::any_of(line.earlier, [](const util::IniLine& each) {
            return !each.note.empty();
        });
        if (line.earlier.empty() && !noted)
            continue;
        if (owner) {
            Repeated().Keep(controllerPath, textHash, line);
            continue;
        }
        util::ReportRepeatedLines(line, report);
        if (!line.note.empty())
            report(line.number, line.note);
    }
    return lines;
}

void ReportUnknownSetting(std::string_view controllerPath, const util::IniLine& line, std::string_view reader)
{
    const auto report = ReportTo(controllerPath);
    // No value of the key is used, so each of its lines is said for that alone.
    std::vector<util::IniLine> lines = line.earlier;
    util::IniLine last = line;
    // The line as it was read, with its notes, where it was kept for this reader.
    if (auto kept = Repeated().Take(controllerPath, line.section, line.number)) {
        lines = std::move(kept->earlier);
        last = std::move(*kept);
    }
    lines.push_back(std::move(last));
    for (const util::IniLine& each : lines)
        report(each.number,
               util::WithNote(each, "[" + util::Escaped(line.section) + "] " + util::Escaped(line.key) +
                                        " is not a setting of " + std::string(reader) + ": the line is ignored"));
}

void ReportSettingValue(std::string_view controllerPath, const std::string& section, unsigned number,
                        const std::string& why)
{
    const std::string note = Repeated().SayNote(controllerPath, section, number);
    ReportOnce(std::string(controllerPath) + ":" + std::to_string(number) + ": " +
               (note.empty() ? why : note + "; " + why));
}

void ReportRepeatedSettings(std::string_view controllerPath, const std::string& section)
{
    const auto report = ReportTo(controllerPath);
    for (const util::IniLine& line : Repeated().TakeSection(controllerPath, section)) {
        util::ReportRepeatedLines(line, report);
        if (!line.note.empty())
            report(line.number, line.note);
    }
}

std::optional<std::string> ReadSettingsFile(std::string_view controllerPath)
{
    std::optional<std::string> text;
    if (const auto why = WhyUnreadable(controllerPath, &text)) {
        Report(controllerPath, *why);
        return std::nullopt;
    }
    return text;
}

bool ReportUnreadableSettingsFile(std::string_view controllerPath)
{
    const auto why = WhyUnreadable(controllerPath, nullptr);
    if (why)
        Report(controllerPath, *why);
    return why.has_value();
}

} // namespace os
