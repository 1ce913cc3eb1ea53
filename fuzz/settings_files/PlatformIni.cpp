// platform.ini as a user leaves it, read by the stand-ins. A malformed file is refused, naming its first malformed
// line; in a file that is not, each line is taken, or named with its line: a section or key that no stand-in reads,
// and a value that its reader cannot take, with what is used instead. The boards and the real-time client's
// settings are read by their own readers and must be what the lines give, or what their reports say is used.
#include "fuzz/Input.h"
#include "fuzz/Root.h"
#include "fuzz/settings_files/Search.h"

#include "hosts/realtime/RealTimeClient.h"
#include "platform/board/Boards.h"
#include "platform/os/PlatformSettings.h"
#include "platform/os/detail/ReportedLines.h"
#include "platform/util/Text.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace settings_search {
namespace {

constexpr std::string_view kMark = "\xEF\xBB\xBF";

/// The sections that the stand-ins read, with their keys; an empty list takes any key.
const std::map<std::string, std::vector<std::string>>& KnownSections()
{
    static const std::map<std::string, std::vector<std::string>> known = {
        {"rpc", {"listen", "password"}},
        {"board", {"count", "product", "serial"}},
        {"network", {"hostname"}},
        {"hosts", {}},
        {"security", {"machines"}},
        {"users", {}},
        {"realtime", {"service", "port"}},
        {"wirebench", {"target_class"}},
        {"store", {"fail_call", "lock_wait_ms"}},
    };
    return known;
}

/// What the documented form makes of a file.
struct IniModel
{
    unsigned malformed = 0;                                             ///< the first malformed line, 0 for none
    std::map<std::string, std::map<std::string, std::string>> sections; ///< names in lower case
    std::map<std::string, unsigned> sectionLines;                       ///< the first header of each
    std::map<std::pair<std::string, std::string>, unsigned> keyLines;
};

IniModel Model(std::string_view text)
{
    IniModel model;
    if (text.starts_with(kMark))
        text.remove_prefix(kMark.size());
    std::optional<std::string> section;
    unsigned number = 0;
    for (const std::string_view raw : Lines(text)) {
        ++number;
        const std::string_view line = util::Trim(raw);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        const auto malformed = [&] {
            model.malformed = number;
            return model;
        };
        if (HasControlByte(line))
            return malformed();
        if (line.front() == '[') {
            if (!line.ends_with(']'))
                return malformed();
            const std::string name = util::ToLower(util::Trim(line.substr(1, line.size() - 2)));
            if (name.empty())
                return malformed();
            section = name;
            model.sections[name];
            model.sectionLines.try_emplace(name, number);
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == line.npos)
            return malformed();
        const std::string key = util::ToLower(util::Trim(line.substr(0, equals)));
        if (key.empty() || !section)
            return malformed();
        if (!model.sections[*section].emplace(key, util::Trim(line.substr(equals + 1))).second)
            return malformed();
        model.keyLines[{*section, key}] = number;
    }
    return model;
}

/// A number as the form writes one: decimal, negative after "-", or hexadecimal after "0x" (or "0X").
struct Number
{
    enum class Kind
    {
        none,
        huge, ///< beyond 64 bits
        number,
    } kind = Kind::none;
    int64_t value = 0;
};

Number ReadNumber(std::string_view text)
{
    bool hexadecimal = false;
    bool negative = false;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        hexadecimal = true;
        text.remove_prefix(2);
    } else if (text.starts_with('-')) {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.empty())
        return {};
    const uint64_t base = hexadecimal ? 16 : 10;
    uint64_t value = 0;
    for (const char c : text) {
        const int digit = c >= '0' && c <= '9'                  ? c - '0'
                          : hexadecimal && c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : hexadecimal && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                : -1;
        if (digit < 0)
            return {};
        if (value > (uint64_t(INT64_MAX) - uint64_t(digit)) / base)
            return {Number::Kind::huge, 0};
        value = value * base + uint64_t(digit);
    }
    return {Number::Kind::number, negative ? -int64_t(value) : int64_t(value)};
}

/// What a number reader makes of its key: whether the line is named, and the values it may then use.
struct NumberFate
{
    bool named = false;
    std::set<int64_t> values;
    bool beyond32Bits = false; ///< named as beyond 32 bits, before any range of the reader's own
};

NumberFate NumberOf(const std::optional<std::string>& text, int64_t fallback, int64_t least, int64_t most,
                    bool nearestBound)
{
    if (!text)
        return {false, {fallback}};
    const Number number = ReadNumber(*text);
    if (number.kind == Number::Kind::none)
        return {true, {fallback}};
    // Beyond what any reader holds: not a number, or beyond the range, as the reader sees it.
    if (number.kind == Number::Kind::huge)
        return {true, {fallback, nearestBound ? least : fallback, nearestBound ? most : fallback}};
    if (number.value >= least && number.value <= most)
        return {false, {number.value}};
    const bool beyond32Bits = number.value < INT32_MIN || number.value > int64_t(UINT32_MAX);
    return {true, {nearestBound ? std::clamp(number.value, least, most) : fallback}, beyond32Bits};
}

} // namespace

