#include "vexa/source/User/Interrupt/InterruptInfo.h"

#include "vexa/VexaStatus.h"

#include <iterator>

namespace UMIInfo {

namespace {

bool Bit(uint32_t word, uint32_t line)
{
    return line < 32 && ((word >> line) & 1u) != 0;
}

/// The codes of the acquisition-error flags, in the kernel's priority order.
constexpr int32_t kAcquisitionErrors[UserModeInterruptInfo::kAcquisitionErrorConditions] = {
    kErrNoVideo,           kErrFifoOverflow,      kErrAcquisitionError2,
    kErrAcquisitionError3, kErrAcquisitionError4, kErrAcquisitionError5,
};

} // namespace

bool QLNKChanged(const UserModeInterruptInfo& info)
{
    return info.qlnkChanged != 0;
}
bool GetQLNKState(const UserModeInterruptInfo& info, uint32_t line)
{
    return Bit(info.qlnkState, line);
}
uint32_t GetQLNKEdges(const UserModeInterruptInfo& info, uint32_t line)
{
    return info.qlnkEdges[line];
}
bool DetectedQLNKTriggerStorm(const UserModeInterruptInfo& info, uint32_t line)
{
    return info.qlnkStorm[line] != 0;
}

bool ExtTrigChanged(const UserModeInterruptInfo& info)
{
    return info.extTrigChanged != 0;
}
bool GetExtTrigState(const UserModeInterruptInfo& info, uint32_t line)
{
    return Bit(info.extTrigState, line);
}
uint32_t GetExtTrigEdges(const UserModeInterruptInfo& info, uint32_t line)
{
    return info.extTrigEdges[line];
}
bool DetectedExtTriggerStorm(const UserModeInterruptInfo& info, uint32_t line)
{
    return info.extTrigStorm[line] != 0;
}

bool IsoInChanged(const UserModeInterruptInfo& info)
{
    return info.isoInChanged != 0;
}
bool GetIsoInState(const UserModeInterruptInfo& info, uint32_t line)
{
    return Bit(info.isoInState, line);
}
uint32_t GetIsoInEdges(const UserModeInterruptInfo& info, uint32_t line)
{
    return info.isoInEdges[line];
}
bool DetectedIsoInTriggerStorm(const UserModeInterruptInfo& info, uint32_t line)
{
    return info.isoInStorm[line] != 0;
}

bool IsoOutChanged(const UserModeInterruptInfo& info)
{
    return info.isoOutChanged != 0;
}
bool GetIsoOutState(const UserModeInterruptInfo& info, uint32_t line)
{
    return Bit(info.isoOutState, line);
}
uint32_t GetIsoOutEdges(const UserModeInterruptInfo& info, uint32_t line)
{
    return info.isoOutEdges[line];
}
bool DetectedIsoOutTriggerStorm(const UserModeInterruptInfo& info, uint32_t line)
{
    return info.isoOutStorm[line] != 0;
}

const TriggerLineFamily* FamilyOf(TriggerPinType::Enum pinType)
{
    static constexpr TriggerLineFamily kExternal{&ExtTrigChanged, &GetExtTrigState, &GetExtTrigEdges,
                                                 &DetectedExtTriggerStorm, UserModeInterruptInfo::kExtTrigLines};
    static constexpr TriggerLineFamily kQlnk{&QLNKChanged, &GetQLNKState, &GetQLNKEdges, &DetectedQLNKTriggerStorm,
                                             UserModeInterruptInfo::kQlnkLines};
    static constexpr TriggerLineFamily kIsoIn{&IsoInChanged, &GetIsoInState, &GetIsoInEdges, &DetectedIsoInTriggerStorm,
                                              UserModeInterruptInfo::kIsoInLines};
    static constexpr TriggerLineFamily kIsoOut{&IsoOutChanged, &GetIsoOutState, &GetIsoOutEdges,
                                               &DetectedIsoOutTriggerStorm, UserModeInterruptInfo::kIsoOutLines};
    switch (pinType) {
    case TriggerPinType::ExternalTrigger: return &kExternal;
    case TriggerPinType::Qlnk: return &kQlnk;
    case TriggerPinType::IsoInput: return &kIsoIn;
    case TriggerPinType::IsoOutput: return &kIsoOut;
    default: return nullptr;
    }
}

const UserModeInterruptInfo::AcqUnitData* UnitData(const UserModeInterruptInfo& info, uint32_t unitNumber)
{
    return unitNumber < std::size(info.acqUnit) ? &info.acqUnit[unitNumber] : nullptr;
}

int32_t GetHighestPriorityAcquisitionError(const UserModeInterruptInfo& info, uint32_t unitNumber)
{
    const UserModeInterruptInfo::AcqUnitData* unit = UnitData(info, unitNumber);
    if (unit == nullptr)
        return 0;
    for (int i = 0; i < UserModeInterruptInfo::kAcquisitionErrorConditions; ++i)
        if (unit->acquisitionError[i] != 0)
            return kAcquisitionErrors[i];
    return 0;
}

} // namespace UMIInfo
