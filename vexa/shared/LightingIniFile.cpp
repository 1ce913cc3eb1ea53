#include "vexa/shared/LightingIniFile.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

#include "platform/os/Files.h"
#include "platform/os/NumericLocale.h"

namespace QVVEXAShared {
namespace {

// The path is copied into a buffer of this size before it is opened.
constexpr size_t kPathCapacity = 512;
constexpr std::string_view tabooChars = " \"\n\r";

void SetError(int32_t& status, int32_t code)
{
    if (status >= 0)
        status = code;
}

bool Matches(const std::string& name, const char* wanted)
{
    return CompareNoCase(name.c_str(), wanted) == 0;
}

/// A name holding "=" or a line break, or a value holding a line break, would read back as other keys or sections:
/// a header with "=" is a key line, and a key line before the first section fails the whole file.
bool LineReadsBack(const std::string& name, const std::string& value)
{
    return name.find_first_of(KeyDelimiters) == std::string::npos && value.find_first_of("\r\n") == std::string::npos;
}

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

int CompareNoCase(const char* left, const char* right)
{
    for (;; ++left, ++right) {
        const int a = std::tolower(static_cast<unsigned char>(*left));
        const int b = std::tolower(static_cast<unsigned char>(*right));
        if (a != b)
            return a > b ? 1 : -1;
        if (a == 0)
            return 0;
    }
}

IniFile::IniFile(const char* path, int32_t& status)
{
    try {
        m_path = path ? path : "";
    } catch (const std::bad_alloc&) {
        SetError(status, kOutOfMemory);
    }
}

void IniFile::Read(int32_t& status)
{
    if (status < 0)
        return;
    if (m_path.empty() || m_path.size() >= kPathCapacity)
        return SetError(status, kCannotOpen);
    const std::unique_ptr<std::FILE, FileCloser> file(os::fopen(m_path.c_str(), "r"));
    if (!file)
        return SetError(status, kCannotOpen);

    try {
        std::string content;
        char block[8192];
        size_t count;
        while ((count = std::fread(block, 1, sizeof block, file.get())) > 0)
            content.append(block, count);
        // A directory opens but does not read; neither does a failing disk.
        if (std::ferror(file.get()))
            return SetError(status, kCannotOpen);

        IniSection* current = nullptr;
        std::string_view rest = content;
        while (!rest.empty() && status >= 0) {
            const size_t end = rest.find('\n');
            const std::string_view line = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            // A line is a text: it ends at a NUL, as the line reader's text does, and the bytes after it up to the
            // line end are not part of a name or a value, which are written back as texts.
            ParseLine(line.substr(0, line.find('\0')), current, status);
        }
    } catch (const std::bad_alloc&) {
        SetError(status, kOutOfMemory);
    }
}

void IniFile::ParseLine(std::string_view line, IniSection*& current, int32_t& status)
{
    const size_t nameEnd = line.find_first_of(KeyDelimiters);
    std::string name(line.substr(0, nameEnd));
    const bool isKey = nameEnd != std::string_view::npos && line[nameEnd] == '=';
    std::string value;
    if (isKey) {
        const std::string_view afterEquals = line.substr(nameEnd + 1);
        value = afterEquals.substr(0, afterEquals.find_first_of(KeyDelimiters));
    }
    Trim(name);
    Trim(value);
    if (name.empty())
        return;
    if (!isKey) {
        m_sections.push_back({std::move(name), {}});
        current = &m_sections.back();
        return;
    }
    if (!current)
        return SetError(status, kKeyOutsideSection);
    current->keys.push_back({std::move(name), std::move(value)});
}

void IniFile::Write(int32_t& status)
{
    std::string content;
    try {
        for (const IniSection& section : m_sections) {
            content += section.name;
            content += '\n';
            for (const IniKey& key : section.keys) {
                content += key.name;
                content += " = ";
                content += key.value;
                content += '\n';
            }
            content += '\n';
        }
    } catch (const std::bad_alloc&) {
        return SetError(status, kOutOfMemory);
    }
    for (const IniSection& section : m_sections) {
        if (!ReadsBack(section))
            return SetError(status, kCannotOpen);
    }
    if (m_path.empty() || m_path.size() >= kPathCapacity || os::ReplaceFile(m_path.c_str(), content))
        SetError(status, kCannotOpen);
}

bool IniFile::ReadsBack(const IniSection& section)
{
    if (!LineReadsBack(section.name, {}))
        return false;
    for (const IniKey& key : section.keys) {
        if (!LineReadsBack(key.name, key.value))
            return false;
    }
    return true;
}

const IniFile::IniKey* IniFile::Find(const char* section, const char* key) const
{
    for (const IniSection& candidate : m_sections) {
        if (!Matches(candidate.name, section))
            continue;
        for (const IniKey& entry : candidate.keys)
            if (Matches(entry.name, key))
                return &entry;
    }
    return nullptr;
}

IniFile::IniKey* IniFile::Find(const char* section, const char* key)
{
    return const_cast<IniKey*>(std::as_const(*this).Find(section, key));
}

void IniFile::FindKey(const char* section, const char* key, std::string& value, int32_t& status) const
{
    if (status < 0)
        return;
    const IniKey* found = Find(section, key);
    if (!found)
        return SetError(status, kNotFound);
    try {
        value = found->value;
    } catch (const std::bad_alloc&) {
        SetError(status, kOutOfMemory);
    }
}

bool IniFile::KeyExists(const char* section, const char* key) const
{
    return Find(section, key) != nullptr;
}

bool IniFile::HasSection(const char* section) const
{
    for (const IniSection& candidate : m_sections)
        if (Matches(candidate.name, section))
            return true;
    return false;
}

void IniFile::SetValue(const char* section, const char* key, const char* value, int32_t& status)
{
    if (status < 0)
        return;
    IniKey* found = Find(section, key);
    if (!found)
        return AddKey(section, key, value, status);
    try {
        found->value = value;
    } catch (const std::bad_alloc&) {
        SetError(status, kOutOfMemory);
    }
}

void IniFile::AddKey(const char* section, const char* key, const char* value, int32_t& status)
{
    if (status < 0)
        return;
    try {
        for (IniSection& candidate : m_sections) {
            if (Matches(candidate.name, section)) {
                candidate.keys.push_back({key, value});
                return;
            }
        }
        m_sections.push_back({section, {{key, value}}});
    } catch (const std::bad_alloc&) {
        SetError(status, kOutOfMemory);
    }
}

void IniFile::RemoveKey(const char* section, const char* key)
{
    for (auto candidate = m_sections.begin(); candidate != m_sections.end(); ++candidate) {
        if (!Matches(candidate->name, section))
            continue;
        for (auto entry = candidate->keys.begin(); entry != candidate->keys.end(); ++entry) {
            if (Matches(entry->name, key)) {
                candidate->keys.erase(entry);
                if (candidate->keys.empty())
                    m_sections.erase(candidate);
                return;
            }
        }
    }
}

void IniFile::RemoveSection(const char* section)
{
    for (auto candidate = m_sections.begin(); candidate != m_sections.end(); ++candidate) {
        if (Matches(candidate->name, section)) {
            m_sections.erase(candidate);
            return;
        }
    }
}

void IniFile::Clear()
{
    m_sections.clear();
}

void IniFile::Trim(std::string& text)
{
    const size_t first = text.find_first_not_of(tabooChars);
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    text.erase(text.find_last_not_of(tabooChars) + 1);
    text.erase(0, first);
}

uint32_t IniFile::GetNumSections() const
{
    return static_cast<uint32_t>(m_sections.size());
}

const char* IniFile::GetSectionName(uint32_t section) const
{
    return m_sections[section].name.c_str();
}

uint32_t IniFile::GetNumKeys(uint32_t section) const
{
    return static_cast<uint32_t>(m_sections[section].keys.size());
}

const char* IniFile::GetKeyName(uint32_t section, uint32_t key) const
{
    return m_sections[section].keys[key].name.c_str();
}

const char* IniFile::GetKeyValue(uint32_t section, uint32_t key) const
{
    return m_sections[section].keys[key].value.c_str();
}

double IniFile::GetDouble(const IniFile& file, const char* section, const char* key, double defaultValue)
{
    int32_t status = 0;
    std::string value;
    file.FindKey(section, key, value, status);
    const os::CNumericLocale numbers;
    return status < 0 || !numbers.Held() ? defaultValue : std::strtod(value.c_str(), nullptr);
}

} // namespace QVVEXAShared
