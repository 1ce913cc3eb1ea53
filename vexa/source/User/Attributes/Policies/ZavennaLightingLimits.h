// The lighting limits in force on a camera unit: loading a light head's record, checking it when the unit validates,
// and the largest lighting current that the limits and the hardware allow at the present settings.
#pragma once

#include "vexa/source/User/Attributes/AcqUnitAttributeOwner.h"
#include "vexa/source/User/Attributes/Policies/ZavennaAttributeOwner.h"

#include "vexa/shared/LightingFile.h"

#include <cstdint>

/// Why the last maximum current has its value.
namespace LightingLimitReason {
enum Enum : uint32_t
{
    None = 0,
    Hardware = 1,
    DutyCycle = 2,
    BeyondCurve = 3,
    LightingFile = 4,
};
} // namespace LightingLimitReason

class ZavennaLightingLimits
{
public:
    /// Cleared limits, with the continuous hardware minimum (attribute 0x3FF6057C) as the whole curve.
    static QVVEXAShared::LightFileData BuildDefault(AcqUnitAttributeOwner& unit);

    /// Refused with 0xBFF60021 while the unit runs or is paused, and the unit is left as it is. A record that does
    /// not decode or check gives 0xBFF60164. Accepted limits drop a unit above initialized back to initialized, so
    /// that they are validated before the next acquisition.
    void Load(const QVVEXAShared::LightFileData& record, AcqUnitAttributeOwner& unit, int32_t& status);
    /// Puts limits in force without a check: the default limits, when the unit is preinitialized.
    void Install(const QVVEXAShared::LightFileData& record) { m_limits = record; }
    /// The unit's validation of the limits in force.
    void Check(AcqUnitAttributeOwner& unit, int32_t& status) const;
    /// Also sets the reason. 0.0 when the status holds an error.
    double GetLightingMaxCurrent(AcqUnitAttributeOwner& unit, int32_t& status);

    const QVVEXAShared::LightFileData& Current() const { return m_limits; }
    uint32_t Reason() const { return m_reason; }

private:
    QVVEXAShared::LightFileData m_limits;
    uint32_t m_reason = LightingLimitReason::None;
};
