// One INI file of the driver (an interface file or an old-style camera file) held in memory as ordered sections of
// ordered keys, read and written whole.
#pragma once

#include <cstdint>
#include <string>

#include "vexa/shared/LightingIniFile.h"

class IniFileReaderWriter
{
public:
    /// Keeps the path, unchanged, for Load and Save; -50352 when it cannot be stored.
    IniFileReaderWriter(const char* path, int32_t& status);

    /// Appends what the file holds: 0xBFF600E0 when it cannot be opened or read, 0xBFF60018 for a key line before
    /// the first section (what was read before stays), -50352 when memory runs out.
    void Load(int32_t& status);
    /// Replaces the file through a sibling and a rename, whatever the status holds; 0xBFF600E0, keeping the old file,
    /// when that fails.
    void Save(int32_t& status);

    /// Copies the value of the first matching key; 0xBFF60018, value unchanged, when there is none.
    void GetValue(const char* section, const char* key, std::string& value, int32_t& status) const;
    /// Replaces the first matching key's value, else adds the key. A value that holds a line break or "=", or does
    /// not fit 254 characters, would not read back as it was set: it is refused with 0xBFF60018.
    void SetValue(const char* section, const char* key, const char* value, int32_t& status);
    /// Appends a key to the first section of that name, else to a new section; the same values are refused.
    void AddKey(const char* section, const char* key, const char* value, int32_t& status);
    void RemoveKey(const char* section, const char* key);
    bool KeyExists(const char* section, const char* key) const;
    void Clear();

    static void Trim(std::string& text);

    uint32_t GetNumSections() const;
    const char* GetSectionName(uint32_t section) const;
    uint32_t GetNumKeys(uint32_t section) const;
    const char* GetKeyName(uint32_t section, uint32_t key) const;
    const char* GetKeyValue(uint32_t section, uint32_t key) const;

private:
    bool IsStorable(const char* value, int32_t& status) const;

    QVVEXAShared::IniFile m_file;
};
