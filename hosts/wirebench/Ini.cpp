#include "hosts/wirebench/Ini.h"

#include "platform/os/Files.h"
#include "platform/os/PlatformSettings.h"
#include "platform/os/SettingsFile.h"
#include "platform/util/IniLines.h"
#include "platform/util/Text.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

struct Item
{
    std::string key;
    std::string value;
    unsigned line = 0; ///< of the file it was read from; 0 for one put since
};

struct Section
{
    std::string name;
    std::list<Item> items; // a list, so that a value's text stays where it is while others change
};

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

std::string_view Trim(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

constexpr char kQuote = '"';
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// What `IniObject::parse` does to a line, turned round: a name that it would read otherwise, or a value that no
// writing of it brings back, is refused by the put, so that what a put stored is what the next read of the file
// gives. A byte that leaves its line out (any control byte other than a tab, line breaks among them) fits nowhere.
bool FitsALine(std::string_view s)
{
    return !util::FirstControlByte(s, "\t");
}

// "[name]": the name ends at the first ']' and is trimmed; a header without a name opens no section.
bool FitsASectionName(std::string_view name)
{
    return FitsALine(name) && !name.empty() && name.find(']') == std::string_view::npos && Trim(name) == name;
}

// "key=value": a line that begins with ';' or '#' is a comment, one that begins with '[' a header and one that begins
// with a byte-order mark loses it; the key ends at the first '=' and is trimmed.
bool FitsAKey(std::string_view key)
{
    return FitsALine(key) && !key.empty() && key.find('=') == std::string_view::npos && Trim(key) == key &&
           key.find_first_of(";#[") != 0 && !key.starts_with(kByteOrderMark);
}

// A read trims a value and then takes off one pair of quotes around it, so a value with white space at an end, or
// in quotes of its own, is written in one more pair.
bool NeedsQuotes(std::string_view value)
{
    return util::IniValueNeedsQuotes(value);
}

} // namespace

struct IniObject
{
    std::list<Section> sections;

    Section* section(std::string_view name)
    {
        for (auto& s : sections)
            if (SameName(s.name, name))
                return &s;
        return nullptr;
    }
    Item* item(const char* sectionName, const char* key)
    {
        if (!sectionName || !key)
            return nullptr;
        Section* s = section(sectionName);
        if (!s)
            return nullptr;
        for (auto& i : s->items)
            if (SameName(i.key, key))
                return &i;
        return nullptr;
    }
    // `path` names the file in reports. Every reader of the controller's INI files takes the same lines, and each
    // line that is not taken as written is said once.
    void parse(std::string_view text, const char* path)
    {
        const auto lines = os::ReadSettingsLines(path, text);
        for (const util::IniLine& line : lines) {
            Section* current = section(line.section);
            if (!current)
                current = &sections.emplace_back(Section{line.section, {}});
            store(*current, line.key, std::string(util::IniValueText(line.value)), line.number);
        }
    }
    std::string text() const
    {
        std::string out;
        for (const auto& s : sections) {
            out += "[" + s.name + "]\n";
            for (const auto& i : s.items)
                out += i.key + "=" + (NeedsQuotes(i.value) ? kQuote + i.value + kQuote : i.value) + "\n";
            out += "\n";
        }
        return out;
    }
    int32_t put(const char* sectionName, const char* key, std::string value)
    {
        if (!sectionName || !key || !FitsASectionName(sectionName) || !FitsAKey(key) || !FitsALine(value))
            return kIniNotDone;
        Section* s = section(sectionName);
        if (!s)
            s = &sections.emplace_back(Section{sectionName, {}});
        store(*s, key, std::move(value), 0);
        return kIniDone;
    }
    // A key met again keeps its first spelling and takes the new value, and the line it was read from (0 for a put).
    static void store(Section& s, std::string_view key, std::string value, unsigned line)
    {
        for (auto& i : s.items)
            if (SameName(i.key, key)) {
                i.value = std::move(value);
                i.line = line;
                return;
            }
        s.items.push_back(Item{std::string(key), std::move(value), line});
    }
};

IniHandle IniNew(int32_t flags)
{
    return flags == 0 ? new IniObject : nullptr;
}

void IniDispose(IniHandle ini)
{
    delete ini;
}

int32_t IniReadFromFile(IniHandle ini, const char* path)
{
    if (!ini || !path)
        return kIniFileFailed;
    ini->sections.clear();
    // A file that is there but cannot be read is said, as every reader of the controller's INI files says it.
    const std::optional<std::string> text = os::ReadSettingsFile(path);
    if (!text)
        return kIniFileFailed;
    ini->parse(*text, path);
    return kIniFileOk;
}

