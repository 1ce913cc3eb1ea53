#include "velnor/source/config/ConfigManager.h"

#include "platform/os/PlatformSettings.h"
#include "platform/os/SettingsFile.h"
#include "platform/util/Text.h"
#include "platform/util/WholeNumber.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace kz_fwk {
namespace {

constexpr const char* kTrueText = "TRUE";
constexpr const char* kFalseText = "FALSE";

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
    // A file that is there but cannot be read is said; one that is not there leaves every setting at its default.
    if (!m_file)
        os::ReportUnreadableSettingsFile(m_path);
    return m_file != nullptr;
}

int ConfigManager_file_io::GetConfigInt(const std::string& section, const std::string& key, int defaultValue)
{
    return GetConfigIntFrom(section, key, defaultValue, std::numeric_limits<int>::min());
}

int ConfigManager_file_io::GetConfigIntFrom(const std::string& section, const std::string& key, int defaultValue,
                                            int least)
{
    if (!validateImpl(false))
        return defaultValue;
    try {
        unsigned line = 0;
        const std::string text = m_file->getValue(section, key, line);
        // The number that the value begins with, as a stream reads it; what is not that number is said.
        const util::LeadingNumber number = util::ReadLeadingNumber(text);
        const auto tell = [&](const std::string& problem, const std::string& instead) {
            const std::string why = "[" + util::Escaped(section) + "] " + util::Escaped(key) + " = " +
                                    util::Quoted(text) + " " + problem + ": " + instead;
            // A key set since the file was read has no line.
            if (line == 0)
                os::ReportOnce(m_path + ": " + why);
            else
                os::ReportSettingValue(m_path, section, line, why);
        };
        const std::string instead = std::to_string(defaultValue) + " is used instead";
        if (!number.value) {
            tell(number.wrong, instead);
            return defaultValue;
        }
        if (*number.value < least) {
            tell("is less than " + std::to_string(least), instead);
            return defaultValue;
        }
        if (!number.wrong.empty())
            tell(number.wrong, std::to_string(*number.value) + " is used");
        return *number.value;
    } catch (const IniFile::EntryNotFoundError&) {
        return defaultValue;
    } catch (const IniFile::FileIOError&) {
        return defaultValue;
    }
}

void ConfigManager_file_io::ReportOtherKeys(const std::string& section, const std::string& prefix,
                                            const std::vector<std::string>& keys, const std::string& reader)
{
    if (!validateImpl(false))
        return;
    // A file that has become unreadable since it was found (it is said by the reading) has no keys to name.
    std::unique_ptr<ConfigKeyIter> found;
    try {
        found = m_file->getKeyIterator(section);
    } catch (const IniFile::FileIOError&) {
        return;
    }
    for (; !found->IsDone(); found->Next()) {
        const std::string key = found->GetKey();
        if (key.size() < prefix.size() || !SameIgnoringCase(key.substr(0, prefix.size()), prefix))
            continue;
        if (std::any_of(keys.begin(), keys.end(),
                        [&](const std::string& known) { return SameIgnoringCase(key, known); }))
            continue;
        try {
            unsigned line = 0;
            m_file->getValue(section, key, line);
            // A key set since the file was read has no line, and is the program's own.
            if (line != 0)
                os::ReportUnknownSetting(m_path, util::IniLine{section, key, {}, line}, reader);
        } catch (const IniFile::EntryNotFoundError&) {
        } catch (const IniFile::FileIOError&) {
        }
    }
    os::ReportRepeatedSettings(m_path, section);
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
