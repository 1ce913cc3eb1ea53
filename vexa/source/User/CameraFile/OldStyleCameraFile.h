// The INI camera file of the older board generation (boards whose attribute 0x3FF604C0 is not 0): a header section
// and a camera section whose keys are bound, by one fixed table, to the unit attributes of each of the three board
// types that use it. Files of format versions below 10 are upgraded in memory as they load.
#pragma once

#include "vexa/source/User/Attributes/AttributeBinder.h"
#include "vexa/source/User/CameraFile/CameraFile.h"
#include "vexa/source/User/CameraFile/IniFileReaderWriter.h"
#include "vexa/source/User/CameraFile/UnitBinding.h"

#include <cstdint>
#include <memory>
#include <vector>

template <typename T>
class ModuleWide;

class OldStyleCameraFile final : public CameraFile
{
public:
    static constexpr const char* HeaderSection = "[QVVEXA_HEADER]";
    static constexpr const char* CameraSection = "[CAMERA_DATA]";
    static constexpr const char* InterfaceTypeKey = "InterfaceTypeEx";
    /// The format version written and expected.
    static constexpr uint32_t kCurrentVersion = 10;
    /// The board types that use the format, in the order of the key table's columns, each with its bit in the
    /// file's "InterfaceTypeEx" mask.
    struct BoardInterfaceType
    {
        uint32_t boardType;
        uint32_t interfaceBit;
    };
    static constexpr BoardInterfaceType possibleInterfaceTypes[] = {{0x8312, 0x800}, {0x8316, 0x2}, {0x8332, 0x8}};
    static constexpr uint32_t kNumKeys = 164;

    /// The key table is built before the module's first event and destroyed after its last.
    static void BuildKeys();
    static void DestroyKeys();

    OldStyleCameraFile(const char* path, int32_t& status);
    using CameraFile::LoadFromDisk;
    ~OldStyleCameraFile() override;

    void LoadConfiguration(VEXAAcqUnit& unit, int32_t& status) override;
    void StoreConfiguration(VEXAAcqUnit& unit, int32_t& status) override;
    void SaveToDisk(int32_t& status) override;
    void LoadFromDisk(VEXAAcqUnit& unit, bool headerOnly, int32_t& status) override;
    bool IsInterfaceSupported(VEXAAcqUnit& unit) const override;

    // The same on any view of a unit.
    void LoadConfiguration(CameraFileUnit& unit, int32_t& status);
    void StoreConfiguration(CameraFileUnit& unit, int32_t& status);
    void LoadFromDisk(CameraFileUnit& unit, int32_t& status);
    bool IsInterfaceSupported(CameraFileUnit& unit) const;
    void GetManufacturer(std::string& text, int32_t& status) const override;
    void GetModel(std::string& text, int32_t& status) const override;
    void SetManufacturer(const std::string& text, int32_t& status) override;
    void SetModel(const std::string& text, int32_t& status) override;
    bool IsCurrentVersion() const override;

private:
    struct Key;
    struct KeyTable;
    static std::vector<Key> MakeKeys();
    static ModuleWide<KeyTable> keyTable;
    static const std::vector<Key>& Keys();
    /// The row of that section and key, or -1.
    static int32_t FindKey(const char* section, const char* key);

    void PromoteToLatestVersion(CameraFileUnit& unit, int32_t& status);
    /// The table's column for the unit's board type; -1 with 0xBFF60015 for any other type.
    static int32_t GetBinderColumn(CameraFileUnit& unit, int32_t& status);
    void ApplyDerivedAttributes(CameraFileUnit& unit, int32_t& status);
    /// One binding per row for the board type's column: the file's value where it has the key, else the unit's.
    void BindKeys(CameraFileUnit& unit, uint32_t column, int32_t& status);
    /// A text value that would not read back as it is (a line break or "=") or does not fit the 255-byte buffer
    /// with its quotes is refused with 0xBFF60018 before anything is written.
    bool AllValuesStorable(int32_t& status) const;
    uint32_t ReadNumber(const char* section, const char* key, int32_t& status) const;
    void WriteNumber(const char* section, const char* key, uint32_t value, int32_t& status);

    IniFileReaderWriter m_ini;
    /// One per table row, in table order, once loaded.
    std::vector<std::unique_ptr<AttributeBinderBase>> m_bindings;
};
