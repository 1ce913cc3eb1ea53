// The settings that one camera needs on one kind of interface board: attribute values keyed by attribute id, the
// acquisition triggers to configure and the old-style tap table of a multi-tap readout. A camera file keeps one per
// board kind in an "InterfaceInfo" section, and one inside every interface action.
#pragma once

#include "vexa/source/User/Attributes/SettingBinderList.h"
#include "vexa/source/User/Attributes/TapDatalaneAttributes.h"
#include "vexa/source/User/CameraFile/InterfaceInfoUnit.h"
#include "vexa/source/User/CameraFile/InterfaceType.h"
#include "vexa/source/User/TapDemystify/TapDemystify.h"

#include "vexa/shared/KPString.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

/// The position codes of the old-style tap table, as camera files name them.
namespace TapPosition {
enum Enum : uint32_t
{
    Unused = 0,
    Normal = 1,
    Adjacent = 2,
    HalfTop = 3,
    HalfBottom = 4,
    HalfLeft = 5,
    HalfRight = 6,
    QuadTopLeft = 7,
    QuadTopRight = 8,
    QuadBottomLeft = 9,
    QuadBottomRight = 10,
    QuadHorizontal1 = 11,
    QuadHorizontal4 = 14,
    QuadVertical1 = 15,
    QuadVertical4 = 18,
    OctHorizontal1 = 19,
    OctHorizontal8 = 26,
};
} // namespace TapPosition

// A tap's first-data-lane attribute is tapFirstDatalaneAttr; those of its valid rectangle and its readout direction
// are the tap geometry's (TapDemystify::TapValidRectAttrKey and TapDirAttrKey).

class InterfaceInfo
{
public:
    InterfaceInfo() = default;
    explicit InterfaceInfo(const InterfaceType& type) : m_type(type) {}
    /// Clones every setting and copies the triggers; std::bad_alloc when a setting cannot be cloned.
    InterfaceInfo(const InterfaceInfo& other) = default;
    InterfaceInfo& operator=(const InterfaceInfo& other) = default;
    InterfaceInfo(InterfaceInfo&&) = default;
    InterfaceInfo& operator=(InterfaceInfo&&) = default;

    const InterfaceType& GetType() const { return m_type; }
    void SetType(const InterfaceType& type) { m_type = type; }
    /// The type's digits that count agree with those of `interfaceType`.
    bool IsCompatibleInterface(uint32_t interfaceType) const
    {
        return (m_type.type & m_type.mask) == (interfaceType & m_type.mask);
    }

    bool HasError() const { return m_hasError; }
    KPString GetErrorText() const { return m_errorText; }

    // Settings, at most one per attribute id, in insertion order.
    AttributeBinderBase* FindSetting(uint32_t id) const { return m_settings.FindSetting(id); }
    bool HasSetting(uint32_t id) const { return FindSetting(id) != nullptr; }
    void RemoveSetting(uint32_t id) { m_settings.Remove(id); }
    uint32_t GetNumSettings() const { return m_settings.Count(); }
    /// The id of setting n; n below GetNumSettings.
    uint32_t GetKey(uint32_t n) const { return m_settings.At(n).GetKey(); }
    /// Setting n's value into caller storage of the setting's own type; n below GetNumSettings.
    void GetSettingValue(uint32_t n, void* destination) const { m_settings.At(n).GetAsVoidPtr(destination); }
    SettingBinderList& Settings() { return m_settings; }
    const SettingBinderList& Settings() const { return m_settings; }

    /// Creates or replaces the setting of `id` with the value.
    template <typename T>
    void SetValue(uint32_t id, const T& value, int32_t& status)
    {
        SetBinderValue(m_settings, id, value, status);
    }
    /// The value of the setting of `id` when it holds a T; else zero with 0xBFF60056.
    template <typename T>
    T GetValue(uint32_t id, int32_t& status) const
    {
        return GetBinderValue<T>(m_settings, id, status);
    }
    /// The setting holds a value of type T.
    template <typename T>
    bool Holds(uint32_t id) const
    {
        return dynamic_cast<const AttributeBinderType<T>*>(FindSetting(id)) != nullptr;
    }
    /// The value when the setting holds a T; nothing otherwise.
    template <typename T>
    std::optional<T> HeldValue(uint32_t id) const
    {
        if (!Holds<T>(id))
            return std::nullopt;
        int32_t own = 0;
        return GetValue<T>(id, own);
    }

