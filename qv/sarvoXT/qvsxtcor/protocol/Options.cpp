#include "qv/sarvoXT/qvsxtcor/protocol/Options.h"

#include "platform/os/PlatformSettings.h"
#include "platform/os/SettingsFile.h"
#include "platform/util/Text.h"
#include "platform/util/WholeNumber.h"
#include "qv/bxl/osdep/INIFileManager.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace qv::sarvoXT::XTCore {

namespace {
constexpr uint32_t I = OptionEntry::k_Integer;
constexpr uint32_t B = OptionEntry::k_Boolean;
/// A buffer must hold at least a message header and one more byte.
constexpr int32_t k_SmallestBuffer = 15;
/// The event queue must hold at least one event, counted as 512 bytes.
constexpr int32_t k_SmallestEventQueue = 512;
constexpr int32_t k_AnyValue = std::numeric_limits<int32_t>::min();
constexpr int32_t k_AnyValueAbove = std::numeric_limits<int32_t>::max();
/// Port 0 is no port to listen on: it asks the system for any.
constexpr int32_t k_FirstPort = 1;
constexpr int32_t k_LastPort = 65535;
constexpr const char k_True[] = "true";

/// Only the word true, in any case, is true.
bool IsTrue(const std::string& text)
{
    if (text.size() != std::strlen(k_True))
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != k_True[i])
            return false;
    return true;
}
} // namespace

OptionEntry Options::configEntries_[k_OptionCount] = {
    {nullptr, 0, true, I, "Receiver_PrimaryBufferSize", "8192", k_SmallestBuffer, k_AnyValueAbove},
    {nullptr, 0, true, I, "Xmitter_MaxBytesToEnqueue", "16777216", 0, k_AnyValueAbove},
    {nullptr, 0, true, I, "XmitBufferFactory_BufferSize", "8192", k_SmallestBuffer, k_AnyValueAbove},
    {nullptr, 0, true, I, "XmitBufferFactory_BuffersToCache", "5", 0, k_AnyValueAbove},
    {nullptr, 0, true, I, "XmitBufferFactory_PruningTimerSecs", "5", 1, k_AnyValueAbove},
    {nullptr, 0, true, I, "XmitBufferFactory_InitialReserveCount", "1024", 0, k_AnyValueAbove},
    {nullptr, 0, true, I, "SarvoXT_NumWorkerThreads", "1", 1, k_AnyValueAbove},
    {nullptr, 0, true, I, "SarvoXT_PortBase", "59110", k_FirstPort, k_LastPort},
    {nullptr, 0, true, I, "SarvoXT_NumPortsToCheck", "100", 1, k_AnyValueAbove},
    {nullptr, 0, true, B, "TraceLog_LogTagNames", "False", 0, k_AnyValueAbove},
    {nullptr, 0, true, I, "TraceLogBufferFactory_BufferSize", "2048", k_SmallestBuffer, k_AnyValueAbove},
    {nullptr, 0, true, I, "TraceLogBufferFactory_BuffersToCache", "5", 0, k_AnyValueAbove},
    {nullptr, 0, true, I, "TraceLogBufferFactory_PruningTimerSecs", "10", 1, k_AnyValueAbove},
    {nullptr, 0, true, I, "TraceLogBufferFactory_InitialReserveCount", "128", 0, k_AnyValueAbove},
    {nullptr, 0, true, I, "Connection_NewConnectionInactivityTimeout", "60", k_AnyValue, k_AnyValueAbove},
    {nullptr, 0, true, I, "Connection_MsgQueueHighWaterMark", "65536", k_SmallestEventQueue, k_AnyValueAbove},
    {nullptr, 0, true, I, "Connection_MsgQueueLowWaterMark", "65536", 0, k_AnyValueAbove},
    {nullptr, 0, true, I, "Receiver_MaxBigBufferToCache", "16384", 0, k_AnyValueAbove},
    {nullptr, 0, true, I, "Xmitter_FlushTimerMsecs", "10", 0, k_AnyValueAbove},
    {nullptr, 0, true, B, "Receiver_CacheBigBuffers", "True", 0, k_AnyValueAbove},
    {nullptr, 0, true, I, "Heartbeat_SendTimeoutSecs", "2", 1, k_AnyValueAbove},
    {nullptr, 0, true, I, "Heartbeat_AbsenceDetectCount", "5", 1, k_AnyValueAbove},
    {nullptr, 0, true, B, "TraceLog_WriteLogHeaderFooter", "False", 0, k_AnyValueAbove},
    {nullptr, 0, true, I, "Connection_AuthMessageInactivitityTimeout", "60", k_AnyValue, k_AnyValueAbove},
};

