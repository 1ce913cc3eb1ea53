// Reading the interrupt news that the kernel side collects for one device: the trigger-line families and the
// acquisition-error ranking of a unit's record.
#pragma once

#include "vexa/source/Kernel/Interface/KernelTypes.h"

#include <cstdint>

/// The accessors of one family of trigger lines. The line must be below the family's count; it is not checked.
struct TriggerLineFamily
{
    bool (*changed)(const UserModeInterruptInfo& info);
    bool (*state)(const UserModeInterruptInfo& info, uint32_t line);
    uint32_t (*edges)(const UserModeInterruptInfo& info, uint32_t line);
    bool (*storm)(const UserModeInterruptInfo& info, uint32_t line);
    /// Lines of the family.
    uint32_t lines;
};

namespace UMIInfo {

/// The family of a pin type that has lines (external trigger, QLNK, isolated input or output), else null.
const TriggerLineFamily* FamilyOf(TriggerPinType::Enum pinType);

/// The code of the first acquisition-error flag set in the unit's record, in priority order; 0 when none is set or
/// the unit has no record.
int32_t GetHighestPriorityAcquisitionError(const UserModeInterruptInfo& info, uint32_t unitNumber);

/// The unit's record; units 0 and 1 have one. Null for any other.
const UserModeInterruptInfo::AcqUnitData* UnitData(const UserModeInterruptInfo& info, uint32_t unitNumber);

} // namespace UMIInfo
