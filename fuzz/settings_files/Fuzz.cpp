// The controller's INI files as a user leaves them, read by every reader of each: the messaging core's options (as
// the core and the controller read "/qv-rt.ini"), the Wirebench host's INI object, the network variables' store and
// the time source's settings (as they read "/c/qv-rt.ini"). The input is written as both files. Each line must be
// taken as written, with the value that each reader got, or named in the system log with its file and line; never
// both, never neither. What each line should be comes from the files' documented form, what it was from the readers'
// answers and the log, so that a reader that drops, changes or takes a line that the log leaves out is a finding.
#include "fuzz/Input.h"
#include "fuzz/Root.h"

#include "hosts/timesync/ConfigUtil.h"
#include "platform/os/Network.h"
#include "platform/os/detail/ReportedLines.h"
#include "platform/util/Text.h"
#include "qv/bxl/osdep/INIFileManager.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Options.h"
#include "velnor/source/config/ConfigManager.h"
#include "velnor/source/config/IniFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

using namespace std::string_literals;

constexpr const char* kCorePath = "/qv-rt.ini";
constexpr const char* kCardPath = "/c/qv-rt.ini";
constexpr std::string_view kMark = "\xEF\xBB\xBF";

bool HasControlByte(std::string_view text)
{
    for (const char c : text)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F)
            return true;
    return false;
}

/// A value as the documented form reads it: trimmed, without one pair of enclosing quotes.
std::string Unquoted(std::string_view stored)
{
    std::string_view text = util::Trim(stored);
    if (text.size() > 1 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        text = text.substr(1, text.size() - 2);
    return std::string(text);
}

/// A whole decimal number with an optional sign, within 32 bits.
std::optional<int64_t> Whole(std::string_view text, bool plus)
{
    if (text.starts_with('+') && plus) {
        text.remove_prefix(1);
        if (text.starts_with('-'))
            return std::nullopt;
    }
    if (text.empty() || text.starts_with('+'))
        return std::nullopt;
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

/// An IPv4 address as the documented form writes one, four decimal numbers of 0 to 255 without leading zeros, as
/// its dotted text; nothing for any other text.
std::optional<std::string> DottedDecimal(std::string_view text)
{
    const auto parts = util::Split(text, ".");
    if (parts.size() != 4 || std::ranges::count(text, '.') != 3)
        return std::nullopt;
    std::string dotted;
    for (const std::string_view part : parts) {
        const bool digits =
            !part.empty() && part.size() <= 3 && std::ranges::all_of(part, [](char c) { return c >= '0' && c <= '9'; });
        if (!digits || (part.size() > 1 && part[0] == '0') || std::stoi(std::string(part)) > 255)
            return std::nullopt;
        dotted += (dotted.empty() ? "" : ".") + std::string(part);
    }
    return dotted;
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
    std::string value;     ///< as written after "="
    bool repeated = false; ///< a key line whose key is given again later in its section
};

std::vector<Expected> Model(std::string_view text)
{
    std::vector<Expected> lines;
    std::string current;
    std::map<std::pair<std::string, std::string>, size_t> last;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = util::Trim(text.substr(start, end - start));
        start = end + 1;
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
                // The last line of a key is taken; an earlier one is named.
                const auto [at, fresh] = last.try_emplace({util::ToLower(current), util::ToLower(key)}, lines.size());
                if (!fresh) {
                    lines[at->second].kind = Expected::Kind::named;
                    lines[at->second].repeated = true;
                    at->second = lines.size();
                }
            }
        }
        lines.push_back(std::move(expected));
    }
    return lines;
}

/// The log's lines about one file, by line number; the file's own reports (no line) under 0.
std::map<unsigned, std::vector<std::string>> Reports(const std::string& log, const std::string& path)
{
    std::map<unsigned, std::vector<std::string>> reports;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos)
            end = log.size();
        const std::string_view line(log.data() + start, end - start);
        start = end + 1;
        if (line.starts_with(path + ": ")) {
            reports[0].emplace_back(line.substr(path.size() + 2));
            continue;
        }
        if (!line.starts_with(path + ":"))
            continue;
        std::string_view rest = line.substr(path.size() + 1);
        unsigned number = 0;
        const auto [stop, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
        if (error != std::errc{} || !std::string_view(stop, rest.data() + rest.size()).starts_with(": "))
            continue;
        reports[number].emplace_back(stop + 2, rest.data() + rest.size());
    }
    return reports;
}

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// What a reader of one key says of a value that it does not take as written.
struct ValueReader
{
    std::string section; ///< lower case
    std::string key;     ///< lower case
    /// Whether the text, unquoted, is taken as written; and then whether the reader's value is that text's.
    std::function<bool(const std::string& text)> takes;
    std::function<bool(const std::string& text)> gotIt;
};

