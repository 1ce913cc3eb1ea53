// The tap geometry of the driver's acquisition units, made through the board parts, and the way to it from a unit
// for the attribute rules and exports that fit rectangles.
#pragma once

class VEXAAcqUnit;
class TapDemystify;
class TapGeometryHost;

/// True once the tap geometry is installed in the board parts; a program that links the driver's objects refers to
/// it to have it.
extern const bool tapGeometryPartInstalled;

/// The unit's tap-geometry object, when it has one of this part's.
TapDemystify* TapDemystifyOf(VEXAAcqUnit& unit);
