// What the attribute list needs of a camera attribute: a numeric one, or a list-valued one whose named values are
// action lists of their own, one of them current. The attribute kinds derive from it; the base answers every
// question of the other kind with 0xBFF600DE.
#pragma once

#include "vexa/source/User/CameraAttributes/CameraActionList.h"

#include <cstdint>

class CameraAttribute : public CameraActionList
{
public:
    using CameraActionList::CameraActionList;

    /// A copy for the unit with new ids throughout, or null with the error.
    CameraAttribute* Clone(AcqUnitAttributeOwner* unit, int32_t& status) const override = 0;

    /// A list-valued attribute: its values, and the name of the current one.
    virtual bool IsListValued() const { return false; }
    virtual const char* GetCurrentValueName() const { return nullptr; }
    /// Nothing checks that a value of that name exists.
    virtual void SetCurrentValueName(const char* name, int32_t& status);
    virtual uint32_t GetNumValues() const { return 0; }
    virtual const CameraActionList* GetValue(uint32_t index) const;

    /// A numeric attribute: its current value in display form and raw, set from a display value (0xBFF6013E
    /// outside its limits).
    virtual bool IsNumeric() const { return false; }
    virtual double GetFormattedValue(int32_t& status) const;
    virtual uint32_t GetRawValue(int32_t& status) const;
    virtual void SetCurrentFromDisplay(double value, int32_t& status);
};
