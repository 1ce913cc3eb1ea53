// The tap geometry of the driver's acquisition units, made through the board parts, and the way to it from a unit
// for the attribute rules and exports that fit rectangles.
#pragma once

class VEXAAcqUnit;
class TapDemystify;
class TapGeometryHost;

/// Installs the tap geometry in the board parts; the module's start-up calls it before the first board is opened.
void InstallTapGeometryPart();

/// The unit's tap-geometry object, when it has one of this part's.
TapDemystify* TapDemystifyOf(VEXAAcqUnit& unit);
