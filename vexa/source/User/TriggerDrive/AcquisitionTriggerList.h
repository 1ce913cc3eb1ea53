// The acquisition triggers of one unit, cloned from the prototype of the unit's board family, and the
// pattern-generator gate that follows them on a unit whose capture follows its pattern generator.
#pragma once

#include "vexa/source/User/Buffer/SyncLock.h"
#include "vexa/source/User/TriggerDrive/AcquisitionTrigger.h"

#include <cstdint>
#include <vector>

struct AcquisitionData;

/// The pattern-generator gate codes of trigger lines.
namespace PGLineList {
/// No gate.
inline constexpr uint32_t kNoGate = 0x8C00;
/// The unit's encoder as the gate of a line-scan unit.
inline constexpr uint32_t kEncoderGate = 0x8C01;
/// The gate of a line: external lines 0 to 8, QLNK lines 0 to 6, isolated inputs 0 to 2. Any other pin type or a
/// line past its table gives 0xBFF600A9 (an error already held stays) and 0.
uint32_t ConvertTrigTypeAndNumToPGGateEnum(TriggerPinType::Enum type, uint32_t number, int32_t& status);
} // namespace PGLineList

/// The gate polarity attribute's codes.
namespace PGGatePolarity {
inline constexpr uint32_t kActiveHigh = 0;
inline constexpr uint32_t kActiveLow = 1;
} // namespace PGGatePolarity

class AcquisitionTriggerList
{
public:
    /// Owns the prototype from here on. A null prototype gives 0xBFF60003 (an error already held stays).
    AcquisitionTriggerList(TriggerUnitHost* unit, AcquisitionTrigger* prototype, int32_t& status);
    ~AcquisitionTriggerList();
    AcquisitionTriggerList(const AcquisitionTriggerList&) = delete;
    AcquisitionTriggerList& operator=(const AcquisitionTriggerList&) = delete;

    /// Adds a trigger for the action, replacing every trigger that has the same action or the same line. The new
    /// trigger is neither validated nor configured.
    void SetTrigger(uint32_t type, uint32_t number, uint32_t action, uint32_t polarity, uint32_t delayUnits,
                    double delay, int32_t& status);
    /// Removes the first trigger on the line; an emptied list returns the pattern-generator gate to no gate.
    void RemoveTrigger(uint32_t type, uint32_t number);
    void Clear();

    /// The first trigger of the action; false, outputs untouched, when there is none.
    bool GetTrigger(uint32_t action, uint32_t* type, uint32_t* number, uint32_t* polarity, double* delay,
                    uint32_t* delayUnits) const;
    /// Like GetTrigger, the polarity as the trigger's kernel record carries it.
    bool FindByAction(uint32_t action, uint32_t* type, uint32_t* number, uint32_t* polarity) const;
    bool HasAction(uint32_t action) const;
    uint32_t Count() const;
    /// The pin type of the trigger at `index`, in list order; 0 past the end.
    uint32_t GetTypeAt(uint32_t index) const;
    /// Calls `visit` with every trigger, in list order, under the list's lock.
    template <typename Visit>
    void ForEachTrigger(Visit visit) const
    {
        SyncLock guard(m_lock);
        for (const AcquisitionTrigger* trigger : m_triggers)
            visit(*trigger);
    }

    /// One record per trigger, in list order, at 36 bytes each into the trigger block of `data`, which the unit has
    /// sized to the list.
    void GetAcquisitionData(AcquisitionData& data, int32_t& status) const;

    /// Validates forward; after a failure the triggers before the failing one are unvalidated, nearest first.
    void ValidateAll(int32_t& status);
    /// Every trigger, last first, whatever the status holds.
    void UnvalidateAll(int32_t& status);
    /// Configures forward; after a failure the triggers before the failing one are unconfigured, nearest first.
    void ConfigureBoardAll(VEXADeviceHandle device, int32_t& status);
    void UnconfigureBoardAll(VEXADeviceHandle device, int32_t& status);

private:
    /// Whether the unit's pattern-generator gate follows its triggers; `own` collects the reads' errors.
    bool GateFollowsTriggers(int32_t& own, int32_t& status) const;
    void ResetGate();

    TriggerUnitHost* m_acqUnit;
    AcquisitionTrigger* m_prototype;
    std::vector<AcquisitionTrigger*> m_triggers;
    PlatformLock m_lock;
};