bool IsTrueOrFalse(const std::string& text)
{
    return util::ToLower(text) == "true" || util::ToLower(text) == "false";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using qv::sarvoXT::XTCore::Option;
    using qv::sarvoXT::XTCore::OptionEntry;
    using qv::sarvoXT::XTCore::Options;
    const std::filesystem::path& root = fuzz::Root::Path();
    fuzz::WriteInput("disk/qv-rt.ini", data, size);
    fuzz::WriteInput("disk/c/qv-rt.ini", data, size);
    const std::string text(reinterpret_cast<const char*>(data), size);
    os::detail::ForgetReportedLines();
    // The log is made at its first line.
    std::error_code noLogYet;
    std::filesystem::resize_file(root / "system.log", 0, noLogYet);

    // The core's options, as the core and the controller read them.
    Options::loadFile();
    // The network variables' store, read anew, as the poller reads its period.
    kz_fwk::IniFileCache::initialize();
    const std::unique_ptr<kz_fwk::ConfigManager> store(kz_fwk::ConfigManager_file_io::Create(kCardPath));
    const int pollRate = store->GetConfigIntFrom("WBRT", "netvar.pollrate", 10, 1);
    store->ReportOtherKeys("WBRT", "netvar.", {"netvar.pollrate"}, "the network variables");
    // The time source's settings, as the source reads them.
    const std::string address = nQVTimeSync::nConfigUtil::getConfigAddress("sntp", "address", "0.0.0.0");
    const int32_t port = nQVTimeSync::nConfigUtil::getConfigInt("sntp", "port", 123, 1, 65535);
    const int32_t interval = nQVTimeSync::nConfigUtil::getConfigInt("sntp", "interval", 10);
    const int32_t verbose = nQVTimeSync::nConfigUtil::getConfigInt("sntp", "verbose", 0);
    nQVTimeSync::nConfigUtil::reportOtherKeys("sntp", {"address", "port", "interval", "verbose"});
    const bool asserts = qv::bxl::osdep::GetShowAssertDialog();
    qv::bxl::osdep::INIFileManager host{qv::bxl::NarrowString(kCorePath), qv::bxl::NarrowString("sarvoXT")};

    const std::string log = ReadAll(root / "system.log");
    const auto coreReports = Reports(log, kCorePath);
    const auto cardReports = Reports(log, kCardPath);
    fuzz::Check(!coreReports.contains(0) && !cardReports.contains(0), "a file that is there is read");

    // The keys that the modules read, with what each takes as written and what it then must have got.
    std::vector<ValueReader> readers;
    int32_t base = 59110;
    int32_t count = 100;
    for (uint32_t row = 0; row < qv::sarvoXT::XTCore::k_OptionCount; ++row) {
        const OptionEntry& entry = Options::configEntries_[row];
        if (entry.type == OptionEntry::k_Boolean) {
            readers.push_back({"sarvoxt", util::ToLower(entry.key), IsTrueOrFalse, [&entry](const std::string& t) {
                                   return entry.booleanValue == (util::ToLower(t) == "true");
                               }});
            continue;
        }
        readers.push_back({"sarvoxt", util::ToLower(entry.key),
                           [&entry](const std::string& t) {
                               const auto n = Whole(t, true);
                               return n && *n >= entry.minimum && *n <= entry.maximum;
                           },
                           [&entry, row](const std::string& t) {
                               // The count of listening ports is cut where the range would run past the last port.
                               return entry.integerValue == *Whole(t, true) ||
                                      row == uint32_t(Option::SarvoXT_NumPortsToCheck);
                           }});
    }
    readers.push_back({"krd", "showreleaseasserts",
                       [](const std::string& t) {
                           for (const char* word : {"true", "yes", "on", "1", "false", "no", "off", "0"})
                               if (util::ToLower(t) == word)
                                   return true;
                           return false;
                       },
                       [&](const std::string& t) {
                           const std::string w = util::ToLower(t);
                           return asserts == (w == "true" || w == "yes" || w == "on" || w == "1");
                       }});
    readers.push_back({"wbrt", "netvar.pollrate", [](const std::string& t) { return Whole(t, true) >= 1; },
                       [&](const std::string& t) { return pollRate == *Whole(t, true); }});
    readers.push_back({"timesync", "source.sntp.port",
                       [](const std::string& t) {
                           const auto n = Whole(t, true);
                           return n && *n >= 1 && *n <= 65535;
                       },
                       [&](const std::string& t) { return port == *Whole(t, true); }});
    readers.push_back({"timesync", "source.sntp.interval",
                       [](const std::string& t) { return Whole(t, true).has_value(); },
                       [&](const std::string& t) { return interval == *Whole(t, true); }});
    readers.push_back({"timesync", "source.sntp.verbose",
                       [](const std::string& t) { return Whole(t, true).has_value(); },
                       [&](const std::string& t) { return verbose == *Whole(t, true); }});
    readers.push_back(
        {"timesync", "source.sntp.address",
         [](const std::string& t) { return DottedDecimal(t).has_value() || ::hostGetByName(t.c_str()) != ERROR; },
         [&](const std::string& t) {
             if (const auto dotted = DottedDecimal(t))
                 return address == *dotted;
             return os::inet_addr(address.c_str()) == uint32_t(::hostGetByName(t.c_str()));
         }});

    // Whether a reader of the file takes the key's value.
    const auto isRead = [&](const std::string& section, const std::string& key, bool ofTheCore) {
        return std::any_of(readers.begin(), readers.end(), [&](const ValueReader& reader) {
            return reader.section == util::ToLower(section) && reader.key == util::ToLower(key) &&
                   (reader.section == "sarvoxt" || reader.section == "krd") == ofTheCore;
        });
    };
    // A key that no reader takes is named where a reader knows its section whole, or the key's prefix as its own:
    // any key of a section that no reader of the file reads, a key of the core's section that is none of its
    // options, and a key of the time source's or the network variables' own that it does not know. The release
    // switch's section and the other keys of [TimeSync] and [WBRT] may be other programs', and are not named.
    const auto isIgnored = [&](const std::string& sectionName, const std::string& key, bool ofTheCore) {
        const std::string section = util::ToLower(sectionName);
        const bool sectionRead =
            ofTheCore ? section == "sarvoxt" || section == "krd" : section == "wbrt" || section == "timesync";
        return !isRead(sectionName, key, ofTheCore) &&
               (!sectionRead || section == "sarvoxt" ||
                (section == "timesync" && util::ToLower(key).starts_with("source.sntp.")) ||
                (section == "wbrt" && util::ToLower(key).starts_with("netvar.")));
    };

    const std::vector<Expected> lines = Model(text);
    std::map<std::pair<std::string, std::string>, const Expected*> taken;
    for (unsigned number = 1; number <= lines.size(); ++number) {
        const Expected& line = lines[number - 1];
        for (const auto* reports : {&coreReports, &cardReports}) {
            const auto found = reports->find(number);
            std::vector<std::string> said = found == reports->end() ? std::vector<std::string>{} : found->second;
            // A byte-order mark out of place is named, and the rest of the line read as it stands; where the rest
            // is named too, both are said in one line, the mark first.
            bool markAlone = false;
            std::erase_if(said, [&](std::string& r) {
                if (!r.starts_with("the line begins with "))
                    return false;
                fuzz::Check(line.marks, "only a byte-order mark out of place is named");
                if (const size_t rest = r.find(" ignored; "); rest != r.npos) {
                    r.erase(0, rest + std::string_view(" ignored; ").size());
                    return false;
                }
                fuzz::Check(r.ends_with(" ignored"), "a byte-order mark is named as ignored");
                markAlone = true;
                return true;
            });
            fuzz::Check(!line.marks || found != reports->end(), "a byte-order mark out of place is named");
            const bool restNamed =
                line.kind == Expected::Kind::named ||
                (line.kind == Expected::Kind::key && isIgnored(line.section, line.key, reports == &coreReports));
            fuzz::Check(!markAlone || !restNamed,
                        "a byte-order mark is said in the one line that names the rest of its line");
            if (line.kind == Expected::Kind::named) {
                fuzz::Check(!said.empty(), "a line that is not taken as written is named");
                // The earlier line of a key given again: left out for the later line where a reader uses the key,
                // else named once for what the later line is named for too.
                if (line.repeated) {
                    const bool givenAgain =
                        said.size() == 1 && said[0].find(" is given again on line ") != said[0].npos;
                    if (isIgnored(line.section, line.key, reports == &coreReports))
                        fuzz::Check(said.size() == 1 && said[0].ends_with(": the line is ignored"),
                                    "an earlier line of a key that no reader knows is named once as ignored");
                    else
                        fuzz::Check(givenAgain, "an earlier line of a key given again is named once as left out");
                }
                continue;
            }
            if (line.kind != Expected::Kind::key) {
                fuzz::Check(said.empty(), "a blank line, comment or header as written is not named");
                continue;
            }
            // A key line taken into the model: named only by a reader of its value that does not take the value.
            const std::string value = Unquoted(line.value);
            bool read = false;
            for (const ValueReader& reader : readers) {
                if (reader.section != util::ToLower(line.section) || reader.key != util::ToLower(line.key))
                    continue;
                const bool ownFile =
                    (reader.section == "sarvoxt" || reader.section == "krd") == (reports == &coreReports);
                if (!ownFile)
                    continue;
                read = true;
                if (reader.takes(value)) {
                    fuzz::Check(reader.gotIt(value), "a value taken as written is what its reader uses");
                    // The range of listening ports is cut at the last port, and that is said.
                    std::erase_if(said,
                                  [](const std::string& r) { return r.find(" runs past port 65535 (") != r.npos; });
                    fuzz::Check(said.empty(), "a value taken as written is not named");
                } else {
                    fuzz::Check(!said.empty(), "a value that its reader does not take as written is named");
                }
            }
            if (!read) {
                if (isIgnored(line.section, line.key, reports == &coreReports)) {
                    fuzz::Check(said.size() == 1 && said[0].ends_with(": the line is ignored"),
                                "a key line that no reader knows is named once, and nothing used");
                } else {
                    fuzz::Check(said.empty(), "a key line that no reader of ours reads is not named");
                }
            }
        }
        if (line.kind == Expected::Kind::key)
            taken[{util::ToLower(line.section), util::ToLower(line.key)}] = &line;
    }
    (void)base;
    (void)count;

    // Both readers of INI text hold the same model: every key line taken, from its line, and nothing else.
    size_t held = 0;
    const auto sectionsIter = store->GetSectionIterator();
    for (; !sectionsIter->IsDone(); sectionsIter->Next()) {
        const std::string section = sectionsIter->GetSectionName();
        const auto keys = store->GetKeyIterator(section);
        for (; !keys->IsDone(); keys->Next()) {
            ++held;
            const auto found = taken.find({util::ToLower(section), util::ToLower(keys->GetKey())});
            fuzz::Check(found != taken.end(), "the store holds only key lines that are taken");
            fuzz::Check(keys->GetValue() == found->second->value, "the store holds a value as written");
        }
    }
    fuzz::Check(held == taken.size(), "the store holds every key line that is taken");
    for (const auto& [names, line] : taken) {
        qv::bxl::NarrowString value;
        int32_t at = 0;
        const qv::bxl::NarrowString section(line->section.c_str());
        const qv::bxl::NarrowString key(line->key.c_str());
        fuzz::Check(host.getString(section, key, value) && host.getLine(section, key, at),
                    "the host's INI object holds every key line that is taken");
        fuzz::Check(std::string(value.c_str()) == Unquoted(line->value),
                    "the host's INI object reads a value as written");
        fuzz::Check(unsigned(at) == unsigned(line - lines.data()) + 1,
                    "the host's INI object takes the key's last line");
    }
    Options::unload();
    return 0;
}
