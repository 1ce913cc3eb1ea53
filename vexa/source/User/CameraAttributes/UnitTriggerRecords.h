// A unit's acquisition triggers as interface descriptions hold them. Kept apart from the camera model, whose lock
// holder shares its name with the triggers' own.
#pragma once

#include "vexa/source/User/CameraFile/InterfaceInfoUnit.h"

#include <vector>

class VEXAAcqUnit;

/// A description holds one trigger per action: the first of each action in the unit's list, by action.
std::vector<InterfaceTriggerRecord> AcquisitionTriggersOf(VEXAAcqUnit& unit);
