#include "qv/bxl/osdep/INIFileManager.h"

#include "hosts/wirebench/Ini.h"
#include "platform/os/PlatformSettings.h"
#include "platform/os/SettingsFile.h"
#include "platform/util/Text.h"

namespace qv::bxl::osdep {

namespace {

const NarrowString& DefaultSectionName()
{
    static const NarrowString k_defaultSectionName("Corvane");
    return k_defaultSectionName;
}

const NarrowString& DefaultKeyName()
{
    static const NarrowString k_defaultKeyName("Default");
    return k_defaultKeyName;
}

} // namespace

INIFileManager::INIFileManager(const NarrowString& path, const NarrowString& section) : m_section(section), m_path(path)
{
    reload();
}

INIFileManager::~INIFileManager()
{
    IniDispose(m_handle);
}

bool INIFileManager::reload()
{
    if (m_handle)
        IniDispose(m_handle);
    m_handle = IniNew(0);
    return IniReadFromFile(m_handle, m_path.c_str()) == kIniFileOk;
}

bool INIFileManager::save()
{
    return IniWriteToFile(m_handle, m_path.c_str()) == kIniFileOk;
}

const NarrowString& INIFileManager::determineSection(const NarrowString& section) const
{
    return section.empty() ? DefaultSectionName() : section;
}

const NarrowString& INIFileManager::determineKey(const NarrowString& key) const
{
    return key.empty() ? DefaultKeyName() : key;
}

bool INIFileManager::itemExists(const NarrowString& section, const NarrowString& key)
{
    return IniItemExists(m_handle, determineSection(section).c_str(), determineKey(key).c_str()) != 0;
}

int INIFileManager::removeItem(const NarrowString& section, const NarrowString& key)
{
    return IniRemoveItem(m_handle, determineSection(section).c_str(), determineKey(key).c_str());
}

bool INIFileManager::putString(const NarrowString& section, const NarrowString& key, const NarrowString& value)
{
    return IniPutString(m_handle, determineSection(section).c_str(), determineKey(key).c_str(), value.c_str()) ==
           kIniDone;
}

bool INIFileManager::putBoolean(const NarrowString& section, const NarrowString& key, bool value)
{
    return IniPutBoolean(m_handle, determineSection(section).c_str(), determineKey(key).c_str(), value ? 1 : 0) ==
           kIniDone;
}

bool INIFileManager::putInt(const NarrowString& section, const NarrowString& key, int32_t value)
{
    return IniPutInt(m_handle, determineSection(section).c_str(), determineKey(key).c_str(), value) == kIniDone;
}

bool INIFileManager::putUInt(const NarrowString& section, const NarrowString& key, uint32_t value)
{
    return IniPutUInt(m_handle, determineSection(section).c_str(), determineKey(key).c_str(), value) == kIniDone;
}

bool INIFileManager::putDouble(const NarrowString& section, const NarrowString& key, double value)
{
    return IniPutDouble(m_handle, determineSection(section).c_str(), determineKey(key).c_str(), value) == kIniDone;
}

bool INIFileManager::getString(const NarrowString& section, const NarrowString& key, NarrowString& out)
{
    const char* text = nullptr;
    if (IniGetPointerToString(m_handle, determineSection(section).c_str(), determineKey(key).c_str(), &text) == 0)
        return false;
    out = NarrowString(text); // the host keeps its own
    return true;
}

bool INIFileManager::getBoolean(const NarrowString& section, const NarrowString& key, bool& out)
{
    int32_t value = 0;
    if (IniGetBoolean(m_handle, determineSection(section).c_str(), determineKey(key).c_str(), &value) == 0)
        return false;
    out = value != 0;
    return true;
}

bool INIFileManager::getInt(const NarrowString& section, const NarrowString& key, int32_t& out)
{
    return IniGetInt(m_handle, determineSection(section).c_str(), determineKey(key).c_str(), &out) != 0;
}

bool INIFileManager::getUInt(const NarrowString& section, const NarrowString& key, uint32_t& out)
{
    return IniGetUInt(m_handle, determineSection(section).c_str(), determineKey(key).c_str(), &out) != 0;
}

bool INIFileManager::getDouble(const NarrowString& section, const NarrowString& key, double& out)
{
    return IniGetDouble(m_handle, determineSection(section).c_str(), determineKey(key).c_str(), &out) != 0;
}

bool INIFileManager::getLine(const NarrowString& section, const NarrowString& key, int32_t& out)
{
    return IniGetLine(m_handle, determineSection(section).c_str(), determineKey(key).c_str(), &out) != 0;
}

std::vector<NarrowString> INIFileManager::keys(const NarrowString& section)
{
    std::vector<NarrowString> found;
    const char* key = nullptr;
    for (int32_t index = 0; IniGetItemName(m_handle, determineSection(section).c_str(), index, &key) != 0; ++index)
        found.emplace_back(key);
    return found;
}

bool GetShowAssertDialog()
{
    const NarrowString section("KRD");
    const NarrowString key("ShowReleaseAsserts");
    INIFileManager ini(NarrowString("/qv-rt.ini"), section);
    bool shown = false;
    if (!ini.getBoolean(section, key, shown)) {
        // A value that is no boolean is said with its line, and the assertions stay quiet.
        NarrowString text;
        int32_t line = 0;
        if (ini.getString(section, key, text) && ini.getLine(section, key, line))
            os::ReportSettingValue("/qv-rt.ini", "KRD", unsigned(line),
                                   util::Printf("[KRD] ShowReleaseAsserts = %s is not true or false: false is used",
                                                util::Quoted(text.c_str()).c_str()));
        shown = false;
    }
    // The key is this reader's alone: what else is said of its lines is said once its value is known.
    os::ReportRepeatedSettings("/qv-rt.ini", "KRD");
    return shown;
}

} // namespace qv::bxl::osdep
