#include "platform/ksl/Registry.h"

#include "platform/ksl/detail/ForgetRegistry.h"
#include "platform/os/Log.h"
#include "platform/util/KeepDamaged.h"
#include "platform/util/ReadFile.h"
#include "platform/util/ReplaceFile.h"
#include "platform/util/StateRoot.h"
#include "platform/util/Text.h"
#include "platform/util/WholeNumber.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kFileName = "registry";
constexpr std::string_view kFileHeader = "qv-registry 1";
// The first word of the header, which every version of the format writes.
constexpr std::string_view kFormatName = "qv-registry";

struct CaseLess
{
    bool operator()(const std::string& left, const std::string& right) const
    {
        return util::ToLower(left) < util::ToLower(right);
    }
};

struct Value
{
    uint32_t type = REG_NONE;
    std::string bytes; // a REG_DWORD holds its word in the processor's order
};

struct Key
{
    uint64_t id = 0; // tells a key from one made again under the same name
    std::map<std::string, Key, CaseLess> subKeys;
    std::map<std::string, Value, CaseLess> values;
};

struct Handle
{
    std::vector<std::string> path;
    uint64_t id;
};

// File tokens start with ':' so that an empty name is a token too; bytes that are not plain graphic ASCII, and
// the characters of the format, are written as %XX.
std::string Escape(std::string_view bytes)
{
    std::string out = ":";
    for (const char c : bytes) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte > 0x20 && byte < 0x7F && c != '%' && c != '\\')
            out += c;
        else
            out += util::Printf("%%%02X", byte);
    }
    return out;
}

std::optional<std::string> Unescape(std::string_view token)
{
    if (token.empty() || token[0] != ':')
        return std::nullopt;
    std::string out;
    for (size_t i = 1; i < token.size(); ++i) {
        if (token[i] != '%') {
            out += token[i];
            continue;
        }
        if (i + 2 >= token.size())
            return std::nullopt;
        unsigned value = 0;
        for (size_t k = i + 1; k <= i + 2; ++k) {
            const char h = token[k];
            const int digit = h >= '0' && h <= '9' ? h - '0' : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + unsigned(digit);
        }
        out += static_cast<char>(value);
        i += 2;
    }
    return out;
}

// A decimal number as the file writes one: its digits alone, within 32 bits.
std::optional<uint32_t> NumberOf(std::string_view token)
{
    const auto number = util::ParseWholeNumber(token, util::NumberForm::digits);
    if (!number || *number > int64_t{UINT32_MAX})
        return std::nullopt;
    return static_cast<uint32_t>(*number);
}

uint32_t WordOf(const std::string& bytes)
{
    uint32_t word = 0;
    std::memcpy(&word, bytes.data(), sizeof(word));
    return word;
}

std::string BytesOf(uint32_t word)
{
    return std::string(reinterpret_cast<const char*>(&word), sizeof(word));
}

class Registry
{
public:
    int32_t Create(HKEY key, const char* subKey, HKEY* result)
    {
        if (result == nullptr)
            return ERROR_INVALID_PARAMETER;
        const std::lock_guard guard(m_lock);
        std::vector<std::string> path;
        if (const int32_t error = PathBelow(key, subKey, path))
            return error;
        if (Find(m_root, path) == nullptr) {
            Key changed = m_root;
            MakePath(changed, path);
            if (const int32_t error = Commit(std::move(changed)))
                return error;
        }
        *result = NewHandle(path);
        return ERROR_SUCCESS;
    }

    int32_t Open(HKEY key, const char* subKey, HKEY* result)
    {
        if (result == nullptr)
            return ERROR_INVALID_PARAMETER;
        const std::lock_guard guard(m_lock);
        std::vector<std::string> path;
        if (const int32_t error = PathBelow(key, subKey, path))
            return error;
        if (Find(m_root, path) == nullptr)
            return ERROR_FILE_NOT_FOUND;
        *result = NewHandle(path);
        return ERROR_SUCCESS;
    }

    int32_t Close(HKEY key)
    {
        if (key == HKEY_LOCAL_MACHINE)
            return ERROR_SUCCESS;
        const std::lock_guard guard(m_lock);
        return m_handles.erase(key) == 1 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
    }

