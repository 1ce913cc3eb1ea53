// The action that sets the board's internal clock frequency: a fixed number, or the current value of the numeric
// camera attribute that holds the action.
#pragma once

#include "vexa/source/User/CameraAttributes/CameraAction.h"

#include <cstdint>
#include <cstdio>

class CameraActionClock final : public CameraAction
{
public:
    explicit CameraActionClock(AcqUnitAttributeOwner* unit) : CameraAction(unit) {}

    CameraAction* Clone(AcqUnitAttributeOwner* unit, int32_t& status) const override;
    void Print(FILE* file, uint32_t level) const override;
    /// Writes the frequency to the board's internal clock attribute.
    void Initialize(int32_t& status) override;

    void SetFreq(double frequency) { m_frequency = frequency; }
    double GetFreq() const { return m_frequency; }
    /// Binding needs a numeric camera attribute as owner; otherwise 0xBFF60018 and the flag stays.
    void UseBoundAttribute(bool use, int32_t& status);
    bool GetUseBoundAttribute() const { return m_useBoundAttribute; }
    /// When bound: the display value rather than the raw value.
    void UseFormattedValue(bool use) { m_useFormattedValue = use; }
    bool GetUseFormattedValue() const { return m_useFormattedValue; }

private:
    CameraActionClock(AcqUnitAttributeOwner* unit, const CameraActionClock& other)
        : CameraAction(other), m_frequency(other.m_frequency), m_useBoundAttribute(other.m_useBoundAttribute),
          m_useFormattedValue(other.m_useFormattedValue)
    {
        m_unit = unit;
    }

    double m_frequency = 0.0;
    bool m_useBoundAttribute = false;
    bool m_useFormattedValue = false;
};
