// The trigger, drive, pulse and encoder parts of the driver's boards and units, and the ways to them from a unit.
#pragma once

class VEXAAcqUnit;
class AcquisitionTriggerList;

/// Installs the parts in the board parts; the module's start-up calls it before the first board is opened.
void InstallTriggerParts();

/// The unit's trigger list, when it has one of these parts.
AcquisitionTriggerList* TriggerListOf(VEXAAcqUnit& unit);