    /// Creates or overwrites the setting of the key's id with a zero value of the key's type; an unknown type does
    /// nothing. The status is not tested.
    void AddDefaultSetting(const AttributeKey& key, int32_t& status);
    /// A zero setting for every attribute the unit and its board list.
    void AddDefaultSettingsForAcqUnit(InterfaceInfoUnit& unit, int32_t& status);

    // Acquisition triggers: at most one per line and one per action.
    /// Overwrites the first record of the same line or the same action and removes any other such record; else
    /// appends. Nothing with an error held.
    void SetAcquisitionTrigger(uint32_t type, uint32_t number, uint32_t polarity, uint32_t action, uint32_t delayUnits,
                               int32_t& status, double delay);
    const std::vector<InterfaceTriggerRecord>& GetTriggers() const { return m_triggers; }

    // The old-style tap table.
    uint32_t GetNumTaps() const;
    uint32_t GetTapPosition(uint32_t tap) const { return tap < kTapTableSize ? m_tapPositions[tap] : 0; }
    /// A tap beyond the table is not written.
    void SetTapPosition(uint32_t tap, uint32_t position)
    {
        if (tap < kTapTableSize)
            m_tapPositions[tap] = position;
    }
    bool IsTapStacked() const { return m_tapIsStacked; }
    void SetTapStacked(bool stacked) { m_tapIsStacked = stacked; }

    /// The tap-geometry kind of a tap table.
    static uint32_t ClassifyTaps(uint32_t firstPosition, uint32_t numTaps, bool stacked);
    /// Writes the unit's tap geometry from this description.
    void DecodeTapConfiguration(InterfaceInfoUnit& unit, int32_t& status) const;
    /// Rebuilds the tap table from the unit.
    void EncodeTapConfiguration(InterfaceInfoUnit& unit, int32_t& status);
    /// The description holds a maximum image size (a rectangle).
    bool HasMaxImageSize() const;

    // Whole descriptions.
    /// Writes the settings, the tap geometry and the triggers into the unit.
    void ApplyToAcqUnit(InterfaceInfoUnit& unit, int32_t& status) const;
    /// Replaces triggers and tap table by the unit's, and sets a setting for every attribute the unit lists to the
    /// unit's current value.
    void ReadAllFromAcqUnit(InterfaceInfoUnit& unit, int32_t& status);
    /// Adds what this description lacks: the other's tap table when it has one, and the settings of ids this one
    /// does not hold.
    void Merge(const InterfaceInfo& other, int32_t& status);
    /// A copy for the board kind `typeWord` (mask kept) that keeps only the settings whose ids `keys` lists.
    static InterfaceInfo CopyForInterfaceType(const InterfaceInfo& source, uint32_t typeWord,
                                              const std::vector<AttributeKey>& keys, int32_t& status);

    /// Writes the description as a camera-file "InterfaceInfo" section (with the header) or as the bare body.
    void Print(std::FILE* file, bool header, uint32_t level) const;

private:
    /// The printer of one line kind or block per operation, writing into the text of one Print.
    class Printer;

    void DecodeNormalTaps(InterfaceInfoUnit& unit, int32_t& status) const;
    void DecodeLeftRightTaps(InterfaceInfoUnit& unit, uint32_t n, int32_t& status) const;
    void DecodeTopBottomTaps(InterfaceInfoUnit& unit, uint32_t n, int32_t& status) const;
    void DecodeAdjacentTaps(InterfaceInfoUnit& unit, uint32_t n, int32_t& status) const;
    void DecodeSplitAdjacentTaps(InterfaceInfoUnit& unit, uint32_t n, int32_t& status) const;
    void DecodeStackedTaps(InterfaceInfoUnit& unit, uint32_t n, int32_t& status) const;
    void DecodeFourQuadrantTaps(InterfaceInfoUnit& unit, int32_t& status) const;

    SettingBinderList m_settings;
    std::vector<InterfaceTriggerRecord> m_triggers;
    InterfaceType m_type;
    bool m_hasError = false;
    KPString m_errorText;
    std::array<uint32_t, kTapTableSize> m_tapPositions{};
    bool m_tapIsStacked = false;
};
