// The controller's INI files as a user leaves them, read by every reader of each: the messaging core's options (as
// the core and the controller read "/qv-rt.ini"), the Wirebench host's INI object, the network variables' store and
// the time source's settings (as they read "/c/qv-rt.ini"), or, as a controller built without the messaging core
// reads them, only the release-assertion switch, the host's INI object and the time source's settings, with the
// lines of the two readers it is without named as ignored. The input is written as both files. Each line must be
// taken as written, with the value that each reader got, or named in the system log with its file and line, never
// both, never neither; and a reader of a key whose line is named, or absent, uses what the documented form says is
// used instead. What each line should be comes from the files' documented form, what it was from the readers'
// answers and the log, so that a reader that drops, changes or takes a line that the log leaves out is a finding.
#include "fuzz/Input.h"
#include "fuzz/Root.h"
#include "fuzz/settings_files/Search.h"

#include "hosts/timesync/ConfigUtil.h"
#include "platform/os/SettingsFile.h"
#include "platform/os/detail/ReportedLines.h"
#include "platform/util/Text.h"
#include "qv/bxl/osdep/INIFileManager.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Options.h"
#include "velnor/source/config/ConfigManager.h"
#include "velnor/source/config/IniFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace settings_search {
namespace {

constexpr const char* kCorePath = "/qv-rt.ini";
constexpr const char* kCardPath = "/c/qv-rt.ini";
constexpr std::string_view kMark = "\xEF\xBB\xBF";
constexpr int32_t kLastPort = 65535;

/// A value as the documented form reads it: trimmed, without one pair of enclosing quotes.
std::string Unquoted(std::string_view stored)
{
    std::string_view text = util::Trim(stored);
    if (text.size() > 1 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        text = text.substr(1, text.size() - 2);
    return std::string(text);
}

/// The number that a text begins with, as the readers have always read it: after any white space, an optional sign
/// and decimal digits.
struct Leading
{
    enum class Kind
    {
        none,   ///< no digits at the start
        beyond, ///< beyond 32 bits
        number,
    } kind = Kind::none;
    int64_t value = 0;
    std::string_view tail; ///< what follows the number
    size_t spaces = 0;     ///< the white space before it
};

Leading LeadingNumber(std::string_view text)
{
    Leading leading;
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
        ++at;
    const size_t spaces = at;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        ++at;
    const size_t first = at;
    bool beyond = false;
    int64_t magnitude = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        magnitude = magnitude * 10 + (text[at] - '0');
        if (magnitude > int64_t(INT32_MAX) + 1)
            beyond = true, magnitude = int64_t(INT32_MAX) + 1;
    }
    if (at == first)
        return leading;
    const int64_t value = negative ? -magnitude : magnitude;
    leading.tail = text.substr(at);
    leading.spaces = spaces;
    if (beyond || value > INT32_MAX || value < INT32_MIN) {
        leading.kind = Leading::Kind::beyond;
        return leading;
    }
    leading.kind = Leading::Kind::number;
    leading.value = value;
    return leading;
}

/// A whole decimal number with an optional sign, within 32 bits.
std::optional<int64_t> Whole(std::string_view text)
{
    const Leading leading = LeadingNumber(text);
    if (leading.kind != Leading::Kind::number || !leading.tail.empty() || leading.spaces != 0)
        return std::nullopt;
    return leading.value;
}

/// One line of the file as its documented form says it must be read.
struct Expected
{
    enum class Kind
    {
        blank,  ///< blank or a comment: taken, and never named
        header, ///< a header as written
        named,  ///< a line that is not taken as written: it must be named
        key,    ///< a key line that is taken
    } kind = Kind::blank;
    bool marks = false; ///< a byte-order mark that is not the file's first is named
    std::string section;
    std::string key;
    std::string value;  ///< as written after "="
    unsigned again = 0; ///< for a key line given again later in its section, the number of the key's last line
};

std::vector<Expected> Model(std::string_view text)
{
    std::vector<Expected> lines;
    std::string current;
    std::map<std::pair<std::string, std::string>, size_t> last;
    std::map<std::pair<std::string, std::string>, std::vector<size_t>> earlier;
    for (const std::string_view raw : Lines(text)) {
        std::string_view line = util::Trim(raw);
        Expected expected;
        size_t marks = 0;
        for (; line.starts_with(kMark); ++marks)
            line = util::Trim(line.substr(kMark.size()));
        expected.marks = marks > (lines.empty() ? 1u : 0u);
        if (line.empty() || line.front() == '#' || line.front() == ';') {
        } else if (HasControlByte(line)) {
            expected.kind = Expected::Kind::named;
            if (line.front() == '[')
                current.clear();
        } else if (line.front() == '[') {
            const size_t close = line.find(']');
            const std::string_view inside = line.substr(1, close == line.npos ? line.npos : close - 1);
            const std::string_view after = close == line.npos ? "" : util::Trim(line.substr(close + 1));
            current = std::string(util::Trim(inside));
            const bool asWritten = close != line.npos && !inside.empty() && util::Trim(inside) == inside &&
                                   (after.empty() || after.front() == '#' || after.front() == ';');
            expected.kind = asWritten ? Expected::Kind::header : Expected::Kind::named;
        } else {
            const size_t equals = line.find('=');
            const std::string key(equals == line.npos ? "" : util::Trim(line.substr(0, equals)));
            if (key.empty() || current.empty()) {
                expected.kind = Expected::Kind::named;
            } else {
                expected =
                    Expected{Expected::Kind::key, expected.marks, current, key, std::string(line.substr(equals + 1))};
                // The last line of a key is taken; every earlier one is named, for the last.
                const auto [at, fresh] = last.try_emplace({util::ToLower(current), util::ToLower(key)}, lines.size());
                if (!fresh) {
                    lines[at->second].kind = Expected::Kind::named;
                    earlier[at->first].push_back(at->second);
                    at->second = lines.size();
                }
            }
        }
        lines.push_back(std::move(expected));
    }
    for (const auto& [names, before] : earlier)
        for (const size_t line : before)
            lines[line].again = unsigned(last.at(names)) + 1;
    return lines;
}

/// What a reader makes of its key: whether the line must be named, and the value that the reader then uses, as
/// text. For a key that no line gives, never named, and the default.
struct Fate
{
    bool named = false;
    std::string value;
    /// White space inside the quotes around a number changes no value, and the form leaves open whether it is named
    /// and whether the number or the default is used.
    bool eitherWay = false;
    std::string fallback;
};

/// A reader of one key, with the value that it used.
struct ValueReader
{
    const char* path; ///< the file that it reads
    std::string section;
    std::string key;
    std::function<Fate(const std::optional<std::string>& text)> expect;
    std::string used;
};

/// A number that the reader takes by its leading digits, naming what follows them; `fallback` for no number, one
/// beyond 32 bits, and one outside `least` to `most`.
Fate LeadingFate(const std::optional<std::string>& text, int64_t fallback, int64_t least, int64_t most)
{
    if (!text)
        return {false, std::to_string(fallback)};
    const Leading leading = LeadingNumber(*text);
    if (leading.kind != Leading::Kind::number || leading.value < least || leading.value > most)
        return {true, std::to_string(fallback)};
    const bool spaced = leading.spaces != 0 || (!leading.tail.empty() && util::Trim(leading.tail).empty());
    return {!leading.tail.empty() && !spaced, std::to_string(leading.value), spaced, std::to_string(fallback)};
}

/// A number that the reader takes whole; `fallback` for anything else and for one outside `least` to `most`.
Fate WholeFate(const std::optional<std::string>& text, int64_t fallback, int64_t least, int64_t most)
{
    if (!text)
        return {false, std::to_string(fallback)};
    const auto number = Whole(util::Trim(*text));
    if (!number || *number < least || *number > most)
        return {true, std::to_string(fallback)};
    return {false, std::to_string(*number), util::Trim(*text) != *text, std::to_string(fallback)};
}

/// A boolean of "true" or "false" in any case, and the further words that `trueWords` and `falseWords` give.
Fate BooleanFate(const std::optional<std::string>& text, bool fallback, std::vector<std::string_view> trueWords,
                 std::vector<std::string_view> falseWords)
{
    if (!text)
        return {false, fallback ? "true" : "false"};
    const std::string word = util::ToLower(*text);
    trueWords.push_back("true");
    falseWords.push_back("false");
    for (const auto w : trueWords)
        if (word == w)
            return {false, "true"};
    for (const auto w : falseWords)
        if (word == w)
            return {false, "false"};
    return {true, "false"};
}

/// One of the messaging core's 24 options of [sarvoXT], as the core's settings are documented: its key, whether it
/// is a boolean, its default, and the least and greatest number that the core can work with.
struct CoreOption
{
    const char* key;
    bool boolean;
    const char* fallback;
    int64_t least = INT32_MIN;
    int64_t most = INT32_MAX;
};

/// A message is a 14-byte header and its body, so a buffer that receives or sends one holds at least one more byte.
constexpr int64_t kSmallestBuffer = 15;
/// A connection's event queue counts 512 bytes for each event, and must hold one.
constexpr int64_t kEventBytes = 512;

/// The options in their documented order. A count of buffers or entries may be 0; a size must hold a message, a
/// period, a thread count and a count of heartbeats must be 1 or more, the port base is a port, and the count of
/// ports to try at least 1. The two timeouts of a connection take any number, as a time already past.
constexpr CoreOption kCoreOptions[] = {
    {"Receiver_PrimaryBufferSize", false, "8192", kSmallestBuffer},
    {"Xmitter_MaxBytesToEnqueue", false, "16777216", 0},
    {"XmitBufferFactory_BufferSize", false, "8192", kSmallestBuffer},
    {"XmitBufferFactory_BuffersToCache", false, "5", 0},
    {"XmitBufferFactory_PruningTimerSecs", false, "5", 1},
    {"XmitBufferFactory_InitialReserveCount", false, "1024", 0},
    {"SarvoXT_NumWorkerThreads", false, "1", 1},
    {"SarvoXT_PortBase", false, "59110", 1, kLastPort},
    {"SarvoXT_NumPortsToCheck", false, "100", 1},
    {"TraceLog_LogTagNames", true, "False"},
    {"TraceLogBufferFactory_BufferSize", false, "2048", kSmallestBuffer},
    {"TraceLogBufferFactory_BuffersToCache", false, "5", 0},
    {"TraceLogBufferFactory_PruningTimerSecs", false, "10", 1},
    {"TraceLogBufferFactory_InitialReserveCount", false, "128", 0},
    {"Connection_NewConnectionInactivityTimeout", false, "60"},
    {"Connection_MsgQueueHighWaterMark", false, "65536", kEventBytes},
    {"Connection_MsgQueueLowWaterMark", false, "65536", 0},
    {"Receiver_MaxBigBufferToCache", false, "16384", 0},
    {"Xmitter_FlushTimerMsecs", false, "10", 0},
    {"Receiver_CacheBigBuffers", true, "True"},
    {"Heartbeat_SendTimeoutSecs", false, "2", 1},
    {"Heartbeat_AbsenceDetectCount", false, "5", 1},
    {"TraceLog_WriteLogHeaderFooter", true, "False"},
    {"Connection_AuthMessageInactivitityTimeout", false, "60"},
};
static_assert(std::size(kCoreOptions) == 24);

/// The host names that the controller knows without platform.ini, and their addresses.
std::optional<std::string> KnownHostAddress(const std::string& name)
{
    const std::string lower = util::ToLower(name);
    if (lower == "localhost")
        return "127.0.0.1";
    if (lower == "qv-controller")
        return "127.0.0.2";
    return std::nullopt;
}

/// What a report of a value says is used in the end: the number or word of its last clause ("... : 100 is used
/// instead", "...: 7000 is used", "...: false is used"), "0.0.0.0" for no server asked, or the range of ports tried
/// ("ports 65530 to 65535 are tried"), as its first port and count. Nothing for a report that says no value.
struct SaidUsed
{
    std::optional<std::string> value;
    std::optional<std::pair<int64_t, int64_t>> ports;
};

SaidUsed UsedOf(std::string_view report)
{
    SaidUsed used;
    const size_t colon = report.rfind(": ");
    if (colon == report.npos)
        return used;
    const std::string_view clause = report.substr(colon + 2);
    const auto before = [&](std::string_view end) -> std::optional<std::string_view> {
        if (!clause.ends_with(end))
            return std::nullopt;
        return clause.substr(0, clause.size() - end.size());
    };
    if (clause == "no server is asked") {
        used.value = "0.0.0.0";
    } else if (const auto one = before(" is used instead"); one && !one->empty()) {
        used.value = std::string(*one);
    } else if (const auto taken = before(" is used"); taken && !taken->empty()) {
        used.value = std::string(*taken);
    } else if (const auto port = before(" is tried"); port && port->starts_with("port ")) {
        used.ports = {Whole(port->substr(5)).value_or(-1), 1};
    } else if (const auto range = before(" are tried"); range && range->starts_with("ports ")) {
        const std::string_view bounds = range->substr(6);
        const size_t to = bounds.find(" to ");
        if (to != bounds.npos) {
            const int64_t first = Whole(bounds.substr(0, to)).value_or(-1);
            const int64_t last = Whole(bounds.substr(to + 4)).value_or(-1);
            used.ports = {first, last - first + 1};
        }
    }
    return used;
}

} // namespace