    int32_t Query(HKEY key, const char* valueName, uint32_t* reserved, uint32_t* type, uint8_t* data,
                  uint32_t* dataSize)
    {
        if (reserved != nullptr || (data != nullptr && dataSize == nullptr))
            return ERROR_INVALID_PARAMETER;
        const std::lock_guard guard(m_lock);
        const Key* node = nullptr;
        if (const int32_t error = Resolve(key, node))
            return error;
        const auto found = node->values.find(valueName == nullptr ? "" : valueName);
        if (found == node->values.end())
            return ERROR_FILE_NOT_FOUND;
        const Value& value = found->second;
        if (type != nullptr)
            *type = value.type;
        const auto size = static_cast<uint32_t>(value.bytes.size());
        if (data != nullptr && *dataSize < size) {
            *dataSize = size;
            return ERROR_MORE_DATA;
        }
        if (data != nullptr)
            std::memcpy(data, value.bytes.data(), size);
        if (dataSize != nullptr)
            *dataSize = size;
        return ERROR_SUCCESS;
    }

    int32_t Set(HKEY key, const char* valueName, uint32_t type, const uint8_t* data, uint32_t dataSize)
    {
        if (data == nullptr && dataSize != 0)
            return ERROR_INVALID_PARAMETER;
        Value value{type, std::string(reinterpret_cast<const char*>(data), data == nullptr ? 0 : dataSize)};
        if (type == REG_DWORD && dataSize != sizeof(uint32_t))
            return ERROR_INVALID_PARAMETER;
        if (type == REG_SZ && (value.bytes.empty() || value.bytes.back() != '\0'))
            value.bytes += '\0';
        const std::lock_guard guard(m_lock);
        const Key* node = nullptr;
        if (const int32_t error = Resolve(key, node))
            return error;
        Key changed = m_root;
        Find(changed, *PathOf(key))->values[valueName == nullptr ? "" : valueName] = std::move(value);
        return Commit(std::move(changed));
    }

    int32_t DeleteValue(HKEY key, const char* valueName)
    {
        const std::lock_guard guard(m_lock);
        const Key* node = nullptr;
        if (const int32_t error = Resolve(key, node))
            return error;
        if (!node->values.contains(valueName == nullptr ? "" : valueName))
            return ERROR_FILE_NOT_FOUND;
        Key changed = m_root;
        Find(changed, *PathOf(key))->values.erase(valueName == nullptr ? "" : valueName);
        return Commit(std::move(changed));
    }

    int32_t DeleteKey(HKEY key, const char* subKey)
    {
        const std::lock_guard guard(m_lock);
        std::vector<std::string> path;
        if (const int32_t error = PathBelow(key, subKey, path))
            return error;
        if (path.size() == PathOf(key)->size())
            return ERROR_INVALID_PARAMETER;
        const Key* target = Find(m_root, path);
        if (target == nullptr)
            return ERROR_FILE_NOT_FOUND;
        if (!target->subKeys.empty())
            return ERROR_ACCESS_DENIED;
        Key changed = m_root;
        const std::string name = path.back();
        path.pop_back();
        Find(changed, path)->subKeys.erase(name);
        return Commit(std::move(changed));
    }

    // Forgets what was read, so that the next call reads the file anew; handles given out so far stop working.
    void Forget()
    {
        const std::lock_guard guard(m_lock);
        m_loaded = false;
        m_leftOut.reset();
        m_unread.clear();
        m_writeFailure.clear();
        m_root = Key{};
        m_handles.clear();
    }

    void SetWriter(ksl::RegistryWriter writer)
    {
        const std::lock_guard guard(m_lock);
        m_writer = writer ? std::move(writer) : ksl::RegistryWriter(util::ReplaceFile);
    }

private:
    static Key* Find(Key& root, const std::vector<std::string>& path)
    {
        Key* node = &root;
        for (const auto& name : path) {
            const auto found = node->subKeys.find(name);
            if (found == node->subKeys.end())
                return nullptr;
            node = &found->second;
        }
        return node;
    }
    static const Key* Find(const Key& root, const std::vector<std::string>& path)
    {
        return Find(const_cast<Key&>(root), path);
    }

    // The levels of an open key and then of `subKey`, "\\"-separated.
    int32_t PathBelow(HKEY key, const char* subKey, std::vector<std::string>& path)
    {
        const auto base = PathOf(key);
        if (!base)
            return m_handles.contains(key) ? ERROR_KEY_DELETED : ERROR_INVALID_HANDLE;
        path = *base;
        for (const auto piece : util::Split(subKey == nullptr ? "" : subKey, "\\"))
            path.emplace_back(piece);
        return ERROR_SUCCESS;
    }

