// The default board attribute table: the prototypes from which every board's attribute map is built.
#pragma once

#include "vexa/source/User/Attributes/AttributeMap.h"

/// 61 rows in a fixed order, 40 with a prototype; the others give a board no attribute of their id. Built on first
/// use, in the attribute pool.
DefaultAttributeTable DefaultBoardAttributeTable();
/// Destroys the prototypes when the module is unloaded and no board is left.
void ReleaseDefaultBoardAttributeTable();

/// The filtered key list of this board family: the board table's ids, then those of `unitTable`, the default
/// acquisition-unit table.
void GetFilteredKeysZavenna(DefaultAttributeTable unitTable, std::set<uint32_t>& keys, int32_t& status);