void SearchIniFiles(std::string_view input, bool withoutTheCore)
{
    using qv::sarvoXT::XTCore::Option;
    using qv::sarvoXT::XTCore::OptionEntry;
    using qv::sarvoXT::XTCore::Options;
    const std::filesystem::path& root = fuzz::Root::Path();
    // A start of the controller listens on ports of its own, which the file names by placeholders.
    std::string withPorts;
    if (std::getenv("QV_SETTINGS_SEARCH_CONTROLLER")) {
        withPorts = WithOwnPorts(input);
        input = withPorts;
    }
    const auto* data = reinterpret_cast<const uint8_t*>(input.data());
    fuzz::WriteInput("disk/qv-rt.ini", data, input.size());
    fuzz::WriteInput("disk/c/qv-rt.ini", data, input.size());
    os::detail::ForgetReportedLines();
    EmptyLog(root);
    using os::SettingsReader;
    os::SetAbsentSettingsReaders(withoutTheCore
                                     ? std::vector{SettingsReader::messagingCore, SettingsReader::networkVariables}
                                     : std::vector<SettingsReader>{});

    std::unique_ptr<kz_fwk::ConfigManager> store;
    if (!withoutTheCore) {
        // The core's options, as the core and the controller read them.
        Options::loadFile();
        // The network variables' store, read anew, as the poller reads its period.
        kz_fwk::IniFileCache::initialize();
        store.reset(kz_fwk::ConfigManager_file_io::Create(kCardPath));
    }
    // The time source's settings, as the source reads them.
    using namespace nQVTimeSync::nConfigUtil;
    const std::string address = getConfigAddress("sntp", "address", "0.0.0.0");
    const int32_t port = getConfigInt("sntp", "port", 123, kFirstPort, kLastPort);
    const int32_t interval = getConfigInt("sntp", "interval", 10);
    const int32_t verbose = getConfigInt("sntp", "verbose", 0);
    reportOtherKeys("sntp", {"address", "port", "interval", "verbose"});
    int32_t pollRate = 0;
    if (store) {
        pollRate = store->GetConfigIntFrom("WBRT", "netvar.pollrate", 10, 1);
        store->ReportOtherKeys("WBRT", "netvar.", {"netvar.pollrate"}, "the network variables");
    }
    const bool asserts = qv::bxl::osdep::GetShowAssertDialog();
    qv::bxl::osdep::INIFileManager host{qv::bxl::NarrowString(kCorePath), qv::bxl::NarrowString("sarvoXT")};

    const std::string log = ReadAll(root / "system.log");
    const auto coreReports = Reports(log, kCorePath);
    const auto cardReports = Reports(log, kCardPath);
    fuzz::Check(!coreReports.contains(0) && !cardReports.contains(0), "a file that is there is read");

    // The keys that the modules read, with what each makes of a value.
    std::vector<ValueReader> readers;
    // The core's options as documented; what the core got is read from its table by key.
    fuzz::Check(qv::sarvoXT::XTCore::k_OptionCount == std::size(kCoreOptions), "the core reads its 24 options");
    for (const CoreOption& option : kCoreOptions) {
        if (withoutTheCore)
            break;
        const OptionEntry* entry = nullptr;
        for (uint32_t row = 0; row < qv::sarvoXT::XTCore::k_OptionCount; ++row)
            if (std::string_view(Options::configEntries_[row].key) == option.key)
                entry = &Options::configEntries_[row];
        fuzz::Check(entry != nullptr, "the core reads each of its documented options");
        const std::string key = util::ToLower(option.key);
        if (option.boolean) {
            const bool fallback = util::ToLower(option.fallback) == "true";
            readers.push_back({kCorePath, "sarvoxt", key,
                               [=](const auto& text) { return BooleanFate(text, fallback, {}, {}); },
                               entry->booleanValue ? "true" : "false"});
            continue;
        }
        const int64_t fallback = std::stoll(option.fallback);
        readers.push_back({kCorePath, "sarvoxt", key,
                           [=](const auto& text) { return LeadingFate(text, fallback, option.least, option.most); },
                           std::to_string(entry->integerValue)});
    }
    readers.push_back({kCorePath, "krd", "showreleaseasserts",
                       [](const auto& text) {
                           return BooleanFate(text, false, {"yes", "on", "1"}, {"no", "off", "0"});
                       },
                       asserts ? "true" : "false"});
    if (store)
        readers.push_back({kCardPath, "wbrt", "netvar.pollrate",
                           [](const auto& text) { return LeadingFate(text, 10, 1, INT32_MAX); },
                           std::to_string(pollRate)});
    readers.push_back({kCardPath, "timesync", "source.sntp.port",
                       [](const auto& text) { return WholeFate(text, 123, 1, kLastPort); }, std::to_string(port)});
    readers.push_back({kCardPath, "timesync", "source.sntp.interval",
                       [](const auto& text) { return WholeFate(text, 10, INT32_MIN, INT32_MAX); },
                       std::to_string(interval)});
    readers.push_back({kCardPath, "timesync", "source.sntp.verbose",
                       [](const auto& text) { return WholeFate(text, 0, INT32_MIN, INT32_MAX); },
                       std::to_string(verbose)});
    readers.push_back({kCardPath, "timesync", "source.sntp.address",
                       [](const std::optional<std::string>& text) -> Fate {
                           if (!text)
                               return {false, "0.0.0.0"};
                           if (IsDottedAddress(*text))
                               return {false, *text};
                           if (const auto known = KnownHostAddress(*text))
                               return {false, *known};
                           return {true, "0.0.0.0"};
                       },
                       address});

    const std::vector<Expected> lines = Model(input);
    // The key lines taken, by section and key in lower case.
    std::map<std::pair<std::string, std::string>, const Expected*> taken;
    for (const Expected& line : lines)
        if (line.kind == Expected::Kind::key)
            taken[{util::ToLower(line.section), util::ToLower(line.key)}] = &line;
    const auto numberOf = [&](const Expected* line) { return unsigned(line - lines.data()) + 1; };

    // The lines that each file's readers must name, beyond those that the form leaves out.
    std::map<const char*, std::set<unsigned>> named;
    std::map<const char*, std::set<unsigned>> eitherWay;
    // The report that the form asks of a line, beyond its being named.
    std::map<const char*, std::map<unsigned, IniVerdict::Said>> wording;
    // A key that no reader takes is named where a reader knows its section whole, or the key's prefix as its own:
    // any key of a section that no reader of the file reads, a key of the core's section that is none of its
    // options, and a key "source.sntp.NAME" of the time source's or "netvar.NAME" of the network variables' that it
    // does not read. Other keys of [KRD], [WBRT] and [TimeSync] may be other programs', and are not named. Without the
    // core, every key of its section and every "netvar.NAME" of [WBRT] has no reader, and is named for that.
    const auto readerAbsent = [&](const char* path, const std::string& section, const std::string& key) {
        return withoutTheCore &&
               (path == kCorePath ? section == "sarvoxt" : section == "wbrt" && key.starts_with("netvar."));
    };
    const auto ignoredBy = [&](const char* path, const std::string& section, const std::string& key) {
        if (readerAbsent(path, section, key))
            return true;
        const bool known = std::ranges::any_of(readers, [&](const ValueReader& reader) {
            return reader.path == path && reader.section == section && reader.key == key;
        });
        if (path == kCorePath)
            return (section != "sarvoxt" && section != "krd") || (section == "sarvoxt" && !known);
        return (section != "wbrt" && section != "timesync") ||
               (section == "timesync" && key.starts_with("source.sntp.") && !known) ||
               (section == "wbrt" && key.starts_with("netvar.") && !known);
    };
    for (const auto& [names, line] : taken)
        for (const char* path : {kCorePath, kCardPath})
            if (ignoredBy(path, names.first, names.second)) {
                named[path].insert(numberOf(line));
                wording[path][numberOf(line)] = IniVerdict::Said::ignored;
            }
    // An earlier line of a key given again is named once: as ignored where no reader knows the key, else as left
    // out for the key's last line.
    for (unsigned number = 1; number <= lines.size(); ++number) {
        const Expected& line = lines[number - 1];
        if (line.again == 0)
            continue;
        for (const char* path : {kCorePath, kCardPath})
            wording[path][number] = ignoredBy(path, util::ToLower(line.section), util::ToLower(line.key))
                                        ? IniVerdict::Said::ignored
                                        : IniVerdict::Said::givenAgain;
    }
    std::map<std::pair<std::string, std::string>, std::string> expectedValue;
    // The value that a reader may use too where the form leaves it open.
    std::map<std::pair<std::string, std::string>, std::string> alsoAccepted;
    for (const ValueReader& reader : readers) {
        const auto found = taken.find({reader.section, reader.key});
        const Expected* line = found == taken.end() ? nullptr : found->second;
        const Fate fate = reader.expect(line ? std::optional(Unquoted(line->value)) : std::nullopt);
        if (fate.named)
            named[reader.path].insert(numberOf(line));
        if (fate.eitherWay) {
            eitherWay[reader.path].insert(numberOf(line));
            alsoAccepted[{reader.section, reader.key}] = fate.fallback;
        }
        expectedValue[{reader.section, reader.key}] = fate.value;
    }
    // The range of listening ports ends at the last port: the count is cut there, which is said of the count's line
    // where the file gives one, else of the base's.
    const std::pair<std::string, std::string> baseKey{"sarvoxt", "sarvoxt_portbase"};
    const std::pair<std::string, std::string> countKey{"sarvoxt", "sarvoxt_numportstocheck"};
    const int64_t base = withoutTheCore ? 0 : std::stoll(expectedValue[baseKey]);
    const int64_t count = withoutTheCore ? 0 : std::stoll(expectedValue[countKey]);
    // A base or count whose value the form leaves open leaves the cut open too.
    const bool countOpen = alsoAccepted.contains(baseKey) || alsoAccepted.contains(countKey);
    if (!withoutTheCore && count > 0 && base + count - 1 > kLastPort) {
        expectedValue[countKey] = std::to_string(kLastPort - base + 1);
        const auto given = taken.find(countKey);
        (countOpen ? eitherWay : named)[kCorePath].insert(
            numberOf(given != taken.end() ? given->second : taken.at(baseKey)));
    }
    for (const ValueReader& reader : readers) {
        const std::pair<std::string, std::string> names{reader.section, reader.key};
        if ((countOpen && names == countKey) || (alsoAccepted.contains(names) && reader.used == alsoAccepted.at(names)))
            continue;
        const std::string& expected = expectedValue[names];
        if (reader.used != expected)
            std::fprintf(stderr, "[%s] %s: used %s, the form gives %s\n", reader.section.c_str(), reader.key.c_str(),
                         reader.used.c_str(), expected.c_str());
        fuzz::Check(reader.used == expected,
                    "a reader uses the value that its line gives, or what the line's report says is used instead");
    }

    // A named value's report says what the reader uses instead; that is what the reader got.
    const auto usedBy = [&](const std::pair<std::string, std::string>& names) -> const std::string& {
        return std::ranges::find_if(
                   readers, [&](const ValueReader& r) { return r.section == names.first && r.key == names.second; })
            ->used;
    };
    for (const ValueReader& reader : readers) {
        const auto found = taken.find({reader.section, reader.key});
        if (found == taken.end())
            continue;
        const unsigned number = numberOf(found->second);
        const auto& reports = reader.path == kCorePath ? coreReports : cardReports;
        const auto said = reports.find(number);
        const bool valueNamed = named[reader.path].contains(number) && !eitherWay[reader.path].contains(number);
        bool sayUsed = false;
        for (const std::string& report : said == reports.end() ? std::vector<std::string>{} : said->second) {
            const SaidUsed used = UsedOf(report);
            if (used.value) {
                if (*used.value != reader.used)
                    std::fprintf(stderr, "%s:%u: says %s is used, the reader got %s\n", reader.path, number,
                                 used.value->c_str(), reader.used.c_str());
                fuzz::Check(*used.value == reader.used, "what a named value's report says is used, the reader uses");
            }
            if (used.ports) {
                fuzz::Check(std::to_string(used.ports->first) == usedBy(baseKey) &&
                                std::to_string(used.ports->second) == usedBy(countKey),
                            "the ports that a cut range's report says are tried, the core tries");
            }
            sayUsed = sayUsed || used.value || used.ports;
        }
        if (valueNamed && !sayUsed)
            std::fprintf(stderr, "%s:%u: named without saying what is used\n", reader.path, number);
        fuzz::Check(!valueNamed || sayUsed, "a named value's report says what is used instead");
    }

    IniVerdict verdict;
    for (unsigned number = 1; number <= lines.size(); ++number) {
        const Expected& line = lines[number - 1];
        for (const char* path : {kCorePath, kCardPath}) {
            const bool mustBeNamed = line.kind == Expected::Kind::named || named[path].contains(number);
            const auto said = wording[path].find(number);
            verdict.lines[path].push_back({mustBeNamed, line.marks, eitherWay[path].contains(number),
                                           said == wording[path].end() ? IniVerdict::Said::anything : said->second,
                                           line.again});
        }
    }
    CheckLineReports(verdict, log, "");
    // A line that only a reader the controller is without reads says which reader that is.
    for (unsigned number = 1; number <= lines.size(); ++number) {
        const Expected& line = lines[number - 1];
        if (line.kind != Expected::Kind::key && line.again == 0)
            continue;
        for (const char* path : {kCorePath, kCardPath}) {
            if (!readerAbsent(path, util::ToLower(line.section), util::ToLower(line.key)))
                continue;
            const auto& reports = path == kCorePath ? coreReports : cardReports;
            const auto said = reports.find(number);
            const std::string absent = std::string(" is for ") +
                                       (path == kCorePath ? "the messaging core" : "the network variables") +
                                       ", which this controller does not have: the line is ignored";
            fuzz::Check(said != reports.end() && said->second.size() == 1 && said->second[0].ends_with(absent),
                        "a line of a reader that the controller is without names that reader");
        }
    }
    const auto addressLine = taken.find({"timesync", "source.sntp.address"});
    verdict.written = addressLine == taken.end() ? "" : Unquoted(addressLine->second->value);
    verdict.address = expectedValue[{"timesync", "source.sntp.address"}];
    verdict.port = expectedValue[{"timesync", "source.sntp.port"}];

    // Both readers of INI text hold the same model: every key line taken, from its line, and nothing else.
    size_t held = 0;
    const auto sectionsIter = store ? store->GetSectionIterator() : nullptr;
    for (; sectionsIter && !sectionsIter->IsDone(); sectionsIter->Next()) {
        const std::string section = sectionsIter->GetSectionName();
        const auto keys = store->GetKeyIterator(section);
        for (; !keys->IsDone(); keys->Next()) {
            ++held;
            const auto found = taken.find({util::ToLower(section), util::ToLower(keys->GetKey())});
            fuzz::Check(found != taken.end(), "the store holds only key lines that are taken");
            fuzz::Check(keys->GetValue() == found->second->value, "the store holds a value as written");
        }
    }
    fuzz::Check(!store || held == taken.size(), "the store holds every key line that is taken");
    for (const auto& [names, line] : taken) {
        qv::bxl::NarrowString value;
        int32_t at = 0;
        const qv::bxl::NarrowString section(line->section.c_str());
        const qv::bxl::NarrowString key(line->key.c_str());
        fuzz::Check(host.getString(section, key, value) && host.getLine(section, key, at),
                    "the host's INI object holds every key line that is taken");
        fuzz::Check(std::string(value.c_str()) == Unquoted(line->value),
                    "the host's INI object reads a value as written");
        fuzz::Check(unsigned(at) == numberOf(line), "the host's INI object takes the key's last line");
    }
    if (withoutTheCore)
        return;
    Options::unload();
    // The controller that the replay starts is built with the core.
    if (const char* controller = std::getenv("QV_SETTINGS_SEARCH_CONTROLLER"))
        CheckStart(controller, input, verdict);
}

} // namespace settings_search