void SearchPlatformIni(std::string_view text)
{
    const std::filesystem::path& root = fuzz::Root::Path();
    fuzz::WriteInput("platform.ini", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    os::detail::ForgetReportedLines();
    EmptyLog(root);

    const IniModel model = Model(text);
    unsigned refused = 0;
    try {
        os::PlatformSettings();
    } catch (const os::SettingsError& error) {
        refused = error.Line();
        fuzz::Check(refused != 0, "a file that is there is read");
    }
    fuzz::Check(refused == model.malformed, "a malformed platform.ini is refused, naming its first malformed line");
    const board::BoardSettings boards = board::ReadBoardSettings();
    if (model.malformed != 0) {
        const board::BoardSettings defaults;
        fuzz::Check(boards.count == defaults.count && boards.product == defaults.product &&
                        boards.serial == defaults.serial,
                    "the boards of a malformed platform.ini keep their defaults");
        return;
    }
    const realtime::ClientSettings client = realtime::ClientSettings::Read();

    // The lines that must be named, and those whose fate this search does not know (read by no reader it runs).
    std::set<unsigned> named;
    std::set<unsigned> unknown;
    const auto& known = KnownSections();
    for (const auto& [section, keys] : model.sections) {
        const auto found = known.find(section);
        const bool numbered = section.starts_with("interface.") && section.size() > 10;
        if (numbered) {
            // The network's own check names an interface that is not right.
            unknown.insert(model.sectionLines.at(section));
            for (const auto& [key, value] : keys) {
                static const std::set<std::string> interfaceKeys = {"name", "address", "netmask", "ethernet"};
                (interfaceKeys.contains(key) ? unknown : named).insert(model.keyLines.at({section, key}));
            }
            continue;
        }
        if (found == known.end()) {
            named.insert(model.sectionLines.at(section));
            for (const auto& [key, value] : keys)
                unknown.insert(model.keyLines.at({section, key}));
            continue;
        }
        for (const auto& [key, value] : keys) {
            const bool anyKey = found->second.empty();
            const bool read = anyKey || std::ranges::find(found->second, key) != found->second.end();
            (read ? unknown : named).insert(model.keyLines.at({section, key}));
        }
    }
    const auto value = [&](const std::string& section, const std::string& key) -> std::optional<std::string> {
        const auto s = model.sections.find(section);
        if (s == model.sections.end())
            return std::nullopt;
        const auto k = s->second.find(key);
        if (k == s->second.end())
            return std::nullopt;
        return k->second;
    };
    // The readers that this search runs: their lines are taken as written or named.
    std::set<unsigned> beyond32Bits;
    const auto checkNumber = [&](const char* section, const char* key, int64_t used, const NumberFate& fate) {
        fuzz::Check(fate.values.contains(used), "a reader of platform.ini uses what its line gives, or what the "
                                                "line's report says is used instead");
        if (const auto line = model.keyLines.find({section, key}); line != model.keyLines.end()) {
            unknown.erase(line->second);
            if (fate.named)
                named.insert(line->second);
            if (fate.beyond32Bits)
                beyond32Bits.insert(line->second);
        }
    };
    const board::BoardSettings defaults;
    checkNumber("board", "count", boards.count, NumberOf(value("board", "count"), defaults.count, 0, 8, true));
    checkNumber("board", "product", boards.product,
                NumberOf(value("board", "product"), defaults.product, 0, UINT32_MAX, false));
    checkNumber("board", "serial", boards.serial,
                NumberOf(value("board", "serial"), defaults.serial, 0, UINT32_MAX, false));
    checkNumber("realtime", "port", client.port, NumberOf(value("realtime", "port"), 59110, 1, 65535, false));
    if (const auto service = value("realtime", "service")) {
        const unsigned line = model.keyLines.at({"realtime", "service"});
        unknown.erase(line);
        if (service->empty())
            named.insert(line);
        std::u16string expected;
        bool ascii = true;
        for (const char c : service->empty() ? std::string("Controller") : *service) {
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
            expected.push_back(char16_t(static_cast<unsigned char>(c)));
        }
        fuzz::Check(!ascii || client.service == expected, "the real-time client looks for the service its line names");
    } else {
        fuzz::Check(client.service == u"Controller", "the real-time client looks for its service by default");
    }

    const std::string log = ReadAll(root / "system.log");
    const auto reports = Reports(log, "platform.ini");
    fuzz::Check(!reports.contains(0), "a platform.ini that is read is not said to be unreadable");
    const unsigned lineCount = unsigned(Lines(text).size());
    for (unsigned number = 1; number <= lineCount; ++number) {
        if (unknown.contains(number))
            continue;
        const bool said = reports.contains(number);
        fuzz::Check(!named.contains(number) || said, "a platform.ini line that is not taken as written is named");
        fuzz::Check(named.contains(number) || !said, "a platform.ini line taken as written is not named");
        fuzz::Check(!said || reports.at(number).size() == 1,
                    "a platform.ini line that is not taken as written is named once");
        if (beyond32Bits.contains(number))
            fuzz::Check(said && reports.at(number).size() == 1 &&
                            reports.at(number)[0].find(" is beyond 32 bits: ") != std::string::npos,
                        "a platform.ini number beyond 32 bits is named as such");
    }
}

} // namespace settings_search
