// Typed access to the controller's INI configuration: integers, texts, booleans and lists by section and key.
// Failures become defaults and false results, but for a file that has changed on disk and cannot be read again: a
// text, the section and key lists and what is built on them let its IniFile::FileIOError through to their caller.
#pragma once

#include "velnor/source/config/ConfigIterators.h"
#include "velnor/source/config/IniFile.h"

#include <memory>
#include <string>
#include <vector>

namespace kz_fwk {

inline constexpr const char* kControllerIniPath = "/c/qv-rt.ini";

class ConfigManager
{
public:
    virtual ~ConfigManager() = default;

    /// The one instance, on "/c/qv-rt.ini". The first call must come before any other task can call.
    static ConfigManager* GetInstance();

    virtual int GetConfigInt(const std::string& section, const std::string& key, int defaultValue) = 0;
    virtual bool WriteConfigInt(const std::string& section, const std::string& key, int value) = 0;
    virtual std::string GetConfigString(const std::string& section, const std::string& key,
                                        const std::string& defaultValue) = 0;
    virtual bool WriteConfigString(const std::string& section, const std::string& key, const std::string& value) = 0;
    virtual bool DeleteSection(const std::string& section) = 0;
    virtual bool DeleteKey(const std::string& section, const std::string& key) = 0;
    virtual bool Wipe() = 0;
    virtual std::unique_ptr<ConfigSectionIter> GetSectionIterator() = 0;
    virtual std::unique_ptr<ConfigKeyIter> GetKeyIterator(const std::string& section) = 0;
    /// As GetConfigInt, with `defaultValue` also for a number less than `least`, which is said with its line.
    virtual int GetConfigIntFrom(const std::string& section, const std::string& key, int defaultValue, int least) = 0;
    /// Says of each key of `section` that begins with `prefix` (letter case aside) and is none of `keys` that it is
    /// not a setting of `reader`, with its line: a misspelt key of the reader's own would be lost without a word.
    virtual void ReportOtherKeys(const std::string& section, const std::string& prefix,
                                 const std::vector<std::string>& keys, const std::string& reader) = 0;

    bool KeyExists(const std::string& section, const std::string& key);
    bool GetConfigBool(const std::string& section, const std::string& key, bool defaultValue);
    bool WriteConfigBool(const std::string& section, const std::string& key, bool value);
    bool WriteConfigBoolUnlessDefault(const std::string& section, const std::string& key, bool value,
                                      bool defaultValue);
    bool WriteConfigIntUnlessDefault(const std::string& section, const std::string& key, int value, int defaultValue);
    bool WriteConfigStringUnlessDefault(const std::string& section, const std::string& key, const std::string& value,
                                        const std::string& defaultValue);
    std::vector<std::string> GetConfigStringList(const std::string& section, const std::string& key,
                                                 const std::vector<std::string>& defaultList, char separator);
    bool WriteConfigStringList(const std::string& section, const std::string& key, const std::vector<std::string>& list,
                               char separator);

private:
    static ConfigManager* sm_pInst;
};

class ConfigManager_file_io : public ConfigManager
{
public:
    ConfigManager_file_io();
    explicit ConfigManager_file_io(const std::string& path);
    static ConfigManager_file_io* Create(const std::string& path);

    /// Binds to the file's shared object, making the file first when `create`; a bound manager stays bound.
    bool validateImpl(bool create);

    int GetConfigInt(const std::string& section, const std::string& key, int defaultValue) override;
    bool WriteConfigInt(const std::string& section, const std::string& key, int value) override;
    std::string GetConfigString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) override;
    bool WriteConfigString(const std::string& section, const std::string& key, const std::string& value) override;
    bool DeleteSection(const std::string& section) override;
    bool DeleteKey(const std::string& section, const std::string& key) override;
    bool Wipe() override;
    std::unique_ptr<ConfigSectionIter> GetSectionIterator() override;
    std::unique_ptr<ConfigKeyIter> GetKeyIterator(const std::string& section) override;
    int GetConfigIntFrom(const std::string& section, const std::string& key, int defaultValue, int least) override;
    void ReportOtherKeys(const std::string& section, const std::string& prefix, const std::vector<std::string>& keys,
                         const std::string& reader) override;

private:
    std::shared_ptr<IniFile> m_file;
    std::string m_path;
};

} // namespace kz_fwk
