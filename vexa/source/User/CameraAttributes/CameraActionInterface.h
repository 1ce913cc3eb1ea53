// The action that applies a set of interface settings to the unit when its board is of the interface type the
// action names; type {0, 0} ("Digital") holds for every board until the action list splits it per described type.
#pragma once

#include "vexa/source/User/CameraAttributes/CameraAction.h"
#include "vexa/source/User/CameraFile/InterfaceInfo.h"

#include "vexa/shared/KPString.h"
#include "vexa/shared/Rect.h"

#include <cstdint>
#include <cstdio>
#include <string>

class CameraActionInterface final : public CameraAction
{
public:
    CameraActionInterface(AcqUnitAttributeOwner* unit, int32_t& status);

    CameraAction* Clone(AcqUnitAttributeOwner* unit, int32_t& status) const override;
    void Print(FILE* file, uint32_t level) const override;
    /// Writes the settings into the unit when the board's interface type matches under the mask.
    void Initialize(int32_t& status) override;

    void SetInterfaceType(const InterfaceType& type) { m_info.SetType(type); }
    InterfaceType GetInterfaceType() const { return m_info.GetType(); }
    /// The interface type as the action's header writes it: "Digital", or a digit per group of four bits with x
    /// where the mask leaves the group open.
    std::string GetInterfaceTypeText() const;

    // Settings, one per attribute id: set creates the setting when there is none.
    void AddSetting(uint32_t key, uint32_t value, int32_t& status) { m_info.SetValue(key, value, status); }
    void AddSettingDouble(uint32_t key, double value, int32_t& status) { m_info.SetValue(key, value, status); }
    void AddSettingRect(uint32_t key, const Rect& value, int32_t& status) { m_info.SetValue(key, value, status); }
    void AddSettingString(uint32_t key, const KPString& value, int32_t& status) { m_info.SetValue(key, value, status); }
    void DeleteSetting(uint32_t key) { m_info.RemoveSetting(key); }
    uint32_t GetNumKeys() const { return m_info.GetNumSettings(); }
    /// `n` below GetNumKeys.
    uint32_t GetKey(uint32_t n) const { return m_info.GetKey(n); }
    /// Setting n's value into storage of the setting's own type; `n` below GetNumKeys.
    void GetSetting(uint32_t n, void* value) const { m_info.GetSettingValue(n, value); }

    // The tap table of an old-style camera file.
    void AddOldStyleTapPosition(uint32_t n, uint32_t position) { m_info.SetTapPosition(n, position); }
    void AddOldStyleTapIsStacked(bool stacked) { m_info.SetTapStacked(stacked); }

    InterfaceInfo& GetInfo() { return m_info; }
    const InterfaceInfo& GetInfo() const { return m_info; }
    void SetInfo(const InterfaceInfo& info);

private:
    CameraActionInterface(AcqUnitAttributeOwner* unit, const CameraActionInterface& other);

    InterfaceInfo m_info;
};