    // The key at `path`, made with every missing level.
    Key& MakePath(Key& root, const std::vector<std::string>& path)
    {
        Key* node = &root;
        for (const auto& name : path) {
            auto [entry, made] = node->subKeys.try_emplace(name);
            if (made)
                entry->second.id = ++m_lastKeyId;
            node = &entry->second;
        }
        return *node;
    }

    // The path of an open key that still exists.
    std::optional<std::vector<std::string>> PathOf(HKEY key)
    {
        Load();
        if (key == HKEY_LOCAL_MACHINE)
            return std::vector<std::string>{};
        const auto found = m_handles.find(key);
        if (found == m_handles.end())
            return std::nullopt;
        const Key* node = Find(m_root, found->second.path);
        if (node == nullptr || node->id != found->second.id)
            return std::nullopt;
        return found->second.path;
    }

    int32_t Resolve(HKEY key, const Key*& node)
    {
        const auto path = PathOf(key);
        if (!path)
            return m_handles.contains(key) ? ERROR_KEY_DELETED : ERROR_INVALID_HANDLE;
        node = Find(m_root, *path);
        return ERROR_SUCCESS;
    }

    HKEY NewHandle(const std::vector<std::string>& path)
    {
        do
            ++m_lastHandle;
        while (m_lastHandle == 0 || m_lastHandle == HKEY_LOCAL_MACHINE || m_handles.contains(m_lastHandle));
        m_handles[m_lastHandle] = Handle{path, Find(m_root, path)->id};
        return m_lastHandle;
    }

    // Writes the changed registry and takes it over; on a failed write nothing changes, in the file or here.
    int32_t Commit(Key changed)
    {
        if (const int32_t error = KeepWhatARewriteLoses())
            return error;
        std::string text(kFileHeader);
        text += '\n';
        std::vector<std::string> path;
        Write(changed, path, text);
        const std::filesystem::path file = ksl::RegistryFile();
        // A link is kept, and the file it leads to written.
        bool outside = false;
        if (const std::error_code error = m_writer(util::FileBehindLink(file, outside), text)) {
            ReportWriteFailure(
                util::Printf("ksl: the registry %s could not be written: %s\n", file.c_str(), error.message().c_str()));
            return ERROR_WRITE_FAULT;
        }
        m_writeFailure.clear();
        m_root = std::move(changed);
        return ERROR_SUCCESS;
    }

    // Every change fails alike on a folder that cannot be written: the cause is news once, until a write goes
    // through again.
    void ReportWriteFailure(const std::string& report)
    {
        if (report != m_writeFailure)
            logMsg("%s", report.c_str());
        m_writeFailure = report;
    }

    static void Write(const Key& key, std::vector<std::string>& path, std::string& text)
    {
        if (!path.empty()) {
            text += "key";
            for (const auto& name : path)
                text += ' ' + Escape(name);
            text += '\n';
        }
        for (const auto& [name, value] : key.values) {
            text += "value " + Escape(name) + ' ' + std::to_string(value.type) + ' ';
            text += value.type == REG_DWORD ? std::to_string(WordOf(value.bytes)) : Escape(value.bytes);
            text += '\n';
        }
        for (const auto& [name, sub] : key.subKeys) {
            path.push_back(name);
            Write(sub, path, text);
            path.pop_back();
        }
    }

    // A file that could not be read is never written over, as all it holds would be lost. Before the first rewrite
    // loses the lines that were left out, the file as it was read is kept beside it.
    int32_t KeepWhatARewriteLoses()
    {
        // Load said so at once, and says that every change fails.
        if (m_unread)
            return ERROR_WRITE_FAULT;
        if (!m_leftOut)
            return ERROR_SUCCESS;
        const auto path = ksl::RegistryFile();
        const std::string damage = m_leftOut->Damage();
        std::filesystem::path kept;
        if (const std::error_code error = util::KeepDamaged(path, m_leftOut->bytes, kept)) {
            ReportWriteFailure(util::Printf("ksl: the registry %s is damaged (%s) and could not be kept as %s: %s; it "
                                            "is not written over\n",
                                            path.c_str(), damage.c_str(), kept.c_str(), error.message().c_str()));
            return ERROR_WRITE_FAULT;
        }
        logMsg("ksl: the registry %s is damaged (%s); it is kept as %s and written anew\n", path.c_str(),
               damage.c_str(), kept.c_str());
        m_leftOut.reset();
        return ERROR_SUCCESS;
    }

