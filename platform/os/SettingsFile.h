// The controller's settings files on its disk ("/qv-rt.ini", "/c/qv-rt.ini"), as every reader of one finds it: a file
// that is not there leaves each setting at its default, and one that is there but cannot be read is said.
#pragma once

#include "platform/util/IniLines.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os {

/// The readers of the controller's settings files that a program may be without: the messaging core, which reads
/// [sarvoXT] of "/qv-rt.ini", the network variables, which read the netvar. keys of [WBRT] of "/c/qv-rt.ini" (and
/// [realtime] of platform.ini, through their real-time client), and the time source, which reads the source.sntp. keys
/// of [TimeSync] of "/c/qv-rt.ini".
enum class SettingsReader
{
    messagingCore,
    networkVariables,
    timeSource,
};

inline constexpr SettingsReader kSettingsReaders[] = {SettingsReader::messagingCore, SettingsReader::networkVariables,
                                                      SettingsReader::timeSource};

/// Tells every later reading of the settings files which of those readers this process is without (none until it
/// is told): each key line that only such a reader reads is then said once, on each of its lines, as ignored
///     /qv-rt.ini:2: [sarvoXT] SarvoXT_PortBase is for the messaging core, which this controller does not have: the
///     line is ignored
/// platform.ini says such a reader's section once, on its header (PlatformSettings). A program says it before it or
/// any of its modules reads a settings file; a later call replaces what an earlier said.
void SetAbsentSettingsReaders(const std::vector<SettingsReader>& absent);

/// Whether this process is without the reader, as SetAbsentSettingsReaders said last.
bool IsAbsentSettingsReader(SettingsReader reader);

/// The bytes of the file, or nothing when it is not there. A file that is there but cannot be read (a folder, one
/// this user may not read, a symbolic link to nothing or out of the disk, a loop of links, a read error) gives
/// nothing too, and is said once through ReportUnreadableSettingsFile.
std::optional<std::string> ReadSettingsFile(std::string_view controllerPath);

/// Says once, when the file is there but cannot be read, why, and that its settings keep their defaults:
///     /c/qv-rt.ini: the file cannot be read: Permission denied; every setting in it keeps its default
/// Answers whether it was so. A reader that could not open the file calls it to tell an unreadable file from none.
bool ReportUnreadableSettingsFile(std::string_view controllerPath);

/// The key lines of a settings file's text, as every reader of the file takes them (util::ReadIniLines), each line
/// that is not taken as written said once with the file and its line. A key line under a section that no reader of
/// the file reads is said too (and kept among the lines, for a writer of the file keeps it), as is one that only a
/// reader this process is without reads (SetAbsentSettingsReaders), and so is the earlier
/// line of a key given again, except for the keys that one reader alone reads (ReportRepeatedSettings). A line's
/// note (a byte-order mark before it) is said in the same line as whatever else is said of it, or alone where
/// nothing else is:
///     /c/qv-rt.ini:4: [Other] source.sntp.port is in a section that nothing reads: the line is ignored
std::vector<util::IniLine> ReadSettingsLines(std::string_view controllerPath, std::string_view text);

/// Says of a key line in a section that a reader reads whole that it is no setting of that reader, and so ignored:
///     /qv-rt.ini:3: [sarvoXT] SarvoXT_PortBsae is not a setting of the messaging core: the line is ignored
/// An earlier line of the same key, given again, is said so too, and not as given again.
void ReportUnknownSetting(std::string_view controllerPath, const util::IniLine& line, std::string_view reader);

/// Says what the reader of a section's own key makes of the value of its line `number`, in one line with the line's
/// note, which from then on is said: ReportRepeatedSettings does not say it again, however often the file is read.
///     /c/qv-rt.ini:3: the line begins with a byte-order mark, which is ignored; [TimeSync] source.sntp.interval =
///     "7x" is not a number: 10 is used instead
void ReportSettingValue(std::string_view controllerPath, const std::string& section, unsigned number,
                        const std::string& why);

/// The reader of a section's own keys (the core's [sarvoXT], [KRD] ShowReleaseAsserts, the time source's source.sntp.*
/// and the network variables' netvar.*) calls this when it has named those that are none of its own: the earlier lines
/// of each of the others that is given again are said, as left out for the later line, and the notes of its lines:
///     /qv-rt.ini:2: [sarvoXT] SarvoXT_PortBase is given again on line 3, whose value is used: "SarvoXT_PortBase=1"
///     is left out
void ReportRepeatedSettings(std::string_view controllerPath, const std::string& section);

} // namespace os
