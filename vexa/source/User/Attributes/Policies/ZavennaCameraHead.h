// The managers of the camera head's exposure, gain and brightness, and of their read-only bounds. A write stores the
// value; when the hardware must follow at once it is also checked and sent to the head, and refused it returns.
#pragma once

#include "vexa/source/User/Attributes/AcqUnitAttribute.h"
#include "vexa/source/User/Attributes/Policies/SimpleManagers.h"
#include "vexa/source/User/Attributes/Policies/ZavennaAttributeOwner.h"

#include "vexa/VexaAttributes.h"

namespace AttributeManagers {

/// The camera face of `unit`, or null with 0xBFF60056 for a unit without a camera head.
ZavennaAttributeOwner* CameraOf(AcqUnitAttributeOwner* unit, int32_t& status);

/// Two writes, one routine: `immediate` when the hardware has to follow now.
template <typename T, typename Derived>
struct CameraWrite
{
    void WriteNow(AcqUnitAttributeOwner* unit, const T& value, int32_t& status)
    {
        static_cast<Derived*>(this)->Write(unit, value, true, status);
    }
    void WriteLater(AcqUnitAttributeOwner* unit, const T& value, int32_t& status)
    {
        static_cast<Derived*>(this)->Write(unit, value, false, status);
    }
};

/// The transaction of most camera writes: nothing with an error held or for the value already stored; otherwise the
/// value is stored and, when the hardware must follow now, `program` sends it; a failure puts the old value back.
template <typename T, typename Program>
void StoreAndProgram(T& stored, const T& next, bool immediate, int32_t& status, Program program)
{
    if (vexa::Failed(status) || next == stored)
        return;
    const T old = stored;
    stored = next;
    if (!immediate)
        return;
    program();
    if (vexa::Failed(status))
        stored = old;
}

struct ZavennaExposure : CameraWrite<double, ZavennaExposure>
{
    double requested = 5.0;

    /// The quantised value, not the one written.
    double Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
    void Write(AcqUnitAttributeOwner* unit, double value, bool immediate, int32_t& status);
    void Check(AcqUnitAttributeOwner* unit, int32_t& status);
};

struct ZavennaExposureInc : ReadOnly<double>
{
    double Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
};

/// One step: the shortest exposure the head makes.
struct ZavennaExposureMin : ReadOnly<double>
{
    double Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
};

struct ZavennaExposureMax : ReadOnly<double>
{
    double Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
};

struct ZavennaGainMax : ReadOnly<uint32_t>
{
    uint32_t Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
};

/// Gain and brightness: a word checked against the maximum attribute and sent in one field of the record.
template <typename Derived>
struct ZavennaLevel : CameraWrite<uint32_t, ZavennaLevel<Derived>>
{
    uint32_t value = 0;

    uint32_t Read(AcqUnitAttributeOwner*, int32_t&) const { return value; }
    void Write(AcqUnitAttributeOwner* unit, uint32_t next, bool immediate, int32_t& status);
    void Check(AcqUnitAttributeOwner* unit, int32_t& status) const;
};

struct GainLevel
{
    static constexpr uint32_t kMaximumId = kAttrGainMax;
    static constexpr int32_t kTooHigh = kErrGainTooHigh;
    static void Fill(ZavennaConfigurationData& data, uint32_t value, const ZavennaAttributeOwner& camera)
    {
        data.changeMask = ZavennaChange::Gain;
        data.gain = value + camera.GetGainOffset();
    }
};

struct BrightnessLevel
{
    static constexpr uint32_t kMaximumId = kAttrBrightnessMax;
    static constexpr int32_t kTooHigh = kErrBrightnessTooHigh;
    static void Fill(ZavennaConfigurationData& data, uint32_t value, const ZavennaAttributeOwner&)
    {
        data.changeMask = ZavennaChange::Brightness;
        data.brightness = value;
    }
};

/// Write-only: a non-zero write sends one software trigger where the trigger list held one at the last validation.
struct ZavennaSendSoftwareTrigger : CameraWrite<uint32_t, ZavennaSendSoftwareTrigger>
{
    bool armed = false;

    uint32_t Read(AcqUnitAttributeOwner*, int32_t&) const { return 0; }
    void Write(AcqUnitAttributeOwner* unit, uint32_t value, bool immediate, int32_t& status);
    /// Looks at the trigger list again; reports nothing.
    void Check(AcqUnitAttributeOwner* unit, int32_t& status);
};

/// Free running (0) or at the fixed frame rate of attribute 0x3FF60575 (1).
struct ZavennaFixedFrameRateMode : CameraWrite<uint32_t, ZavennaFixedFrameRateMode>
{
    uint32_t mode = 0;

    uint32_t Read(AcqUnitAttributeOwner*, int32_t&) const { return mode; }
    void Write(AcqUnitAttributeOwner* unit, uint32_t value, bool immediate, int32_t& status);
    void Check(AcqUnitAttributeOwner*, int32_t&) {}
};

/// The fastest frame rate that exposure, ramp-up, strobed readout and a buffer trigger's delay allow.
struct ZavennaMaxFrameRate : ReadOnly<double>
{
    double Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
};

/// The rate programmed: the stored fixed rate in fixed frame-rate mode, the maximum rate otherwise.
struct ZavennaFrameRateInternal : CameraWrite<double, ZavennaFrameRateInternal>
{
    double rate = 60.0;

    double Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
    void Write(AcqUnitAttributeOwner* unit, double value, bool immediate, int32_t& status);
    void Check(AcqUnitAttributeOwner* unit, int32_t& status) const;
};

/// A rate the user sets switches the unit to fixed frame-rate mode.
struct ZavennaFrameRateUserOnly : CameraWrite<double, ZavennaFrameRateUserOnly>
{
    double Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
    void Write(AcqUnitAttributeOwner* unit, double value, bool immediate, int32_t& status);
    void Check(AcqUnitAttributeOwner*, int32_t&) {}
};

using ZavennaGain = ZavennaLevel<GainLevel>;
using ZavennaBrightness = ZavennaLevel<BrightnessLevel>;

extern template struct ZavennaLevel<GainLevel>;
extern template struct ZavennaLevel<BrightnessLevel>;

} // namespace AttributeManagers
