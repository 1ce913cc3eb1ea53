// The default acquisition-unit attribute table: the prototypes from which every unit's attribute map is built.
#pragma once

#include "vexa/source/User/Attributes/AttributeMap.h"

/// 449 rows in a fixed order, 206 with a prototype; the others give a unit no attribute of their id, so a lookup of
/// one reaches the catch-all of its type. Built on first use, in the attribute pool. A unit builds its map with
/// `map.Build(static_cast<AcqUnitAttributeOwner*>(unit), DefaultAcqUnitAttributeTable(),
/// board.GetDefaultAttributeEntry(), status)`.
DefaultAttributeTable DefaultAcqUnitAttributeTable();
/// Destroys the prototypes, whose texts hold heap memory, when the module is unloaded and no unit is left.
void ReleaseDefaultAcqUnitAttributeTable();