    // Reads the file once, on first use. Lines that cannot be read are reported and left out; a file that cannot be
    // read at all is reported and left as it is, and the registry starts empty.
    void Load()
    {
        if (m_loaded)
            return;
        m_loaded = true;
        m_root.id = ++m_lastKeyId;
        const auto path = ksl::RegistryFile();
        bool outside = false;
        const std::filesystem::path behind = util::FileBehindLink(path, outside);
        std::optional<std::string> read = util::ReadFile(path, m_unread);
        if (m_unread) {
            // One line for the file: where it leads out to is part of why it cannot be read.
            const std::string why = outside ? "it is a symbolic link out of the state folder, to " + behind.string() +
                                                  ": " + m_unread.message()
                                            : m_unread.message();
            logMsg("ksl: the registry %s cannot be read: %s; it is left as it is, and every change to the registry "
                   "fails\n",
                   path.c_str(), why.c_str());
            return;
        }
        if (outside)
            logMsg("ksl: the registry %s is a symbolic link out of the state folder, to %s; the registry is read and "
                   "written there, and the link is kept\n",
                   path.c_str(), behind.c_str());
        if (!read)
            return;
        std::string& bytes = *read;
        // Nothing of it is lost, but whatever made it empty lost every key it held.
        if (bytes.empty()) {
            logMsg("ksl: the registry %s is empty, without even its first line \"%s\"; the registry starts without "
                   "keys\n",
                   path.c_str(), std::string(kFileHeader).c_str());
            // Kept as any file without its first line is, before the first rewrite: it may be no registry at all.
            m_leftOut = LeftOut{std::string(), 0, true};
            return;
        }
        unsigned leftOut = 0;
        bool withoutFirstLine = false;
        // What is said of the first line when it is not the registry's, said with whatever else becomes of the line.
        std::string firstLine;
        const auto say = [&](unsigned number, const std::string& what) {
            const std::string said = firstLine.empty() ? what : firstLine + "; " + what;
            firstLine.clear();
            logMsg("ksl: %s:%u: %s\n", path.c_str(), number, said.c_str());
        };
        const auto report = [&](unsigned number, const std::string& what) {
            say(number, what);
            ++leftOut;
        };
        Key* current = &m_root;
        unsigned number = 1;
        for (size_t start = 0; start < bytes.size(); ++number) {
            const size_t end = bytes.find('\n', start);
            std::string_view line = std::string_view(bytes).substr(start, end - start);
            start = end == std::string::npos ? bytes.size() : end + 1;
            // A carriage return before the line end belongs to the line end, as where an editor saved the file.
            if (end != std::string::npos && line.ends_with('\r'))
                line.remove_suffix(1);
            // Every line is written with its end: a last line without one is where the writing stopped, the first
            // line too, however whole it looks.
            if (end == std::string::npos) {
                report(number, "the line is cut short and is left out");
                break;
            }
            if (number == 1 && line == kFileHeader)
                continue;
            // The file may not be a registry at all: it is kept whole before a rewrite, and read as far as it can be.
            // A first line of another version is no line of keys; any other is read as the line it is.
            if (number == 1) {
                const std::string what = util::Printf("the file does not begin with \"%s\", the registry's first line",
                                                      std::string(kFileHeader).c_str());
                if (line.starts_with(kFormatName)) {
                    report(number, what);
                    continue;
                }
                firstLine = what;
                withoutFirstLine = true;
            }
            // The writer escapes every control byte, so a raw one is damage.
            if (const auto byte = util::FirstControlByte(line)) {
                report(number, util::Printf("the line holds the raw control byte \\x%02X, which the registry writes "
                                            "as %%%02X, and is left out",
                                            *byte, *byte));
                // The values after a key line that cannot be read belong to no key that is read.
                if (line.starts_with("key"))
                    current = nullptr;
                continue;
            }
            switch (ReadLine(line, current)) {
            case LineRead::taken: break;
            case LineRead::replacing: report(number, "the key has this value already; this line replaces it"); break;
            case LineRead::unreadable: report(number, "the line cannot be read and is left out"); break;
            }
            if (!firstLine.empty())
                say(number, std::exchange(firstLine, std::string()));
        }
        if (leftOut > 0 || withoutFirstLine)
            m_leftOut = LeftOut{std::move(bytes), leftOut, withoutFirstLine};
    }

