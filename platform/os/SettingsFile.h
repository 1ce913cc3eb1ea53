// The controller's settings files on its disk ("/qv-rt.ini", "/c/qv-rt.ini"), as every reader of one finds it: a file
// that is not there leaves each setting at its default, and one that is there but cannot be read is said.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace os {

/// The bytes of the file, or nothing when it is not there. A file that is there but cannot be read (a folder, one
/// this user may not read, a symbolic link to nothing or out of the disk, a loop of links, a read error) gives
/// nothing too, and is said once through ReportUnreadableSettingsFile.
std::optional<std::string> ReadSettingsFile(std::string_view controllerPath);

/// Says once, when the file is there but cannot be read, why, and that its settings keep their defaults:
///     /c/qv-rt.ini: the file cannot be read: Permission denied; every setting in it keeps its default
/// Answers whether it was so. A reader that could not open the file calls it to tell an unreadable file from none.
bool ReportUnreadableSettingsFile(std::string_view controllerPath);

} // namespace os
