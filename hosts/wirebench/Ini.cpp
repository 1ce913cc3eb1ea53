#include "hosts/wirebench/Ini.h"

#include "platform/os/Files.h"
#include "platform/os/PlatformSettings.h"
#include "platform/util/Text.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <memory>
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

// What `IniObject::parse` does to a line, turned round: a name that it would read otherwise, or a value that no
// writing of it brings back, is refused by the put, so that what a put stored is what the next read of the file
// gives. A byte that leaves its line out (any control byte other than a tab, line breaks among them) fits nowhere.
bool FitsALine(std::string_view s)
{
    return !util::FirstControlByte(s, "\t");
}

// "[name]": the name ends at the first ']' and is trimmed. An empty name reads back.
bool FitsASectionName(std::string_view name)
{
    return FitsALine(name) && name.find(']') == std::string_view::npos && Trim(name) == name;
}

// "key=value": a line that begins with ';' or '#' is a comment and one that begins with '[' a header, the key ends
// at the first '=' and is trimmed.
bool FitsAKey(std::string_view key)
{
    return FitsALine(key) && !key.empty() && key.find('=') == std::string_view::npos && Trim(key) == key &&
           key.find_first_of(";#[") != 0;
}

// A read trims a value and then takes off one pair of double quotes around it, so a value with white space at an
// end, or in quotes of its own, is written in one more pair.
bool NeedsQuotes(std::string_view value)
{
    return Trim(value) != value || (value.size() >= 2 && value.front() == kQuote && value.back() == kQuote);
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
    // `path` names the file in reports.
    void parse(std::string_view text, const char* path)
    {
        Section* current = nullptr;
        for (unsigned number = 1; !text.empty(); ++number) {
            const auto end = text.find('\n');
            const std::string_view line = Trim(text.substr(0, end));
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            if (line.empty() || line.front() == ';' || line.front() == '#')
                continue;
            // The keys of a section whose header is left out belong to no section that is read. Every reader of the
            // file leaves the line out, and it is said once.
            if (const auto why = util::WhyLineLeftOut(line)) {
                os::ReportOnce(util::Printf("%s:%u: %s", path, number, why->c_str()));
                if (line.front() == '[')
                    current = nullptr;
                continue;
            }
            if (line.front() == '[') {
                const auto close = line.find(']');
                const std::string_view name =
                    Trim(line.substr(1, close == std::string_view::npos ? line.npos : close - 1));
                current = section(name);
                if (!current)
                    current = &sections.emplace_back(Section{std::string(name), {}});
                continue;
            }
            const auto equals = line.find('=');
            if (!current || equals == std::string_view::npos)
                continue;
            const std::string_view key = Trim(line.substr(0, equals));
            std::string_view value = Trim(line.substr(equals + 1));
            if (value.size() >= 2 && value.front() == kQuote && value.back() == kQuote)
                value = value.substr(1, value.size() - 2);
            if (!key.empty())
                store(*current, key, std::string(value), number);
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
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(os::fopen(path, "rb"), &std::fclose);
    if (!file)
        return kIniFileFailed;
    std::string text;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        text.append(buffer, n);
    if (std::ferror(file.get()))
        return kIniFileFailed;
    // Some editors save a byte-order mark before the first line.
    ini->parse(util::WithoutByteOrderMark(text), path);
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
