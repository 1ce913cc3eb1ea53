// platform.ini as a user leaves it, read by the stand-ins. A malformed file is refused, naming its first malformed
// line; in a file that is not, each line is taken, or named with its line: a section or key that no stand-in reads,
// and a value that its reader cannot take, with what is used instead. The boards, the real-time client, the
// machines that the security domain admits, the RPC service's address and password, and the network's interfaces
// and hosts are read by their own readers, as the modules reach them, and must be what the lines give, or what their
// reports say is used.
#include "fuzz/Input.h"
#include "fuzz/Root.h"
#include "fuzz/settings_files/Search.h"

#include "hosts/realtime/RealTimeClient.h"
#include "hosts/security/ThinAuth.h"
#include "platform/board/Boards.h"
#include "platform/os/Network.h"
#include "platform/os/PlatformSettings.h"
#include "platform/os/SettingsFile.h"
#include "platform/os/detail/ReportedLines.h"
#include "platform/rpc/PasswordCheck.h"
#include "platform/rpc/Settings.h"
#include "platform/util/Text.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace settings_search {
namespace {

constexpr std::string_view kMark = "\xEF\xBB\xBF";

/// Whether this build has the thin authentication, the one reader of [security] and [users].
constexpr bool kThinAuthentication = QV_BUILDS_THIN_AUTHENTICATION != 0;

/// The sections that the stand-ins read, with their keys; an empty list takes any key. A section whose reader the
/// build is without is named as a section that nothing reads is.
const std::map<std::string, std::vector<std::string>>& KnownSections()
{
    static const std::map<std::string, std::vector<std::string>> known = [] {
        std::map<std::string, std::vector<std::string>> sections = {
            {"rpc", {"listen", "password"}},
            {"board", {"count", "product", "serial"}},
            {"network", {"hostname"}},
            {"hosts", {}},
            {"realtime", {"service", "port"}},
            {"wirebench", {"target_class"}},
            {"store", {"fail_call", "lock_wait_ms"}},
        };
        if (kThinAuthentication) {
            sections["security"] = {"machines"};
            sections["users"] = {};
        }
        return sections;
    }();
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

/// The lines whose fate a reader's part of the search decides, and what each named line's one message must say.
struct Fates
{
    std::set<unsigned>& named;
    std::set<unsigned>& unknown;
    /// By line: what the message must hold, and the property that it breaks when it does not.
    std::map<unsigned, std::pair<std::function<bool(std::string_view)>, const char*>> messages;

    void Taken(unsigned line) { unknown.erase(line); }
    void Named(unsigned line, std::function<bool(std::string_view)> holds, const char* what)
    {
        unknown.erase(line);
        named.insert(line);
        messages[line] = {std::move(holds), what};
    }
};

/// The value of [section] key as the form gives it, for a model that has it.
std::optional<std::string> ValueOf(const IniModel& model, const std::string& section, const std::string& key)
{
    const auto s = model.sections.find(section);
    if (s == model.sections.end())
        return std::nullopt;
    const auto k = s->second.find(key);
    if (k == s->second.end())
        return std::nullopt;
    return k->second;
}

constexpr uint32_t kLoopback = 0x7F000001;
/// The words of a documented IPv4 text that is not in four decimal numbers, in the message of its line.
constexpr std::string_view kNotFourDecimals = "four decimal numbers from 0 to 255";

/// A text that the system's resolver takes for an IPv4 address in one of its forms (short, octal, hexadecimal), and
/// that address: what a reader that took it would use. The resolver stops at white space and lets anything follow it
/// ("1 127.0.0.1:7750" for 0.0.0.1); such a text is several words, no address form.
std::optional<uint32_t> ResolverAddress(const std::string& text)
{
    if (text.find_first_of(" \t\n\v\f\r") != std::string::npos)
        return std::nullopt;
    in_addr address{};
    if (inet_aton(text.c_str(), &address) == 0)
        return std::nullopt;
    return ntohl(address.s_addr);
}

/// The words of a list of machines: separated by commas and white space.
std::vector<std::string> Words(std::string_view text)
{
    std::vector<std::string> words;
    std::string word;
    for (const char c : std::string(text) + ",") {
        if (c == ',' || c == ' ' || c == '\t') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    return words;
}

/// Printable ASCII without quotes or backslashes, which a message shows as it stands.
bool ShownAsItIs(std::string_view text)
{
    return std::ranges::all_of(text, [](char c) { return c >= ' ' && c < 0x7F && c != '"' && c != '\\'; });
}

/// A text as a message shows it, where it is shown as it stands: one of more than 60 bytes by its first 60 and "...".
std::string Shown(std::string_view text)
{
    constexpr size_t kShown = 60;
    return std::string(text.substr(0, kShown)) + (text.size() > kShown ? "..." : "");
}

/// The shown text in double quotes.
std::string ShownQuoted(std::string_view text)
{
    return "\"" + Shown(text) + "\"";
}

/// [security] machines, as the messaging core asks the security domain of each peer's address.
void SearchMachines(const IniModel& model, Fates& fates)
{
    // Without its reader, the section's header is named and its lines are left.
    if (!kThinAuthentication)
        return;
    const auto list = ValueOf(model, "security", "machines");
    std::set<uint32_t> admitted;
    std::vector<std::string> leftOut;
    std::set<uint32_t> probes = {kLoopback, 0x0A000001};
    if (model.malformed != 0) {
        // A broken file admits nobody.
    } else if (!list) {
        admitted.insert(kLoopback);
    } else {
        for (const std::string& word : Words(*list)) {
            if (const auto address = DottedAddress(word)) {
                admitted.insert(*address);
            } else {
                leftOut.push_back(word);
                if (const auto elsewhere = ResolverAddress(word))
                    probes.insert(*elsewhere);
            }
        }
    }
    probes.insert(admitted.begin(), admitted.end());
#if QV_BUILDS_THIN_AUTHENTICATION
    auto* auth = qv::security::domain::client::thinauth::GetThinAuthInterface(2);
    fuzz::Check(auth != nullptr, "the security domain gives its thin authentication");
    // Asked for every peer, as the messaging core asks: a line is named once however often it is read.
    for (const uint32_t address : probes) {
        const auto login = auth->machineLogin(address);
        fuzz::Check(login && bool(login->accessToken()) == admitted.contains(address),
                    "the security domain admits the machines that [security] machines lists, and no other");
    }
#endif
    if (model.malformed != 0 || !list)
        return;
    const unsigned line = model.keyLines.at({"security", "machines"});
    if (leftOut.empty())
        return fates.Taken(line);
    fates.Named(
        line,
        [leftOut](std::string_view message) {
            const bool many = leftOut.size() > 1;
            if (!message.starts_with("[security] machines = ") || message.find(kNotFourDecimals) == message.npos ||
                !message.ends_with(many ? ": those machines are left out" : ": that machine is left out"))
                return false;
            const size_t holds = message.rfind(" holds ");
            for (const std::string& word : leftOut)
                if (ShownAsItIs(word) && message.find(ShownQuoted(word), holds) == message.npos)
                    return false;
            return holds != message.npos;
        },
        "a [security] machines line names every word of it that is not an address, and that it is left out");
}

/// [rpc] listen, as the RPC runtime reads it for each endpoint that a server opens.
void SearchListen(const IniModel& model, Fates& fates)
{
    std::string problem;
    const std::optional<std::string> listen = rpc::ListenAddress(&problem);
    rpc::ListenAddress();
    if (model.malformed != 0)
        return fuzz::Check(!listen && !problem.empty(), "no RPC endpoint listens on a malformed platform.ini");
    fuzz::Check(listen.has_value(), "an RPC endpoint listens on a platform.ini that is not malformed");
    const auto written = ValueOf(model, "rpc", "listen");
    if (!written)
        return fuzz::Check(*listen == "127.0.0.1", "an RPC endpoint listens on 127.0.0.1 alone by default");
    const unsigned line = model.keyLines.at({"rpc", "listen"});
    in6_addr inet6{};
    const bool ipv6 = written->find(':') != written->npos && inet_pton(AF_INET6, written->c_str(), &inet6) == 1;
    // An IPv6 address with a scope ("fe80::1%eth0") stands where the machine's interfaces say.
    const bool scoped = written->find(':') != written->npos && written->find('%') != written->npos;
    const bool taken = IsDottedAddress(*written) || ipv6 || (scoped && *listen == *written);
    if (taken) {
        fuzz::Check(*listen == *written, "an RPC endpoint listens on the address that [rpc] listen gives");
        return fates.Taken(line);
    }
    fuzz::Check(*listen == "127.0.0.1", "an RPC endpoint listens where the report of [rpc] listen says");
    const bool ipv4Form = ResolverAddress(*written).has_value();
    fates.Named(
        line,
        [ipv4Form](std::string_view message) {
            return message.starts_with("[rpc] listen = ") && message.ends_with(": 127.0.0.1 is used instead") &&
                   (!ipv4Form || message.find(kNotFourDecimals) != message.npos);
        },
        "an [rpc] listen line that is not an address is named, as an IPv4 form for one, with 127.0.0.1 used");
}

/// [rpc] password, as the configuration server's password check asks for the values a remote tool gives.
void SearchPassword(const IniModel& model, Fates& fates)
{
    const auto written = model.malformed == 0 ? ValueOf(model, "rpc", "password") : std::nullopt;
    std::optional<std::pair<int32_t, int32_t>> words;
    if (written) {
        const size_t comma = written->find(',');
        const auto word = [](std::string_view text) -> std::optional<int32_t> {
            const Number number = ReadNumber(util::Trim(text));
            if (number.kind != Number::Kind::number || number.value < INT32_MIN || number.value > int64_t(UINT32_MAX))
                return std::nullopt;
            return int32_t(uint32_t(number.value));
        };
        if (comma != written->npos) {
            const auto first = word(std::string_view(*written).substr(0, comma));
            const auto second = word(std::string_view(*written).substr(comma + 1));
            if (first && second)
                words = std::pair(*first, *second);
        }
    }
    for (const auto& [first, second] : {std::pair(0, 0), std::pair(1, 2)})
        fuzz::Check(words == std::pair(first, second) || D262(first, second) == rpc::kPasswordRejected,
                    "the password check rejects values that [rpc] password does not give");
    if (words) {
        fuzz::Check(D262(words->first, words->second) == 0, "the password check accepts what [rpc] password gives");
        fuzz::Check(D262(words->first ^ 1, words->second) == rpc::kPasswordRejected &&
                        D262(words->first, words->second ^ 1) == rpc::kPasswordRejected,
                    "the password check compares both values");
    }
    if (!written)
        return;
    const unsigned line = model.keyLines.at({"rpc", "password"});
    if (words)
        return fates.Taken(line);
    fates.Named(
        line,
        [value = *written](std::string_view message) {
            return message == "[rpc] password is not two 32-bit numbers separated by a comma: every password check "
                              "fails" &&
                   (value.size() < 3 || message.find(value) == message.npos);
        },
        "an [rpc] password that is not two numbers is named without its value, and every check fails");
}

/// One interface as [interface.N] gives it.
struct Interface
{
    unsigned index = 0;
    std::string name;
    uint32_t address = 0;
    uint32_t netmask = 0xFFFFFF00;
    std::optional<std::array<uint8_t, 6>> ethernet;
};

/// Six bytes of two hexadecimal digits each, separated by ":".
std::optional<std::array<uint8_t, 6>> EthernetAddress(std::string_view text)
{
    std::array<uint8_t, 6> bytes{};
    if (text.size() != 17)
        return std::nullopt;
    const auto digit = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    };
    for (size_t i = 0; i < 6; ++i) {
        const int high = digit(text[3 * i]);
        const int low = digit(text[3 * i + 1]);
        if (high < 0 || low < 0 || (i < 5 && text[3 * i + 2] != ':'))
            return std::nullopt;
        bytes[i] = uint8_t(high * 16 + low);
    }
    return bytes;
}

/// The interfaces and host names of platform.ini, as the network calls give them to the modules: a file whose
/// interfaces or hosts are not right is refused, naming one of the lines that are not.
void SearchNetwork(const IniModel& model, Fates& fates)
{
    if (model.malformed != 0)
        return;
    // Each line that is not right, with what its one message may be: every form that the documents give for it.
    std::map<unsigned, std::vector<std::string>> wrongInterfaces;
    std::map<unsigned, std::vector<std::string>> wrongHosts;
    std::set<unsigned> lines; // of the interfaces and hosts
    std::vector<Interface> interfaces;
    // In the order of the file, so that a second spelling of an index or a name is the later one.
    std::vector<std::pair<unsigned, std::string>> sections;
    for (const auto& [section, first] : model.sectionLines)
        if (section.starts_with("interface.") && section.size() > 10)
            sections.emplace_back(first, section);
    std::ranges::sort(sections);
    // The sections before, by index and by name: each gives its index and name, whatever else it lacks.
    std::map<unsigned, std::vector<std::string>> sectionsOfIndex;
    std::map<std::string, std::vector<std::string>> sectionsOfName;
    // A message escapes the bytes of a name or value that it cannot show as they stand: a form with such a text is
    // left open (empty).
    const auto form = [](std::initializer_list<std::string_view> texts, std::string message) {
        return std::ranges::all_of(texts, ShownAsItIs) ? message : std::string();
    };
    const auto notAnAddress = [&](const std::string& section, const std::string& key, const std::string& text) {
        return form({section, key, text}, "[" + Shown(section) + "] " + Shown(key) + " " + ShownQuoted(text) +
                                              " is not an IPv4 address of " + std::string(kNotFourDecimals));
    };
    for (const auto& [header, name] : sections) {
        const std::string& section = name;
        lines.insert(header);
        const std::string number = section.substr(10);
        unsigned index = 0;
        bool digits = true;
        for (const char c : number) {
            digits = digits && c >= '0' && c <= '9';
            index = std::min(index * 10 + unsigned(c - '0'), 100000u);
        }
        const auto named = ValueOf(model, section, "name");
        std::vector<std::string> wrong;
        if (!digits || index == 0 || index > 65535 || !named || named->empty() || named->size() > 15)
            wrong.push_back(
                form({section}, "[" + Shown(section) + "] needs an index from 1 and a name of up to 15 characters"));
        if (digits && index != 0 && index <= 65535) {
            for (const std::string& before : sectionsOfIndex[index])
                wrong.push_back(form({section, before},
                                     "[" + Shown(section) + "] gives the index of [" + Shown(before) + "] again"));
            sectionsOfIndex[index].push_back(section);
        }
        if (named) {
            for (const std::string& before : sectionsOfName[*named])
                wrong.push_back(form({section, *named, before}, "[" + Shown(section) + "] gives the name " +
                                                                    ShownQuoted(*named) + " of [" + Shown(before) +
                                                                    "] again"));
            sectionsOfName[*named].push_back(section);
        }
        if (!wrong.empty()) {
            wrongInterfaces[header] = wrong;
            continue;
        }
        Interface& interface = interfaces.emplace_back(Interface{index, *named});
        const auto address = [&](const char* key, uint32_t& into) {
            const auto text = ValueOf(model, section, key);
            if (!text)
                return;
            lines.insert(model.keyLines.at({section, key}));
            if (const auto dotted = DottedAddress(*text))
                into = *dotted;
            else
                wrongInterfaces[model.keyLines.at({section, key})] = {notAnAddress(section, key, *text)};
        };
        address("address", interface.address);
        address("netmask", interface.netmask);
        if (const auto text = ValueOf(model, section, "ethernet")) {
            lines.insert(model.keyLines.at({section, "ethernet"}));
            interface.ethernet = EthernetAddress(*text);
            if (!interface.ethernet)
                wrongInterfaces[model.keyLines.at({section, "ethernet"})] = {
                    form({section, *text}, "[" + Shown(section) + "] ethernet " + ShownQuoted(*text) +
                                               " is not six hexadecimal bytes separated by ':'")};
        }
        lines.insert(model.keyLines.at({section, "name"}));
    }
    std::map<std::string, uint32_t> hosts;
    if (const auto section = model.sections.find("hosts"); section != model.sections.end()) {
        for (const auto& [name, text] : section->second) {
            const unsigned line = model.keyLines.at({"hosts", name});
            lines.insert(line);
            if (const auto address = DottedAddress(text))
                hosts.emplace(name, *address);
            else
                wrongHosts[line] = {notAnAddress("hosts", name, text)};
        }
    }
    if (interfaces.empty()) {
        interfaces = {Interface{1, "lo0", kLoopback, 0xFF000000}, Interface{2, "gei0", 0x7F000002, 0xFF000000}};
    }

    std::optional<os::SettingsError> refused;
    try {
        os::CheckNetworkSettings();
    } catch (const os::SettingsError& error) {
        refused = error;
    }
    const bool wrong = !wrongInterfaces.empty() || !wrongHosts.empty();
    fuzz::Check(refused.has_value() == wrong,
                "platform.ini's network settings are refused when, and only when, an interface or a host is not right");
    std::optional<std::vector<os::NetworkInterface>> table;
    try {
        table = os::NetworkInterfaces();
    } catch (const os::SettingsError&) {
    }
    fuzz::Check(table.has_value() == wrongInterfaces.empty(),
                "the network's interfaces are refused when, and only when, an interface is not right");
    if (table) {
        std::ranges::sort(interfaces, {}, &Interface::index);
        fuzz::Check(table->size() == interfaces.size(), "the network has the interfaces that platform.ini gives");
        for (size_t i = 0; i < interfaces.size(); ++i) {
            const os::NetworkInterface& got = (*table)[i];
            const Interface& expected = interfaces[i];
            fuzz::Check(got.index == expected.index && got.name == expected.name && got.address == expected.address &&
                            got.netmask == expected.netmask && got.hasEthernet == expected.ethernet.has_value() &&
                            (!expected.ethernet || got.ethernet == *expected.ethernet),
                        "each interface is what its section of platform.ini gives");
            // As the modules reach an interface: its name by its index, then its address by its name.
            char name[kInterfaceNameLength] = {};
            char address[kAddressTextLength] = {};
            fuzz::Check(ifIndexToIfName(static_cast<unsigned short>(expected.index), name) == OK &&
                            name == expected.name && ifAddrGet(name, address) == OK &&
                            DottedAddress(address) == expected.address,
                        "the address of an interface found by its index is the one its section gives");
        }
    }
    if (!wrong) {
        for (const auto& [name, address] : hosts)
            fuzz::Check(hostGetByName(name.c_str()) == static_cast<int>(address),
                        "a host name of [hosts] is found with the address its line gives");
        for (const unsigned line : lines)
            fates.Taken(line);
        return;
    }
    // As a module that looks a name up more than once: the line that is not right is said once.
    for (int again = 0; again < 2; ++again)
        hostGetByName("localhost");
    const unsigned line = refused->Line();
    const auto forms = wrongInterfaces.contains(line) ? wrongInterfaces.at(line) : wrongHosts[line];
    fuzz::Check(!forms.empty(), "a refused platform.ini names a line of its network settings that is not right");
    const std::string said = std::string(refused->what()).substr(std::string("platform.ini:").size());
    fuzz::Check(said.starts_with(std::to_string(line) + ": "), "a refused platform.ini names the line it says");
    // Section names ignore letter case, so a message may show a section as the file spells it.
    fates.Named(
        line,
        [forms](std::string_view message) {
            return std::ranges::any_of(forms, [&](const std::string& each) {
                return each.empty() || util::ToLower(message) == util::ToLower(each);
            });
        },
        "a network setting that is not right is said in the form the documents give");
    // The others are left unsaid until that one is mended.
    for (const unsigned other : lines)
        if (other != line)
            fates.unknown.insert(other);
}

} // namespace

void SearchPlatformIni(std::string_view text, bool withoutTheCore)
{
    const std::filesystem::path& root = fuzz::Root::Path();
    fuzz::WriteInput("platform.ini", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    os::detail::ForgetReportedLines();
    EmptyLog(root);
    using os::SettingsReader;
    os::SetAbsentSettingsReaders(withoutTheCore
                                     ? std::vector{SettingsReader::messagingCore, SettingsReader::networkVariables}
                                     : std::vector<SettingsReader>{});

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
        std::set<unsigned> none;
        Fates fates{none, none};
        SearchMachines(model, fates);
        SearchListen(model, fates);
        SearchPassword(model, fates);
        return;
    }
    // The lines that must be named, and those whose fate this search does not know (read by no reader it runs).
    std::set<unsigned> named;
    std::set<unsigned> unknown;
    Fates fates{named, unknown};
    const auto& known = KnownSections();
    for (const auto& [section, keys] : model.sections) {
        const auto found = known.find(section);
        // The network variables' real-time client alone reads [realtime]: without them the header says the whole
        // section once, and none of its lines is said on its own.
        if (withoutTheCore && section == "realtime") {
            fates.Named(
                model.sectionLines.at(section),
                [](std::string_view message) {
                    return message == "section [realtime] is for the network variables, which this controller does "
                                      "not have: ignored";
                },
                "the header of [realtime] says that the controller is without the network variables");
            continue;
        }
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
    const auto value = [&](const std::string& section, const std::string& key) { return ValueOf(model, section, key); };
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
    // The real-time client, where the network variables are there to read it.
    if (!withoutTheCore) {
        const realtime::ClientSettings client = realtime::ClientSettings::Read();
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
            fuzz::Check(!ascii || client.service == expected,
                        "the real-time client looks for the service its line names");
        } else {
            fuzz::Check(client.service == u"Controller", "the real-time client looks for its service by default");
        }
    }

    SearchMachines(model, fates);
    SearchListen(model, fates);
    SearchPassword(model, fates);
    SearchNetwork(model, fates);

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
        if (const auto message = fates.messages.find(number); message != fates.messages.end() && said)
            fuzz::Check(message->second.first(reports.at(number).front()), message->second.second);
        if (beyond32Bits.contains(number))
            fuzz::Check(said && reports.at(number).size() == 1 &&
                            reports.at(number)[0].find(" is beyond 32 bits: ") != std::string::npos,
                        "a platform.ini number beyond 32 bits is named as such");
    }
}

} // namespace settings_search
