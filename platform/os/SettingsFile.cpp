#include "platform/os/SettingsFile.h"

#include "platform/os/Disk.h"
#include "platform/os/PlatformSettings.h"
#include "platform/util/ReadFile.h"
#include "platform/util/Text.h"

#include <algorithm>
#include <system_error>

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

} // namespace

std::vector<util::IniLine> ReadSettingsLines(std::string_view controllerPath, std::string_view text)
{
    const std::string path(controllerPath);
    std::vector<util::IniLine> lines = util::ReadIniLines(text, [&](unsigned number, const std::string& why) {
        ReportOnce(path + ":" + std::to_string(number) + ": " + why);
    });
    const std::vector<std::string_view>* read = nullptr;
    for (const ReadSections& file : SectionsRead())
        if (file.file == controllerPath)
            read = &file.sections;
    if (!read)
        return lines;
    for (const util::IniLine& line : lines) {
        const auto isRead = [&](std::string_view section) { return util::EqualsIgnoringCase(line.section, section); };
        if (std::none_of(read->begin(), read->end(), isRead))
            ReportOnce(path + ":" + std::to_string(line.number) + ": [" + util::Escaped(line.section) + "] " +
                       util::Escaped(line.key) + " is in a section that nothing reads: the line is ignored");
    }
    return lines;
}

void ReportUnknownSetting(std::string_view controllerPath, const util::IniLine& line, std::string_view reader)
{
    ReportOnce(std::string(controllerPath) + ":" + std::to_string(line.number) + ": [" + util::Escaped(line.section) +
               "] " + util::Escaped(line.key) + " is not a setting of " + std::string(reader) +
               ": the line is ignored");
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
