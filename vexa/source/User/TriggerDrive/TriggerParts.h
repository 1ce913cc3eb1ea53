// The trigger, drive, pulse and encoder parts of the driver's boards and units, and the ways to them from a unit.
#pragma once

class VEXAAcqUnit;
class AcquisitionTriggerList;

/// True once the parts are installed in the board parts; a program that links the driver's objects refers to it to
/// have them.
extern const bool triggerPartsInstalled;

/// The unit's trigger list, when it has one of these parts.
AcquisitionTriggerList* TriggerListOf(VEXAAcqUnit& unit);
