// The managers of the lighting controller: mode, output and desired current, the maximum current, ramp-up delay,
// the two external outputs, the light head with its user limits, the hardware limits and why the current is cut.
#pragma once

#include "vexa/source/User/Attributes/Policies/ZavennaCameraHead.h"

namespace AttributeManagers {

struct ZavennaLightingMode : CameraWrite<uint32_t, ZavennaLightingMode>
{
    uint32_t value = 0;

    uint32_t Read(AcqUnitAttributeOwner*, int32_t&) const { return value; }
    void Write(AcqUnitAttributeOwner* unit, uint32_t next, bool apply, int32_t& status);
    void Check(AcqUnitAttributeOwner* unit, int32_t& status) const;
};

/// External output 0 (TTL) takes off, rising or falling; output 1 (24 V) off or rising.
struct ZavennaLightingExternal : CameraWrite<uint32_t, ZavennaLightingExternal>
{
    uint32_t output = 0;
    uint32_t value = 0;

    uint32_t Read(AcqUnitAttributeOwner*, int32_t&) const { return value; }
    void Write(AcqUnitAttributeOwner* unit, uint32_t next, bool apply, int32_t& status);
    void Check(AcqUnitAttributeOwner* unit, int32_t& status) const;
};

/// The current the user asks for; -1 is automatic: the desired current within what is allowed now.
struct ZavennaLightingUserSetCurrent : CameraWrite<double, ZavennaLightingUserSetCurrent>
{
    static constexpr double kAutomatic = -1.0;
    double value = 0.0;

    double Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
    void Write(AcqUnitAttributeOwner* unit, double next, bool apply, int32_t& status);
    void Check(AcqUnitAttributeOwner* unit, int32_t& status) const;
};

struct ZavennaLightingDesiredCurrent : CameraWrite<double, ZavennaLightingDesiredCurrent>
{
    double value = 50.0;

    double Read(AcqUnitAttributeOwner*, int32_t&) const { return value; }
    void Write(AcqUnitAttributeOwner* unit, double next, bool apply, int32_t& status);
    void Check(AcqUnitAttributeOwner*, int32_t&) {}
};

struct ZavennaLightingMaxCurrent : ReadOnly<double>
{
    double Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
};

/// Milliseconds, on the exposure grid; the EEPROM gives the shortest delay that strobed light needs.
struct ZavennaLightingRampupDelay
{
    double value = 0.0;
    double minimum = 0.0;

    void Bind(AcqUnitAttributeOwner* unit);
    double Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
    /// Stored whatever the status.
    void WriteNow(AcqUnitAttributeOwner*, const double& next, int32_t&) { value = next; }
    void WriteLater(AcqUnitAttributeOwner*, const double& next, int32_t&) { value = next; }
    void Check(AcqUnitAttributeOwner* unit, int32_t& status) const;
};

struct ZavennaLightingHead : CameraWrite<KPString, ZavennaLightingHead>
{
    KPString Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
    void Write(AcqUnitAttributeOwner* unit, const KPString& name, bool apply, int32_t& status);
    void Check(AcqUnitAttributeOwner*, int32_t&) {}
};

/// A field of the limits in force; writable only while no lighting file's head is selected.
struct ZavennaUserLightingLimit : CameraWrite<double, ZavennaUserLightingLimit>
{
    uint32_t index = 0;

    double Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
    void Write(AcqUnitAttributeOwner* unit, double next, bool apply, int32_t& status);
    void Check(AcqUnitAttributeOwner*, int32_t&) {}
};

/// 0 the largest continuous current, 1 the largest strobed one (the drive level's full scale), 2 the smallest
/// current driven, 3 the duty cycle in percent where the strobed maximum starts to fall.
struct ZavennaHWLightingLimit : ReadOnly<double>
{
    uint32_t index = 0;
    double value = 0.0;

    void Bind(AcqUnitAttributeOwner* unit);
    double Read(AcqUnitAttributeOwner*, int32_t&) const { return value; }
};

struct ZavennaLightingCurrentCoercion : ReadOnly<uint32_t>
{
    uint32_t Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
};

} // namespace AttributeManagers
