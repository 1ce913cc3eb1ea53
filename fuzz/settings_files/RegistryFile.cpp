// The registry's file as a user or a cut-short write leaves it, read by the registry and by the configuration
// server's reading of its port. Each line must be taken, its key or value then in the registry, or named in the
// system log with its line and left out; a file that loses lines at its first rewrite is kept beside it first, and
// the rewrite holds every key and value taken and nothing else. The configuration server's port is the one that
// "RemotePort" gives, or 7750, said, where the value is no port.
#include "fuzz/Input.h"
#include "fuzz/Root.h"
#include "fuzz/settings_files/Search.h"

#include "platform/ksl/Registry.h"
#include "platform/ksl/detail/ForgetRegistry.h"
#include "platform/os/detail/ReportedLines.h"
#include "platform/util/Text.h"
#include "vexacfgs/source/Remote/ConfigurationRegistry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace settings_search {
namespace {

constexpr std::string_view kFirstLine = "qv-registry 1";
constexpr std::string_view kFormatName = "qv-registry";
/// A key that no input names, made to have the registry write its file.
constexpr const char* kProbeKey = "settings search probe 5c1e";

struct RegValue
{
    uint32_t type = 0;
    std::string bytes; ///< a word as its 4 bytes in the processor's order
    friend bool operator==(const RegValue&, const RegValue&) = default;
};

/// Names ignore ASCII letter case; the maps are keyed by the name in lower case.
struct RegKey
{
    std::map<std::string, RegKey> keys;
    std::map<std::string, RegValue> values;
    friend bool operator==(const RegKey&, const RegKey&) = default;
};

/// What the documented form makes of a file.
struct RegModel
{
    RegKey root;
    std::vector<bool> named;           ///< by line, from 0
    std::vector<bool> leftOut;         ///< named lines whose keys and values are not taken
    bool kept = false;                 ///< the file is kept beside it before its first rewrite
    bool empty = false;                ///< reported as empty
    bool uncertain = false;            ///< the form does not say where the values after a line go
    std::vector<std::string> keyPaths; ///< as written, for the values that the registry's calls can reach
};

/// A raw byte below a blank, a tab among them, or DEL: the writer escapes every one.
bool HasRawControlByte(std::string_view line)
{
    for (const char c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return true;
    return false;
}

/// A token: ":" and bytes, "%XX" (upper-case hexadecimal) standing for a byte.
std::optional<std::string> Token(std::string_view token)
{
    if (!token.starts_with(':'))
        return std::nullopt;
    token.remove_prefix(1);
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    std::string bytes;
    for (size_t percent; (percent = token.find('%')) != token.npos;) {
        bytes += token.substr(0, percent);
        const std::string_view escape = token.substr(percent + 1, 2);
        if (escape.size() < 2 || kDigits.find(escape[0]) == kDigits.npos || kDigits.find(escape[1]) == kDigits.npos)
            return std::nullopt;
        bytes += char(kDigits.find(escape[0]) * 16 + kDigits.find(escape[1]));
        token.remove_prefix(percent + 3);
    }
    bytes += token;
    return bytes;
}

/// Decimal digits alone, within 32 bits.
std::optional<uint32_t> Digits(std::string_view token)
{
    if (token.empty() || token.size() > 10)
        return std::nullopt;
    uint64_t value = 0;
    for (const char c : token) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + uint64_t(c - '0');
    }
    if (value > UINT32_MAX)
        return std::nullopt;
    return uint32_t(value);
}

RegModel Model(std::string_view text)
{
    RegModel model;
    if (text.empty()) {
        model.empty = model.kept = true;
        return model;
    }
    const std::vector<std::string_view> lines = Lines(text);
    model.named.assign(lines.size(), false);
    model.leftOut.assign(lines.size(), false);
    RegKey* current = &model.root;
    std::string currentPath;
    for (size_t index = 0; index < lines.size(); ++index) {
        std::string_view line = lines[index];
        const bool ended = index + 1 < lines.size() || text.ends_with('\n');
        if (ended && line.ends_with('\r'))
            line.remove_suffix(1);
        const auto leaveOut = [&] {
            model.named[index] = model.leftOut[index] = true;
            model.kept = true;
        };
        if (!ended) {
            leaveOut();
            break;
        }
        // A first line of another version is left out; any other is read as the line it is.
        if (index == 0 && line != kFirstLine) {
            model.named[0] = true;
            model.kept = true;
            if (line.starts_with(kFormatName)) {
                model.leftOut[0] = true;
                continue;
            }
        }
        if (index == 0 && line == kFirstLine)
            continue;
        const auto tokens = util::Split(line, " ");
        if (HasRawControlByte(line)) {
            leaveOut();
            // Whether the values below belong to no key depends on whether this was a key line.
            if (!tokens.empty() && tokens[0].starts_with("key")) {
                if (tokens[0] != "key")
                    model.uncertain = true;
                current = nullptr;
            }
            continue;
        }
        if (tokens.empty())
            continue;
        if (tokens[0] == "key") {
            current = nullptr;
            std::vector<std::string> path;
            for (size_t i = 1; i < tokens.size(); ++i) {
                const auto name = Token(tokens[i]);
                if (!name || name->empty())
                    break;
                path.push_back(*name);
            }
            if (path.empty() || path.size() != tokens.size() - 1) {
                leaveOut();
                continue;
            }
            current = &model.root;
            currentPath.clear();
            for (const auto& name : path) {
                current = &current->keys[util::ToLower(name)];
                currentPath += (currentPath.empty() ? "" : "\\") + name;
            }
            bool reachable = true;
            for (const auto& name : path)
                reachable = reachable && name.find('\\') == name.npos && name.find('\0') == name.npos;
            if (reachable)
                model.keyPaths.push_back(currentPath);
            continue;
        }
        if (tokens[0] != "value" || tokens.size() != 4 || current == nullptr) {
            leaveOut();
            continue;
        }
        const auto name = Token(tokens[1]);
        const auto type = Digits(tokens[2]);
        std::optional<std::string> bytes;
        if (type == REG_DWORD) {
            if (const auto word = Digits(tokens[3])) {
                bytes = std::string(4, '\0');
                std::memcpy(bytes->data(), &*word, 4);
            }
        } else {
            bytes = Token(tokens[3]);
        }
        if (!name || !type || !bytes) {
            leaveOut();
            continue;
        }
        // A value given again for its key replaces the earlier one (and is named, see ModelWithRepeats).
        current->values[util::ToLower(*name)] = RegValue{*type, *bytes};
    }
    return model;
}

/// The same model, with the lines given again told apart: a second value of a name in one key is named.
RegModel ModelWithRepeats(std::string_view text)
{
    RegModel model = Model(text);
    // A second pass over the lines taken finds the values given again.
    if (text.empty())
        return model;
    const std::vector<std::string_view> lines = Lines(text);
    std::map<std::string, std::set<std::string>> seen;
    std::optional<std::string> current = std::string();
    for (size_t index = 0; index < lines.size(); ++index) {
        std::string_view line = lines[index];
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        const auto tokens = util::Split(line, " ");
        const bool isKey = !tokens.empty() && tokens[0] == "key";
        if (model.leftOut[index]) {
            if (isKey || (HasRawControlByte(line) && !tokens.empty() && tokens[0].starts_with("key")))
                current.reset();
            continue;
        }
        if (index == 0 && line == kFirstLine)
            continue;
        if (tokens.empty())
            continue;
        if (isKey) {
            std::string path;
            for (size_t i = 1; i < tokens.size(); ++i)
                path += "\x01" + util::ToLower(*Token(tokens[i]));
            current = path;
            continue;
        }
        if (!seen[*current].insert(util::ToLower(*Token(tokens[1]))).second) {
            model.named[index] = true;
            model.kept = true;
        }
    }
    return model;
}

/// The registry's "RemotePort" as the configuration server must read it: the port, and whether it is said.
struct PortFate
{
    bool checked = false; ///< the form says which value is read
    bool said = false;
    std::string saidOf = "RemotePort"; ///< the value that the line saying it names
    uint32_t port = 7750;
};

/// The bytes that the configuration server reads a value in: a longer one is not read, and said.
constexpr size_t kServerValueSize = 256;

const RegKey* Find(const RegKey& root, std::string_view path)
{
    const RegKey* key = &root;
    for (const auto name : util::Split(path, "\\")) {
        const auto found = key->keys.find(util::ToLower(name));
        if (found == key->keys.end())
            return nullptr;
        key = &found->second;
    }
    return key;
}

PortFate RemotePortFate(const RegModel& model)
{
    constexpr std::string_view kConfiguration = "SOFTWARE\\Corvane\\QV-VEXA Configuration";
    PortFate fate;
    const RegKey* configuration = Find(model.root, kConfiguration);
    if (model.uncertain)
        return fate;
    fate.checked = true;
    if (configuration == nullptr)
        return fate;
    const auto version = configuration->values.find("currentversion");
    if (version == configuration->values.end())
        return fate;
    if (version->second.bytes.size() > kServerValueSize) {
        fate.said = true;
        fate.saidOf = "CurrentVersion";
        return fate;
    }
    if (version->second.type != REG_SZ) {
        fate.checked = false;
        return fate;
    }
    const std::string subKey(version->second.bytes.c_str());
    if (subKey.empty() || subKey.find('\\') != subKey.npos) {
        fate.checked = false;
        return fate;
    }
    const auto held = configuration->keys.find(util::ToLower(subKey));
    if (held == configuration->keys.end())
        return fate;
    const auto value = held->second.values.find("remoteport");
    if (value == held->second.values.end())
        return fate;
    const auto noPort = [&] {
        fate.said = true;
        fate.port = 7750;
        return fate;
    };
    if (value->second.bytes.size() > kServerValueSize)
        return noPort();
    if (value->second.type == REG_DWORD && value->second.bytes.size() == 4) {
        uint32_t word = 0;
        std::memcpy(&word, value->second.bytes.data(), 4);
        if (word < 1 || word > 65535)
            return noPort();
        fate.port = word;
        return fate;
    }
    if (value->second.type != REG_SZ)
        return noPort();
    // The number that the text begins with; what follows it is said.
    const std::string text(value->second.bytes.c_str());
    size_t at = text.starts_with('-') || text.starts_with('+') ? 1 : 0;
    const size_t first = at;
    uint64_t magnitude = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        magnitude = std::min<uint64_t>(magnitude * 10 + uint64_t(text[at] - '0'), uint64_t(1) << 40);
    if (at == first || text.starts_with('-') || magnitude < 1 || magnitude > 65535)
        return noPort();
    fate.port = uint32_t(magnitude);
    fate.said = at != text.size();
    return fate;
}

bool SameTree(const RegKey& left, const RegKey& right)
{
    return left == right;
}

/// What the controller's start says of the registry: each line that the form leaves out or replaces is named, and
/// no other, and the configuration server serves on the port that RemotePort gives.
void CheckRegistryStart(const char* controller, std::string_view text, const RegModel& model, const PortFate& fate)
{
    fuzz::Check(fate.checked && fate.port != 7750, "a registry that a start reads gives a port of its own");
    const StartedController start(controller, {{"registry", std::string(text)}});
    start.Expect(start.status == 0, "the controller's check passes: every module started whole");
    const auto reports = Reports(start.log, "ksl: " + (start.root / "registry").string());
    for (size_t index = 0; index < model.named.size(); ++index)
        fuzz::Check(model.named[index] == reports.contains(unsigned(index + 1)),
                    "the start names the registry's lines that are not taken as written, and no other");
    for (const auto& [number, said] : reports)
        fuzz::Check(said.size() == 1, "the start names a registry line once");
    fuzz::Check(fate.said == (start.log.find(" gives " + fate.saidOf + " of ") != start.log.npos),
                "the start names a RemotePort that is not a port as written, and no other");
    start.Says("vexacfgs: serves the configuration tool on port " + std::to_string(fate.port) + "\n");
}

} // namespace

