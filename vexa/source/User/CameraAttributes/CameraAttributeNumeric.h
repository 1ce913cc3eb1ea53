// A numeric camera attribute: a raw 32-bit value with limits, a step, a display conversion with units, a default and
// a current value, and the actions that use the current value.
#pragma once

#include "vexa/source/User/CameraAttributes/CameraAttribute.h"

#include "vexa/shared/KPString.h"

#include <cstdint>
#include <cstdio>

class CameraAttributeNumeric final : public CameraAttribute
{
public:
    CameraAttributeNumeric(AcqUnitAttributeOwner* unit, const char* name, int32_t& status);
    /// A copy for `unit`: new ids, copies of the actions and every field, the order flags included.
    CameraAttributeNumeric(AcqUnitAttributeOwner* unit, const CameraAttributeNumeric& other, int32_t& status);

    CameraAttributeNumeric* Clone(AcqUnitAttributeOwner* unit, int32_t& status) const override;

    /// display = (raw + offset) * multiplier with the offset first, raw * multiplier + offset otherwise.
    double ToFormattedValue(int32_t raw) const;
    /// The raw value nearest to a display value; out of range it saturates, and NaN gives 0.
    int32_t FromFormattedValue(double display) const;
    /// Within the limits and, with a step, a multiple of it.
    bool IsValidValue(int32_t raw) const;
    /// Rounds to the precision, converts and takes the value when it is valid; otherwise 0xBFF6013E and false. A
    /// conversion that has no exact raw value (no multiplier, NaN, a number beyond 32 bits) is refused too.
    bool SetCurrentFromDisplay(int32_t& status, double display);

    int32_t GetCurrent() const { return m_current; }
    double GetFormattedCurrent() const { return ToFormattedValue(m_current); }
    void SetCurrent(int32_t value) { m_current = value; }
    int32_t GetDefault() const { return m_default; }
    void SetDefault(int32_t value) { m_default = value; }
    int32_t GetMin() const { return m_min; }
    void SetMin(int32_t value) { m_min = value; }
    int32_t GetMax() const { return m_max; }
    void SetMax(int32_t value) { m_max = value; }
    uint32_t GetIncrement() const { return m_increment; }
    void SetIncrement(uint32_t value) { m_increment = value; }
    uint32_t GetPrecision() const { return m_precision; }
    void SetPrecision(uint32_t value) { m_precision = value; }
    double GetMultiplier() const { return m_multiplier; }
    double GetOffset() const { return m_offset; }
    /// The first of SetOffset and SetMultiplier to be called decides the conversion order.
    void SetOffset(double offset);
    void SetMultiplier(double multiplier);
    bool GetOffsetFirst() const { return m_offsetFirst; }
    /// Leaves the order-fixed flag alone.
    void SetOffsetFirst(uint8_t offsetFirst) { m_offsetFirst = offsetFirst != 0; }
    bool GetOrderFixed() const { return m_orderFixed; }
    void SetOrderFixed(bool fixed) { m_orderFixed = fixed; }
    const char* GetUnits() const { return TextOf(m_units); }
    /// 0xBFF60003 when the text cannot be held.
    void SetUnits(const char* units, int32_t& status);

    /// The whole "Attribute (...) { Value (Integer) { ... } }" block; the level is left as it was.
    void PrintHeader(FILE* file, uint32_t& level) const override;
    void PrintFooter(FILE* file, uint32_t& level) const override;

    // CameraAttribute.
    bool IsNumeric() const override { return true; }
    double GetFormattedValue(int32_t& status) const override;
    uint32_t GetRawValue(int32_t& status) const override;
    void SetCurrentFromDisplay(double value, int32_t& status) override { SetCurrentFromDisplay(status, value); }

private:
    /// The display value converted back and rounded, before it is cut to 32 bits.
    double NearestRaw(double display) const;

    int32_t m_current = 0;
    int32_t m_default = 0;
    int32_t m_min = 0;
    int32_t m_max = 0;
    uint32_t m_increment = 0;
    uint32_t m_precision = 0;
    double m_multiplier = 0.0;
    double m_offset = 0.0;
    bool m_offsetFirst = false;
    bool m_orderFixed = false;
    KPString m_units;
};
