#include "velnor/source/config/ConfigManager.h"

#include <charconv>

namespace kz_fwk {
namespace {

constexpr const char* kTrueText = "TRUE";
constexpr const char* kFalseText = "FALSE";

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads a leading decimal number as a stream would: white space, an optional sign, digits; the rest is ignored.
bool ExtractInt(const std::string& text, int& value)
{
    size_t position = 0;
    while (position < text.size() && IsSpace(text[position]))
        ++position;
    const char* begin = text.data() + position;
    const char* end = text.data() + text.size();
    if (begin != end && *begin == '+') {
        ++begin;
        if (begin == end || *begin < '0' || *begin > '9')
            return false;
    }
    const auto [stop, error] = std::from_chars(begin, end, value);
    return error == std::errc() && stop != begin;
}

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    IniFile::stricmp_less less;
    return !less(a, b) && !less(b, a);
}

} // namespace

ConfigManager* ConfigManager::sm_pInst = nullptr;

ConfigManager* ConfigManager::GetInstance()
{
    if (sm_pInst == nullptr)
        sm_pInst = ConfigManager_file_io::Create(kControllerIniPath);
    return sm_pInst;
}

bool ConfigManager::KeyExists(const std::string& section, const std::string& key)
{
    const std::unique_ptr<ConfigKeyIter> keys = GetKeyIterator(section);
    bool found = false;
    while (!keys->IsDone() && !found) {
        found = SameIgnoringCase(keys->GetKey(), key);
        keys->Next();
    }
    return found;
}

bool ConfigManager::GetConfigBool(const std::string& section, const std::string& key, bool defaultValue)
{
    return SameIgnoringCase(GetConfigString(section, key, defaultValue ? kTrueText : kFalseText), kTrueText);
}

bool ConfigManager::WriteConfigBool(const std::string& section, const std::string& key, bool value)
{
    return WriteConfigString(section, key, value ? kTrueText : kFalseText);
}

bool ConfigManager::WriteConfigBoolUnlessDefault(const std::string& section, const std::string& key, bool value,
                                                 bool defaultValue)
{
    if (value == defaultValue)
        return DeleteKey(section, key);
    return WriteConfigBool(section, key, value);
}

bool ConfigManager::WriteConfigIntUnlessDefault(const std::string& section, const std::string& key, int value,
                                                int defaultValue)
{
    if (value == defaultValue)
        return DeleteKey(section, key);
    return WriteConfigInt(section, key, value);
}

bool ConfigManager::WriteConfigStringUnlessDefault(const std::string& section, const std::string& key,
                                                   const std::string& value, const std::string& defaultValue)
{
    if (value == defaultValue)
        return DeleteKey(section, key);
    return WriteConfigString(section, key, value);
}

std::vector<std::string> ConfigManager::GetConfigStringList(const std::string& section, const std::string& key,
                                                            const std::vector<std::string>& defaultList, char separator)
{
    if (!KeyExists(section, key))
        return defaultList;
    const std::string text = GetConfigString(section, key, "");
    std::vector<std::string> elements;
    size_t start = 0;
    for (size_t found = text.find(separator, start); found != std::string::npos; found = text.find(separator, start)) {
        elements.push_back(text.substr(start, found - start));
        start = found + 1;
    }
    if (start < text.size())
        elements.push_back(text.substr(start));
    return elements;
}

bool ConfigManager::WriteConfigStringList(const std::string& section, const std::string& key,
                                          const std::vector<std::string>& list, char separator)
{
    std::string text;
    for (const std::string& element : list) {
        text += element;
        text += separator;
    }
    return WriteConfigString(section, key, text);
}

ConfigManager_file_io::ConfigManager_file_io() : ConfigManager_file_io(kControllerIniPath) {}

ConfigManager_file_io::ConfigManager_file_io(const std::string& path) : m_path(path) {}

ConfigManager_file_io* ConfigManager_file_io::Create(const std::string& path)
{
    return new ConfigManager_file_io(path);
}

bool ConfigManager_file_io::validateImpl(bool create)
{
    if (m_file)
        return true;
    m_file = IniFileCache::getInstance()->getIniFile(m_path, create);
    return m_file != nullptr;
}

int ConfigManager_file_io::GetConfigInt(const std::string& section, const std::string& key, int defaultValue)
{
    if (!validateImpl(false))
        return defaultValue;
    try {
        int value = 0;
        return ExtractInt(m_file->getValue(section, key), value) ? value : defaultValue;
    } catch (const IniFile::EntryNotFoundError&) {
        return defaultValue;
    } catch (const IniFile::FileIOError&) {
        return defaultValue;
    }
}

bool ConfigManager_file_io::WriteConfigInt(const std::string& section, const std::string& key, int value)
{
    if (!validateImpl(true))
        return false;
    try {
        m_file->setValue(section, key, std::to_string(value));
        return true;
    } catch (const IniFile::FileIOError&) {
        return false;
    }
}

std::string ConfigManager_file_io::GetConfigString(const std::string& section, const std::string& key,
                                                   const std::string& defaultValue)
{
    if (!validateImpl(false))
        return defaultValue;
    try {
        return m_file->getValue(section, key);
    } catch (const IniFile::EntryNotFoundError&) {
        return defaultValue;
    }
}

bool ConfigManager_file_io::WriteConfigString(const std::string& section, const std::string& key,
                                              const std::string& value)
{
    if (!validateImpl(true))
        return false;
    try {
        m_file->setValue(section, key, value);
        return true;
    } catch (const IniFile::FileIOError&) {
        return false;
    }
}

bool ConfigManager_file_io::DeleteSection(const std::string& section)
{
    if (!validateImpl(false))
        return false;
    try {
        m_file->deleteSection(section);
    } catch (const IniFile::EntryNotFoundError&) {
    } catch (const IniFile::FileIOError&) {
        return false;
    }
    return true;
}

bool ConfigManager_file_io::DeleteKey(const std::string& section, const std::string& key)
{
    if (!validateImpl(false))
        return false;
    try {
        m_file->deleteKey(section, key);
    } catch (const IniFile::EntryNotFoundError&) {
    } catch (const IniFile::FileIOError&) {
        return false;
    }
    return true;
}

bool ConfigManager_file_io::Wipe()
{
    if (!validateImpl(false))
        return false;
    try {
        m_file->wipe();
        return true;
    } catch (const IniFile::FileIOError&) {
        return false;
    }
}

std::unique_ptr<ConfigSectionIter> ConfigManager_file_io::GetSectionIterator()
{
    if (!validateImpl(false))
        return std::make_unique<nQVEmbCfg::tNullSectionIterator>();
    return m_file->getSectionIterator();
}

std::unique_ptr<ConfigKeyIter> ConfigManager_file_io::GetKeyIterator(const std::string& section)
{
    if (!validateImpl(false))
        return std::make_unique<nQVEmbCfg::tNullKeyIterator>();
    return m_file->getKeyIterator(section);
}

} // namespace kz_fwk