void Options::load(const Lookup& lookup, const Report& report)
{
    // What is said of each row, said once the range of ports is known, so that a row is named in one line.
    struct Told
    {
        const OptionEntry* row;
        std::string problem;
        std::string instead;
    };
    std::vector<Told> told;
    const auto tell = [&](const OptionEntry& row, const std::string& problem, const std::string& instead) {
        told.push_back({&row, problem, instead});
    };
    bool countGiven = false;
    for (OptionEntry& row : configEntries_) {
        std::optional<std::string> found = lookup ? lookup(row.key) : std::nullopt;
        if (&row == &configEntries_[uint32_t(Option::SarvoXT_NumPortsToCheck)])
            countGiven = found.has_value();
        delete row.text;
        row.text = new std::string(found ? std::move(*found) : std::string(row.defaultText));
        if (row.type == OptionEntry::k_Integer) {
            // The number that the text begins with, as the core has always read it; what is not that number is said.
            const util::LeadingNumber number = util::ReadLeadingNumber(*row.text);
            const int32_t fallback = util::LeadingWholeNumber(row.defaultText);
            const std::string instead = std::string(row.defaultText) + " is used instead";
            // A value the core cannot work with would make it loop, crash or never run, and a port base beyond the
            // ports would listen on one that no line asked for.
            const bool inRange = number.value && *number.value >= row.minimum && *number.value <= row.maximum;
            // A text that begins with no number, or with one beyond 32 bits, is said as such before any range.
            if (!number.value) {
                tell(row, number.wrong, instead);
                row.integerValue = fallback;
            } else if (!inRange) {
                if (row.maximum == k_LastPort)
                    tell(row,
                         "is not a port (" + std::to_string(k_FirstPort) + " to " + std::to_string(k_LastPort) + ")",
                         instead);
                else
                    tell(row, "is less than " + std::to_string(row.minimum), instead);
                row.integerValue = fallback;
            } else {
                row.integerValue = *number.value;
                if (!number.wrong.empty())
                    tell(row, number.wrong, std::to_string(*number.value) + " is used");
            }
        } else {
            row.booleanValue = IsTrue(*row.text);
            // Only true is true; a text that is neither word reads as false, and is said.
            if (!row.booleanValue && !util::EqualsIgnoringCase(*row.text, "false"))
                tell(row, "is not true or false", "false is used");
        }
    }
    // The range of listening ports ends at the last port: past it, the low 16 bits would start again at 0. Said of
    // the count where the file gives one, else of the base.
    OptionEntry& base = configEntries_[uint32_t(Option::SarvoXT_PortBase)];
    OptionEntry& count = configEntries_[uint32_t(Option::SarvoXT_NumPortsToCheck)];
    const int64_t last = int64_t(base.integerValue) + count.integerValue - 1;
    if (count.integerValue > 0 && last > k_LastPort) {
        const int32_t fits = k_LastPort - base.integerValue + 1;
        const OptionEntry& named = countGiven ? count : base;
        const std::string problem = "runs past port " + std::to_string(k_LastPort) + " (SarvoXT_PortBase " +
                                    std::to_string(base.integerValue) + ", SarvoXT_NumPortsToCheck " +
                                    std::to_string(count.integerValue) + ")";
        const std::string instead = fits == 1 ? "port " + std::to_string(k_LastPort) + " is tried"
                                              : "ports " + std::to_string(base.integerValue) + " to " +
                                                    std::to_string(k_LastPort) + " are tried";
        // A row already named for its own value says the cut in the same line, as what then becomes of it.
        const auto already = std::ranges::find(told, &named, &Told::row);
        if (already != told.end())
            already->instead += ", which " + problem + ": " + instead;
        else
            tell(named, problem, instead);
        count.integerValue = fits;
    }
    if (report)
        for (const Told& each : told)
            report(each.row->key, *each.row->text, each.problem, each.instead);
}

void Options::loadFile()
{
    using qv::bxl::NarrowString;
    qv::bxl::osdep::INIFileManager file{NarrowString(k_OptionsFile), NarrowString(k_OptionsSection)};
    const NarrowString section(k_OptionsSection);
    load(
        [&](const char* key) -> std::optional<std::string> {
            NarrowString value;
            if (!file.getString(section, NarrowString(key), value))
                return std::nullopt;
            return std::string(value.c_str());
        },
        [&](const char* key, const std::string& text, const std::string& problem, const std::string& instead) {
            int32_t line = 0;
            const std::string why = std::string("[") + k_OptionsSection + "] " + key + " = " + util::Quoted(text) +
                                    " " + problem + ": " + instead;
            if (file.getLine(section, NarrowString(key), line))
                os::ReportSettingValue(k_OptionsFile, k_OptionsSection, unsigned(line), why);
            else
                os::ReportOnce(std::string(k_OptionsFile) + ": " + why);
        });
    // The section is the core's alone, so a key that is none of its options (most often a misspelt one) sets nothing.
    for (const NarrowString& key : file.keys(section)) {
        const auto isOption = [&](const OptionEntry& row) { return util::EqualsIgnoringCase(key.c_str(), row.key); };
        int32_t line = 0;
        if (std::none_of(std::begin(configEntries_), std::end(configEntries_), isOption) &&
            file.getLine(section, key, line))
            os::ReportUnknownSetting(k_OptionsFile, util::IniLine{k_OptionsSection, key.c_str(), {}, unsigned(line)},
                                     "the messaging core");
    }
    os::ReportRepeatedSettings(k_OptionsFile, k_OptionsSection);
    // The file's other setting, read by each module at its first failed assertion, is judged here too, so that what
    // is said of its line is said at the start.
    qv::bxl::osdep::GetShowAssertDialog();
}

void Options::unload()
{
    for (OptionEntry& row : configEntries_) {
        delete row.text;
        row.text = nullptr;
    }
}

Options::~Options()
{
    unload();
}

} // namespace qv::sarvoXT::XTCore