    enum class LineRead
    {
        taken,
        // A value given before for the same key, whose line a rewrite loses.
        replacing,
        unreadable
    };

    LineRead ReadLine(std::string_view line, Key*& current)
    {
        const auto tokens = util::Split(line, " ");
        if (tokens.empty())
            return LineRead::taken;
        if (tokens[0] == "key") {
            // Until a key line is read, values have no key: they are not given to the one before.
            current = nullptr;
            std::vector<std::string> path;
            for (size_t i = 1; i < tokens.size(); ++i) {
                auto name = Unescape(tokens[i]);
                if (!name || name->empty())
                    return LineRead::unreadable;
                path.push_back(std::move(*name));
            }
            if (path.empty())
                return LineRead::unreadable;
            current = &MakePath(m_root, path);
            return LineRead::taken;
        }
        if (tokens[0] != "value" || tokens.size() != 4 || current == nullptr)
            return LineRead::unreadable;
        const auto name = Unescape(tokens[1]);
        const auto type = NumberOf(tokens[2]);
        if (!name || !type)
            return LineRead::unreadable;
        Value value{*type, {}};
        if (*type == REG_DWORD) {
            const auto word = NumberOf(tokens[3]);
            if (!word)
                return LineRead::unreadable;
            value.bytes = BytesOf(*word);
        } else {
            auto bytes = Unescape(tokens[3]);
            if (!bytes)
                return LineRead::unreadable;
            value.bytes = std::move(*bytes);
        }
        const bool replacing = current->values.contains(*name);
        current->values[*name] = std::move(value);
        return replacing ? LineRead::replacing : LineRead::taken;
    }

    // The file as it was read, while a rewrite would lose lines of it.
    struct LeftOut
    {
        std::string bytes;
        unsigned lines;
        bool withoutFirstLine;

        /// What is wrong with the file, in the words of its report: "1 line left out", "without its first line".
        std::string Damage() const
        {
            const std::string leftOut =
                lines == 0 ? "" : (lines == 1 ? "1 line" : std::to_string(lines) + " lines") + " left out";
            if (!withoutFirstLine)
                return leftOut;
            return leftOut.empty() ? "without its first line" : "without its first line, " + leftOut;
        }
    };

    std::mutex m_lock;
    bool m_loaded = false;
    std::optional<LeftOut> m_leftOut;
    // Why a file that is there could not be read.
    std::error_code m_unread;
    // The last write failure reported, until a write goes through.
    std::string m_writeFailure;
    Key m_root;
    uint64_t m_lastKeyId = 0;
    std::unordered_map<HKEY, Handle> m_handles;
    HKEY m_lastHandle = 0;
    ksl::RegistryWriter m_writer = util::ReplaceFile;
};

Registry& TheRegistry()
{
    static auto* registry = new Registry;
    return *registry;
}

} // namespace

int32_t RegCreateKeyA(HKEY key, const char* subKey, HKEY* result)
{
    return TheRegistry().Create(key, subKey, result);
}

int32_t RegOpenKeyExA(HKEY key, const char* subKey, uint32_t /*options*/, uint32_t /*access*/, HKEY* result)
{
    return TheRegistry().Open(key, subKey, result);
}

int32_t RegCloseKey(HKEY key)
{
    return TheRegistry().Close(key);
}

int32_t RegQueryValueExA(HKEY key, const char* valueName, uint32_t* reserved, uint32_t* type, uint8_t* data,
                         uint32_t* dataSize)
{
    return TheRegistry().Query(key, valueName, reserved, type, data, dataSize);
}

int32_t RegSetValueExA(HKEY key, const char* valueName, uint32_t /*reserved*/, uint32_t type, const uint8_t* data,
                       uint32_t dataSize)
{
    return TheRegistry().Set(key, valueName, type, data, dataSize);
}

int32_t RegDeleteValueA(HKEY key, const char* valueName)
{
    return TheRegistry().DeleteValue(key, valueName);
}

int32_t RegDeleteKeyA(HKEY key, const char* subKey)
{
    return TheRegistry().DeleteKey(key, subKey);
}

namespace ksl {

std::filesystem::path RegistryFile()
{
    return util::StateRoot() / kFileName;
}

namespace detail {

void ForgetRegistry()
{
    TheRegistry().Forget();
}

} // namespace detail

void SetRegistryWriter(RegistryWriter writer)
{
    TheRegistry().SetWriter(std::move(writer));
}

} // namespace ksl
