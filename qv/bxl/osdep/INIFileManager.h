// The controller's INI files through the host's INI object: an object read whole from a file, changed in memory and
// written back whole.
#pragma once

#include "qv/bxl/StringBase.h"

#include <cstdint>
#include <vector>

struct IniObject;

namespace qv::bxl::osdep {

/// An empty section or key stands for "Corvane" or "Default". Changes stay in the host's object until `save`;
/// `reload` discards them. One task at a time.
class INIFileManager
{
public:
    /// Reads the file at once; a missing or unreadable file leaves the manager empty and usable.
    INIFileManager(const NarrowString& path, const NarrowString& section);
    ~INIFileManager();
    INIFileManager(const INIFileManager&) = delete;
    INIFileManager& operator=(const INIFileManager&) = delete;

    bool reload();
    bool save();

    bool itemExists(const NarrowString& section, const NarrowString& key);
    int removeItem(const NarrowString& section, const NarrowString& key);

    bool putString(const NarrowString& section, const NarrowString& key, const NarrowString& value);
    bool putBoolean(const NarrowString& section, const NarrowString& key, bool value);
    bool putInt(const NarrowString& section, const NarrowString& key, int32_t value);
    bool putUInt(const NarrowString& section, const NarrowString& key, uint32_t value);
    bool putDouble(const NarrowString& section, const NarrowString& key, double value);

    /// Each leaves `out` unchanged and answers false when the item is missing.
    bool getString(const NarrowString& section, const NarrowString& key, NarrowString& out);
    bool getBoolean(const NarrowString& section, const NarrowString& key, bool& out);
    bool getInt(const NarrowString& section, const NarrowString& key, int32_t& out);
    bool getUInt(const NarrowString& section, const NarrowString& key, uint32_t& out);
    bool getDouble(const NarrowString& section, const NarrowString& key, double& out);
    /// The line of the file that the item was read from, for reports on its value.
    bool getLine(const NarrowString& section, const NarrowString& key, int32_t& out);
    /// The section's keys, in the order of the file.
    std::vector<NarrowString> keys(const NarrowString& section);

private:
    const NarrowString& determineSection(const NarrowString& section) const;
    const NarrowString& determineKey(const NarrowString& key) const;

    NarrowString m_section;
    NarrowString m_path;
    IniObject* m_handle = nullptr; ///< the host's object, owned
};

/// Reads "ShowReleaseAsserts" of section "KRD" in "/qv-rt.ini"; false when it is missing.
bool GetShowAssertDialog();

} // namespace qv::bxl::osdep
