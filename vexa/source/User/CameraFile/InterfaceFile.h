// One interface file: the INI text of a board interface's settings (format version, interface name and type bits,
// serial number and, per acquisition port, the camera file of each channel and the port's options), read into
// setting binders, converted from older format versions, moved between the binders and a unit's attributes, and
// written back. Keys that no bound row covers are kept as they were.
#pragma once

#include "vexa/source/User/Attributes/AttributeBinder.h"
#include "vexa/source/User/CameraFile/IniFileReaderWriter.h"

#include "vexa/shared/KPString.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>

/// One row of a key table.
/// The port of a key row that belongs to the whole interface rather than to one acquisition unit.
inline constexpr int32_t kWholeInterface = -1;

struct InterfaceFileKey
{
    const char* key;
    const char* section;
    bool inUse;   // a row out of use is never bound, read or written
    bool always;  // bound also when the file is read without all rows
    int32_t port; // the acquisition unit the row belongs to, or kWholeInterface
    const AttributeBinderBase* prototype;
};

namespace InterfaceFileKeys {
/// The flat layout of the 8320 (format version 10, nothing tied to unit attributes).
std::span<const InterfaceFileKey> keys8320();
/// Every other board (format version 15, per-port sections, every setting tied to a unit attribute).
std::span<const InterfaceFileKey> keysNon8320();
/// The tables are built before the module's first event and destroyed after its last.
void Build();
void Destroy();
} // namespace InterfaceFileKeys

class InterfaceFile
{
public:
    /// Opens and reads the existing file `name` of the interface-file folder; null with the error.
    static std::unique_ptr<InterfaceFile> Open(const char* name, int32_t& status);
    /// Builds a new file from the defaults; null with the error. Nothing is written until it is saved, so that a file
    /// on the disk is always whole: an old one stays until the new one is complete.
    static std::unique_ptr<InterfaceFile> Create(const char* name, bool allRows, int32_t& status, bool is8320);

    InterfaceFile(const std::string& path, int32_t& status);
    ~InterfaceFile();
    InterfaceFile(const InterfaceFile&) = delete;
    InterfaceFile& operator=(const InterfaceFile&) = delete;

    void Load(std::span<const InterfaceFileKey> table, int32_t& status);
    void BuildBinders(std::span<const InterfaceFileKey> table, bool allRows, int32_t& status);
    /// Converts the INI contents of an older format version to version 15.
    void PromoteToLatestVersion(int32_t& status);
    /// Writes every binder's value into the INI text and replaces the file; the file is untouched on any error.
    void Save(int32_t& status);
    void ClearBinders();

    /// Every binder of the unit's port, or of the whole interface, takes the unit attribute's value.
    void ReadFromUnit(AttributeBinderUnit& unit, uint32_t unitNumber, int32_t& status);
    /// Every binder of the unit's port, or of the whole interface, writes its value into the unit attribute.
    void WriteToUnit(AttributeBinderUnit& unit, uint32_t unitNumber, int32_t& status);

    /// The binder of the first bound row of that key (letter case aside), of that port or of the whole interface.
    AttributeBinderBase* FindBinder(const char* name, std::optional<int32_t> port = std::nullopt) const;
    /// A u32 is stored as a 32-bit word, a text into the KPString pointed to.
    void GetValue(const char* name, int32_t port, void* out, int32_t& status) const;
    void GetChannelCameraFile(int32_t port, KPString& out, int32_t& status) const;
    uint32_t GetU32(const char* name, int32_t& status) const;
    void SetU32(const char* name, uint32_t value, int32_t& status);
    void SetString(const char* name, const char* text, int32_t& status);
    uint32_t GetInterfaceTypeEx(int32_t& status) const { return GetU32("InterfaceTypeEx", status); }
    uint32_t GetSerialNumber(int32_t& status) const { return GetU32("SerialNumber", status); }
    void SetSerialNumber(uint32_t value, int32_t& status) { SetU32("SerialNumber", value, status); }

    const IniFileReaderWriter& Ini() const { return m_ini; }

private:
    static std::unique_ptr<InterfaceFile> Construct(const char* name, int32_t& status);
    void Update(AttributeBinderUnit& unit, uint32_t unitNumber, AttributeBinderBase::UpdateTarget target,
                int32_t& status);

    std::string m_path;
    IniFileReaderWriter m_ini;
    // Ordered by the row's place in its table.
    std::map<const InterfaceFileKey*, std::unique_ptr<AttributeBinderBase>> m_binders;
};
