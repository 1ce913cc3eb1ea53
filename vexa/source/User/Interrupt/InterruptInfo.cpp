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

/// The accessors of one family, from the record's fields of that family.
template <auto Changed, auto State, auto Edges, auto Storm, uint32_t Lines>
struct Family
{
    static bool changed(const UserModeInterruptInfo& info) { return info.*Changed != 0; }
    static bool state(const UserModeInterruptInfo& info, uint32_t line) { return Bit(info.*State, line); }
    static uint32_t edges(const UserModeInterruptInfo& info, uint32_t line) { return (info.*Edges)[line]; }
    static bool storm(const UserModeInterruptInfo& info, uint32_t line) { return (info.*Storm)[line] != 0; }
    static constexpr TriggerLineFamily kAccessors{&changed, &state, &edges, &storm, Lines};
};

using UMI = UserModeInterruptInfo;
using ExtTrig =
    Family<&UMI::extTrigChanged, &UMI::extTrigState, &UMI::extTrigEdges, &UMI::extTrigStorm, UMI::kExtTrigLines>;
using Qlnk = Family<&UMI::qlnkChanged, &UMI::qlnkState, &UMI::qlnkEdges, &UMI::qlnkStorm, UMI::kQlnkLines>;
using IsoIn = Family<&UMI::isoInChanged, &UMI::isoInState, &UMI::isoInEdges, &UMI::isoInStorm, UMI::kIsoInLines>;
using IsoOut = Family<&UMI::isoOutChanged, &UMI::isoOutState, &UMI::isoOutEdges, &UMI::isoOutStorm, UMI::kIsoOutLines>;

} // namespace

const TriggerLineFamily* FamilyOf(TriggerPinType::Enum pinType)
{
    switch (pinType) {
    case TriggerPinType::ExternalTrigger: return &ExtTrig::kAccessors;
    case TriggerPinType::Qlnk: return &Qlnk::kAccessors;
    case TriggerPinType::IsoInput: return &IsoIn::kAccessors;
    case TriggerPinType::IsoOutput: return &IsoOut::kAccessors;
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
