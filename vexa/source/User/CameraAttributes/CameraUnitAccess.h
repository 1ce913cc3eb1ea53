// What the camera model reaches of its acquisition unit beyond its own fields: the unit's and the board's
// attributes, the unit's camera attribute list, and the unit itself for its serial link.
#pragma once

#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/Attributes/AttributeMap.h"

#include "vexa/VexaStatus.h"

#include <cstdint>

class AcqUnitAttributeOwner;
class CameraAttributeList;
class InterfaceInfo;
class VEXAAcqUnit;

/// The acquisition unit behind the owner; null for one that is not an acquisition unit.
VEXAAcqUnit* AsAcqUnit(AcqUnitAttributeOwner* unit);
/// The camera attribute list the unit holds for its camera file; null when it holds none.
CameraAttributeList* UnitCameraAttributes(AcqUnitAttributeOwner* unit);
AttributeMap* UnitAttributes(AcqUnitAttributeOwner* unit);
/// Writes an interface description into the unit; 0xBFF60001 for a unit that takes none.
void ApplyInterfaceInfo(const InterfaceInfo& info, AcqUnitAttributeOwner* unit, int32_t& status);
/// Replaces the description's triggers and tap table by the unit's, and sets a setting for every attribute of the
/// unit and its board to its current value.
void ReadInterfaceInfo(InterfaceInfo& info, VEXAAcqUnit& unit, int32_t& status);
AttributeMap* BoardAttributes(AcqUnitAttributeOwner* unit);

/// The map's attribute of that id, or the catch-all entry of the type when it has none, whose operations refuse. A
/// map without either gives 0xBFF60056.
template <typename T>
void SetCameraTarget(AttributeMap* map, uint32_t id, const T& value, int32_t& status)
{
    TypedAttribute<T>* attribute = map != nullptr ? map->LookupTyped<T>(id) : nullptr;
    if (attribute == nullptr)
        return vexa::SetError(status, kErrAttributeNotSupported);
    attribute->Set(value, status);
}

template <typename T>
T GetCameraTarget(AttributeMap* map, uint32_t id, int32_t& status)
{
    TypedAttribute<T>* attribute = map != nullptr ? map->LookupTyped<T>(id) : nullptr;
    if (attribute == nullptr) {
        vexa::SetError(status, kErrAttributeNotSupported);
        return T{};
    }
    return attribute->Get(status);
}
