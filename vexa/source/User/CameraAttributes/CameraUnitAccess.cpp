#include "vexa/source/User/CameraAttributes/CameraUnitAccess.h"

#include "vexa/source/User/Board/VEXAAcqUnit.h"
#include "vexa/source/User/CameraAttributes/CameraAttributeList.h"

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
