#include "platform/os/SettingsFile.h"

#include "platform/os/Disk.h"
#include "platform/os/PlatformSettings.h"
#include "platform/util/ReadFile.h"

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

} // namespace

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