void SearchRegistry(std::string_view text)
{
    const std::filesystem::path& root = fuzz::Root::Path();
    // A start of the controller listens on ports of its own, which the file names by placeholders.
    const char* controller = std::getenv("QV_SETTINGS_SEARCH_CONTROLLER");
    std::string withPorts;
    if (controller) {
        withPorts = WithOwnPorts(text);
        text = withPorts;
    }
    std::error_code ignored;
    for (unsigned n = 1; n <= 4; ++n)
        std::filesystem::remove(root / ("registry.damaged-" + std::to_string(n)), ignored);
    fuzz::WriteInput("registry", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    os::detail::ForgetReportedLines();
    ksl::detail::ForgetRegistry();
    EmptyLog(root);

    const RegModel model = ModelWithRepeats(text);
    // The configuration server's port, which reads the file.
    const uint32_t port = ConfiguredRemotePort();
    const std::string path = ksl::RegistryFile().string();
    const std::string log = ReadAll(root / "system.log");
    auto reports = Reports(log, "ksl: " + path);
    for (size_t index = 0; index < model.named.size(); ++index) {
        const auto found = reports.find(unsigned(index + 1));
        const bool said = found != reports.end();
        if (model.uncertain && !model.named[index])
            continue;
        if (model.named[index] != said)
            std::fprintf(stderr, "registry:%zu: %s\n", index + 1,
                         said ? found->second.front().c_str() : "left out or replaced by the form, not named");
        fuzz::Check(!model.named[index] || said, "a registry line that is left out is named");
        fuzz::Check(model.named[index] || !said, "a registry line that is taken is not named");
        if (said && found->second.size() > 1)
            std::fprintf(stderr, "registry:%zu: named %zu times\n", index + 1, found->second.size());
        fuzz::Check(!said || found->second.size() == 1, "a registry line that is left out is named once");
    }
    fuzz::Check(model.empty == (log.find("ksl: the registry " + path + " is empty") != log.npos),
                "an empty registry is said to be empty");

    const PortFate fate = RemotePortFate(model);
    if (fate.checked) {
        fuzz::Check(port == fate.port, "the configuration server listens on the port that RemotePort gives, or 7750");
        const bool said = log.find("vexacfgs: the registry " + path + " gives " + fate.saidOf + " of ") != log.npos;
        fuzz::Check(said == fate.said, "a RemotePort that is not a port as written is said, and one that is, not");
    }
    if (controller)
        CheckRegistryStart(controller, text, model, fate);

    // What the registry's calls answer for each key and value that its lines gave.
    for (const std::string& keyPath : model.keyPaths) {
        const RegKey* key = Find(model.root, keyPath);
        HKEY handle = 0;
        fuzz::Check(RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &handle) == ERROR_SUCCESS,
                    "a key that a line gives is in the registry");
        for (const auto& [name, value] : key->values) {
            uint32_t type = 0;
            uint32_t size = 0;
            fuzz::Check(RegQueryValueExA(handle, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS ||
                            name.find('\0') != name.npos,
                        "a value that a line gives is in the registry");
            if (name.find('\0') != name.npos)
                continue;
            std::string bytes(size, '\0');
            fuzz::Check(RegQueryValueExA(handle, name.c_str(), nullptr, &type, reinterpret_cast<uint8_t*>(bytes.data()),
                                         &size) == ERROR_SUCCESS,
                        "a value that a line gives reads");
            fuzz::Check(type == value.type && bytes == value.bytes, "a value reads as its line gives it");
        }
        RegCloseKey(handle);
    }

    // The first rewrite keeps a file that it would lose lines of, and holds what was taken and nothing else.
    if (model.root.keys.contains(util::ToLower(kProbeKey)))
        return;
    HKEY probe = 0;
    fuzz::Check(RegCreateKeyA(HKEY_LOCAL_MACHINE, kProbeKey, &probe) == ERROR_SUCCESS, "the registry is written");
    RegCloseKey(probe);
    const std::filesystem::path kept = root / "registry.damaged-1";
    fuzz::Check(model.kept == std::filesystem::exists(kept), "a registry that a rewrite would lose lines of is kept");
    if (model.kept)
        fuzz::Check(ReadAll(kept) == text, "the registry is kept as it was read");
    const std::string rewritten = ReadAll(root / "registry");
    const RegModel after = ModelWithRepeats(rewritten);
    fuzz::Check(!after.kept && !after.uncertain, "the registry writes only lines that it takes back");
    if (!model.uncertain) {
        RegKey expected = model.root;
        expected.keys[util::ToLower(kProbeKey)];
        fuzz::Check(SameTree(after.root, expected), "the rewritten registry holds what its lines gave and no more");
    }
}

} // namespace settings_search
