#include "vexa/source/User/CameraAttributes/CameraUnitAccess.h"

#include "vexa/source/User/Board/VEXAAcqUnit.h"
#include "vexa/source/User/Board/VEXABoard.h"
#include "vexa/source/User/CameraAttributes/CameraAttributeList.h"
#include "vexa/source/User/CameraFile/AcqUnitBinding.h"
#include "vexa/source/User/CameraFile/InterfaceInfo.h"

void ApplyInterfaceInfo(const InterfaceInfo& info, AcqUnitAttributeOwner* unit, int32_t& status)
{
    if (auto* target = dynamic_cast<InterfaceInfoUnit*>(unit))
        return info.ApplyToAcqUnit(*target, status);
    VEXAAcqUnit* acqUnit = AsAcqUnit(unit);
    if (acqUnit == nullptr)
        return vexa::SetError(status, kErrNotSupported);
    AcqUnitBinding target(*acqUnit);
    info.ApplyToAcqUnit(target, status);
}

VEXAAcqUnit* AsAcqUnit(AcqUnitAttributeOwner* unit)
{
    return dynamic_cast<VEXAAcqUnit*>(unit);
}

CameraAttributeList* UnitCameraAttributes(AcqUnitAttributeOwner* unit)
{
    VEXAAcqUnit* acqUnit = AsAcqUnit(unit);
    return acqUnit != nullptr ? dynamic_cast<CameraAttributeList*>(acqUnit->GetCameraAttributeList()) : nullptr;
}

AttributeMap* UnitAttributes(AcqUnitAttributeOwner* unit)
{
    return unit != nullptr ? &unit->GetAttributeMap() : nullptr;
}

AttributeMap* BoardAttributes(AcqUnitAttributeOwner* unit)
{
    return unit != nullptr ? &unit->GetBoardAttributeMap() : nullptr;
}

void ReadInterfaceInfo(InterfaceInfo& info, VEXAAcqUnit& unit, int32_t& status)
{
    AcqUnitBinding target(unit);
    try {
        info.ReadAllFromAcqUnit(target, status);
    } catch (const std::bad_alloc&) {
        vexa::SetError(status, kErrOutOfMemory);
    }
}
