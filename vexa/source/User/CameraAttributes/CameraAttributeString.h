// A list-valued camera attribute: named values, each an action list of its own that runs while it is current, and
// the names of the current and the default value.
//
// Lock order: the attribute's own list lock, then the values lock, then a value's lock.
#pragma once

#include "vexa/source/User/CameraAttributes/CameraAttribute.h"

#include "vexa/shared/KPString.h"

#include <cstdint>
#include <cstdio>
#include <vector>

class CameraAttributeString final : public CameraAttribute
{
public:
    CameraAttributeString(AcqUnitAttributeOwner* unit, const char* name, int32_t& status);
    /// A copy for `unit`: new ids, the names and a clone of every value. A value that cannot be copied leaves the
    /// copy without values and the error.
    CameraAttributeString(AcqUnitAttributeOwner* unit, const CameraAttributeString& other, int32_t& status);
    ~CameraAttributeString() override;

    CameraAttributeString* Clone(AcqUnitAttributeOwner* unit, int32_t& status) const override;

    void GetCurrent(KPString& out, int32_t& status) const;
    void GetDefault(KPString& out, int32_t& status) const;
    /// Zero-fills the buffer and copies at most size - 1 characters of the current name.
    void GetCurrent(char* buffer, uint32_t size) const;
    /// Plain names: nothing ties them to a value, and nothing is reported.
    void SetCurrent(const char* name, int32_t& status);
    void SetDefault(const char* name, int32_t& status);
    const char* GetDefaultName() const { return TextOf(m_default); }

    uint32_t GetNumValues() const override;
    void GetValueIds(uint32_t* ids) const;
    /// `index` must be below GetNumValues; null beyond.
    CameraActionList* GetValue(uint32_t index) const override;
    /// A new, empty value; its id, or 0.
    uint32_t CreateValue(const char* name, int32_t& status);
    /// Takes a value made for this attribute's unit; 0xBFF60003 without memory, the caller then still owns it.
    void AddValue(CameraActionList* value, int32_t& status);
    /// An id that names no value changes nothing.
    void DeleteValue(uint32_t id);

    CameraActionList* FindActionListFromId(uint32_t id) const override;

    /// The opening lines; `level` ends two deeper, where the values are printed.
    void PrintHeader(FILE* file, uint32_t& level) const override;
    /// The attribute's own actions, Default and Current, and the closing braces; `level` ends two less.
    void PrintFooter(FILE* file, uint32_t& level) const override;

    // The own actions, then every value.
    bool CanInterfaceSupportBeBuilt(const InterfaceType& from, const InterfaceType& to,
                                    const std::vector<AttributeKey>& keys) override;
    void BuildInterface(const InterfaceType& from, const InterfaceType& to, const std::vector<AttributeKey>& keys,
                        int32_t& status) override;
    void CleanupInterfaceActions(const InterfaceInfo* const* infos, uint32_t count, int32_t& status) override;

    /// The own actions' step, then that of every value whose name is the current name.
    void Initialize(int32_t& status) override;
    void ConfigureBoard(int32_t& status) override;

    // CameraAttribute.
    bool IsListValued() const override { return true; }
    const char* GetCurrentValueName() const override { return TextOf(m_current); }
    void SetCurrentValueName(const char* name, int32_t& status) override { SetCurrent(name, status); }

private:
    void ApplyToCurrentValue(void (CameraActionList::*step)(int32_t&), int32_t& status);

    PlatformLock m_valuesLock;
    KPString m_current;
    KPString m_default;
    std::vector<CameraActionList*> m_values;
};