int32_t IniWriteToFile(IniHandle ini, const char* path)
{
    if (!ini || !path)
        return kIniFileFailed;
    return os::ReplaceFile(path, ini->text()) ? kIniFileFailed : kIniFileOk;
}

int32_t IniItemExists(IniHandle ini, const char* section, const char* key)
{
    return ini && ini->item(section, key) ? kIniDone : kIniNotDone;
}

int32_t IniRemoveItem(IniHandle ini, const char* section, const char* key)
{
    if (!ini || !section || !key)
        return kIniNotDone;
    Section* s = ini->section(section);
    if (!s)
        return kIniNotDone;
    for (auto it = s->items.begin(); it != s->items.end(); ++it)
        if (SameName(it->key, key)) {
            s->items.erase(it);
            return kIniDone;
        }
    return kIniNotDone;
}

int32_t IniPutString(IniHandle ini, const char* section, const char* key, const char* value)
{
    return ini && value ? ini->put(section, key, value) : kIniNotDone;
}

int32_t IniPutBoolean(IniHandle ini, const char* section, const char* key, int32_t value)
{
    return ini ? ini->put(section, key, value ? "TRUE" : "FALSE") : kIniNotDone;
}

int32_t IniPutInt(IniHandle ini, const char* section, const char* key, int32_t value)
{
    return ini ? ini->put(section, key, std::to_string(value)) : kIniNotDone;
}

int32_t IniPutUInt(IniHandle ini, const char* section, const char* key, uint32_t value)
{
    return ini ? ini->put(section, key, std::to_string(value)) : kIniNotDone;
}

int32_t IniPutDouble(IniHandle ini, const char* section, const char* key, double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return ini ? ini->put(section, key, text) : kIniNotDone;
}

int32_t IniGetPointerToString(IniHandle ini, const char* section, const char* key, const char** text)
{
    const Item* i = ini ? ini->item(section, key) : nullptr;
    if (!i || !text)
        return kIniNotDone;
    *text = i->value.c_str();
    return kIniDone;
}

int32_t IniGetLine(IniHandle ini, const char* section, const char* key, int32_t* line)
{
    const Item* i = ini ? ini->item(section, key) : nullptr;
    if (!i || !line || i->line == 0)
        return kIniNotDone;
    *line = int32_t(i->line);
    return kIniDone;
}

int32_t IniGetItemName(IniHandle ini, const char* section, int32_t index, const char** key)
{
    Section* s = ini && section ? ini->section(section) : nullptr;
    if (!s || !key || index < 0)
        return kIniNotDone;
    for (const Item& i : s->items)
        if (index-- == 0)
            return *key = i.key.c_str(), kIniDone;
    return kIniNotDone;
}

int32_t IniGetBoolean(IniHandle ini, const char* section, const char* key, int32_t* value)
{
    const Item* i = ini ? ini->item(section, key) : nullptr;
    if (!i || !value)
        return kIniNotDone;
    for (const char* yes : {"TRUE", "YES", "ON", "1"})
        if (SameName(i->value, yes))
            return *value = 1, kIniDone;
    for (const char* no : {"FALSE", "NO", "OFF", "0"})
        if (SameName(i->value, no))
            return *value = 0, kIniDone;
    return kIniNotDone;
}

namespace {

// The whole text must be the number, within the type's range.
template <typename T, typename Parse>
int32_t GetNumber(IniHandle ini, const char* section, const char* key, T* value, Parse parse)
{
    const Item* i = ini ? ini->item(section, key) : nullptr;
    if (!i || !value || i->value.empty())
        return kIniNotDone;
    const char* first = i->value.c_str();
    char* end = nullptr;
    errno = 0;
    T parsed{};
    if (!parse(first, &end, parsed) || errno == ERANGE || end == first || *end != '\0')
        return kIniNotDone;
    *value = parsed;
    return kIniDone;
}

} // namespace

int32_t IniGetInt(IniHandle ini, const char* section, const char* key, int32_t* value)
{
    return GetNumber(ini, section, key, value, [](const char* s, char** end, int32_t& out) {
        const long long v = std::strtoll(s, end, 0);
        out = int32_t(v);
        return v >= INT32_MIN && v <= INT32_MAX;
    });
}

int32_t IniGetUInt(IniHandle ini, const char* section, const char* key, uint32_t* value)
{
    return GetNumber(ini, section, key, value, [](const char* s, char** end, uint32_t& out) {
        if (std::string_view(s).find('-') != std::string_view::npos)
            return false;
        const unsigned long long v = std::strtoull(s, end, 0);
        out = uint32_t(v);
        return v <= UINT32_MAX;
    });
}

int32_t IniGetDouble(IniHandle ini, const char* section, const char* key, double* value)
{
    return GetNumber(ini, section, key, value, [](const char* s, char** end, double& out) {
        out = std::strtod(s, end);
        return true;
    });
}
