/*
 * Turns exposure, frame rate, gain, brightness and software-trigger attributes into configuration
 * records for the camera head. An immediate write of exposure or frame rate stores the new value
 * first, checks the attributes that depend on it, sends one record whose change mask names the
 * filled fields, and restores the old value if a step fails. A deferred write stores without
 * programming the head, and Check reports a bad value later. Exposure, lighting and frame rate are
 * coupled: the exposure limits the fastest rate, which sets the frame period when running free.
 */
#include "vexa/source/User/Attributes/Policies/ZavennaCameraHead.h"

#include "vexa/source/User/Attributes/Policies/SimpleManagers.h"
#include "vexa/source/User/Attributes/Policies/ZavennaLightingLimits.h"

#include "platform/util/SaturatingCast.h"

#include <algorithm>
#include <cmath>

uint32_t ExposureSteps(double exposure, double increment)
{
    // Adding 0.5 before the cast rounds to the nearest step: 10.3 ms in steps of 0.25 ms is 41.2,
    // plus 0.5 is 41.7, so 41 steps.
    return util::SaturatingCast<uint32_t>(exposure / increment + 0.5);
}

double QuantiseExposure(double exposure, double increment, double minimum)
{
    // The minimum is an added offset, not a lower clamp: 41 steps of 0.25 ms with a minimum of
    // 0.05 ms make 10.3 ms, and 0 steps still make 0.05 ms.
    return ExposureSteps(exposure, increment) * increment + minimum;
}

namespace AttributeManagers {

namespace {

/// Word 11 of the record carries the frame period.
uint32_t FramePeriodTicks(double rate)
{
    // Rounding up keeps the head from running faster than asked: 30 frames per second need
    // 1,666,666.67 ticks and get 1,666,667. Very low rates stop at the 32-bit limit; 0.01 would
    // need 5,000,000,000 ticks.
    return util::SaturatingCast<uint32_t>(std::ceil(kZavennaFrameClockHz / rate));
}

double Quantise(const ZavennaAttributeOwner& camera, double exposure)
{
    return QuantiseExposure(exposure, camera.GetExposureIncrement(), camera.GetExposureMinimum());
}

void CheckExposure(AcqUnitAttributeOwner* unit, const ZavennaAttributeOwner& camera, double exposure, int32_t& status)
{
    // The limits apply to the exposure the head will make, not to the request. With a step of 0.02
    // ms and a fixed part of 0.01 ms the minimum is 0.03 ms: a request of 0.012 ms rounds to one
    // step and passes, while 0.005 ms rounds to none and fails.
    const double quantised = Quantise(camera, exposure);
    const double minimum = ReadAttribute<double>(unit, kAttrExposureMin, status);
    // The upper limit is the extended maximum, so an exposure above what ZavennaExposureMax
    // reports can still be accepted.
    if (minimum > quantised || camera.GetExtendedExposureMaximum() < quantised)
        vexa::SetError(status, kErrExposureRange);
}

} // namespace

// A null result comes with the error already set, so callers just return.
ZavennaAttributeOwner* CameraOf(AcqUnitAttributeOwner* unit, int32_t& status)
{
    ZavennaAttributeOwner* camera = unit->GetZavenna();
    if (camera == nullptr)
        vexa::SetError(status, kErrAttributeNotSupported);
    return camera;
}

double ZavennaExposure::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    const ZavennaAttributeOwner* camera = CameraOf(unit, status);
    return camera == nullptr ? 0.0 : Quantise(*camera, requested);
}

void ZavennaExposure::Write(AcqUnitAttributeOwner* unit, double value, bool immediate, int32_t& status)
{
    if (vexa::Failed(status) || value == requested)
        return;
    ZavennaAttributeOwner* camera = CameraOf(unit, status);
    if (camera == nullptr)
        return;
    // Has to be read before the new exposure is stored, because the comparison of lighting levels
    // below needs the current that applied under the old one.
    const double currentBefore = ReadAttribute<double>(unit, kAttrLightingUserSetCurrent, status);
    const double old = requested;
    // Stored before the checks because the frame-rate and lighting attributes read below work from
    // the exposure in force; the end of the method puts the old value back on failure.
    requested = value;
    if (!immediate)
        return;

    CheckExposure(unit, *camera, requested, status);
    ZavennaConfigurationData data;
    if (!vexa::Failed(status)) {
        data.changeMask = ZavennaChange::Exposure;
        // The head gets the step count alone, without the fixed part that Read adds.
        data.exposureWidth = ExposureSteps(requested, camera->GetExposureIncrement());
        switch (camera->GetFrameTimingMode()) {
        case FrameTimingMode::FreeRunning: {
            // Free running, the frame rate is the fastest that the new exposure allows.
            const double rate = ReadAttribute<double>(unit, kAttrFrameRate, status);
            data.changeMask |= ZavennaChange::FramePeriod;
            // The record's triggerDelay field holds the frame period when the FramePeriod bit is
            // set.
            data.triggerDelay = FramePeriodTicks(rate);
            break;
        }
        // A fixed rate is not adjusted to fit. At 30 frames per second an exposure of 50 ms leaves
        // less than 20 possible, so the validation fails and the exposure is rolled back.
        case FrameTimingMode::FixedFrameRate: ValidateAttribute<double>(unit, kAttrFrameRate, status); break;
        default: break;
        }
    }
    // The lighting current allowed depends on the exposure.
    if (!vexa::Failed(status))
        ValidateAttribute<double>(unit, kAttrLightingUserSetCurrent, status);
    if (!vexa::Failed(status)) {
        const double currentAfter = ReadAttribute<double>(unit, kAttrLightingUserSetCurrent, status);
        const uint32_t levelAfter = camera->CurrentToLightingLevel(currentAfter);
        // Compares levels in the head's units, so a change of current too small to alter the level
        // is not sent.
        if (camera->CurrentToLightingLevel(currentBefore) != levelAfter) {
            ValidateAttribute<double>(unit, kAttrLightingUserSetCurrent, status);
            if (!vexa::Failed(status)) {
                data.changeMask |= ZavennaChange::LightingLevel;
                data.lightingLevel = levelAfter;
            }
        }
    }
    // Exposure, period and lighting level travel in one record, after all checks have passed, so a
    // refused write sends nothing.
    if (!vexa::Failed(status))
        camera->ConfigureZavennaData(data, status);
    if (vexa::Failed(status))
        requested = old;
}

void ZavennaExposure::Check(AcqUnitAttributeOwner* unit, int32_t& status)
{
    if (const ZavennaAttributeOwner* camera = CameraOf(unit, status))
        CheckExposure(unit, *camera, requested, status);
}

double ZavennaExposureInc::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    const ZavennaAttributeOwner* camera = CameraOf(unit, status);
    return camera == nullptr ? 0.0 : camera->GetExposureIncrement();
}

double ZavennaExposureMin::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    const ZavennaAttributeOwner* camera = CameraOf(unit, status);
    // The smallest exposure is one step plus the fixed part; zero steps do not count as an
    // exposure.
    return camera == nullptr ? 0.0 : camera->GetExposureIncrement() + camera->GetExposureMinimum();
}

double ZavennaExposureMax::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    const ZavennaAttributeOwner* camera = CameraOf(unit, status);
    return camera == nullptr ? 0.0 : camera->GetExposureMaximum();
}

uint32_t ZavennaGainMax::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    const ZavennaAttributeOwner* camera = CameraOf(unit, status);
    return camera == nullptr ? 0 : camera->GetGainMaximum();
}

void ZavennaSendSoftwareTrigger::Write(AcqUnitAttributeOwner* unit, uint32_t value, bool immediate, int32_t& status)
{
    // Deferred writes and a value of 0 are ignored without an error, so loading stored settings
    // fires no trigger.
    if (!immediate || vexa::Failed(status) || value == 0)
        return;
    ZavennaAttributeOwner* camera = CameraOf(unit, status);
    if (camera == nullptr)
        return;
    // The flag comes from the last Check, so the unit has to be validated after its trigger list
    // changes and before a trigger is sent.
    if (!armed)
        return vexa::SetError(status, kErrNoSoftwareTrigger);
    camera->SendSoftwareTrigger(status);
}

// Records whether a software trigger is available and raises no error; a unit without a camera
// head is simply left disarmed.
void ZavennaSendSoftwareTrigger::Check(AcqUnitAttributeOwner* unit, int32_t&)
{
    const ZavennaAttributeOwner* camera = unit->GetZavenna();
    armed = camera != nullptr && camera->HasSoftwareTrigger();
}

void ZavennaFixedFrameRateMode::Write(AcqUnitAttributeOwner* unit, uint32_t value, bool immediate, int32_t& status)
{
    StoreAndProgram(mode, value, immediate, status, [&] {
        ZavennaAttributeOwner* camera = CameraOf(unit, status);
        // When triggered, the head is not sent a frame period from here.
        if (camera == nullptr || camera->GetFrameTimingMode() == FrameTimingMode::Triggered)
            return;
        if (mode != 0) {
            // A separate status, because an unreachable rate is corrected below and must not fail
            // the mode change.
            int32_t own = 0;
            ValidateAttribute<double>(unit, kAttrFrameRate, own);
            if (vexa::Failed(own)) {
                // The fixed rate is out of reach: run at the fastest rate instead; that write programs the period.
                const double fastest = ReadAttribute<double>(unit, kAttrMaxFrameRate, status);
                WriteAttribute<double>(unit, kAttrFrameRate, fastest, status);
                return;
            }
        }
        // Outside the fixed mode this reads as the fastest rate, so switching the mode off
        // programs the period for that.
        const double rate = ReadAttribute<double>(unit, kAttrFrameRate, status);
        ZavennaConfigurationData data;
        data.changeMask = ZavennaChange::FramePeriod;
        data.triggerDelay = FramePeriodTicks(rate);
        if (!vexa::Failed(status))
            camera->ConfigureZavennaData(data, status);
    });
}

namespace {

/// A frame takes this long beyond exposure and ramp-up, in milliseconds.
constexpr double kFrameOverheadMs = 0.00002;

// Either external output being on counts as strobed, whatever the lighting mode.
bool IsStrobed(AcqUnitAttributeOwner* unit, int32_t& status)
{
    if (ReadAttribute<uint32_t>(unit, kAttrLightingMode, status) == LightingMode::Strobed)
        return true;
    return ReadAttribute<uint32_t>(unit, kAttrLightingExternalOutput0, status) != 0 ||
           ReadAttribute<uint32_t>(unit, kAttrLightingExternalOutput1, status) != 0;
}

} // namespace

double ZavennaMaxFrameRate::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    const ZavennaAttributeOwner* camera = CameraOf(unit, status);
    if (camera == nullptr)
        return 0.0;
    const double exposure = ReadAttribute<double>(unit, kAttrExposure, status);
    const double rampUp = ReadAttribute<double>(unit, kAttrLightingRampUpDelay, status);
    const bool strobed = IsStrobed(unit, status);
    const std::optional<double> triggerDelay = camera->GetBufferTriggerDelayMs();
    // Tested after all the reads, so that a rate is not computed from the zeros of a failed one.
    if (vexa::Failed(status))
        return 0.0;
    // With no ramp-up, 10 ms of exposure and a step of 0.02 ms take 10.02002 ms, about 99.8 frames
    // per second. Strobed with a readout of 20 ms, the time becomes 30.02002 ms, about 33.3.
    double frameTime = rampUp + exposure + camera->GetExposureIncrement() + kFrameOverheadMs;
    if (strobed)
        frameTime += camera->GetScanModeReadoutTime();
    // The trigger delay is a floor for the frame time, not an addition: a delay of 40 ms lowers
    // those 33.3 frames per second to 25.
    if (triggerDelay)
        frameTime = std::max(frameTime, *triggerDelay);
    return std::min(kMillisecondsPerSecond / frameTime, camera->GetScanModeMaxFrameRate());
}

double ZavennaFrameRateInternal::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    const ZavennaAttributeOwner* camera = CameraOf(unit, status);
    if (camera == nullptr)
        return 0.0;
    // The stored rate counts in fixed mode alone; it is kept in the other modes and applies again
    // when the fixed mode returns.
    if (camera->GetFrameTimingMode() == FrameTimingMode::FixedFrameRate)
        return rate;
    return ReadAttribute<double>(unit, kAttrMaxFrameRate, status);
}

void ZavennaFrameRateInternal::Check(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    if (vexa::Failed(status))
        return;
    const double value = Read(unit, status);
    const double minimum = ReadAttribute<double>(unit, kAttrMinFrameRate, status);
    const double maximum = ReadAttribute<double>(unit, kAttrMaxFrameRate, status);
    // One error code covers both ends of the range, and a rate equal to either limit passes.
    if (minimum > value || maximum < value)
        vexa::SetError(status, kErrFrameRateTooHigh);
}

void ZavennaFrameRateInternal::Write(AcqUnitAttributeOwner* unit, double value, bool immediate, int32_t& status)
{
    if (vexa::Failed(status) || value == rate)
        return;
    const double old = rate;
    rate = value;
    ZavennaAttributeOwner* camera = CameraOf(unit, status);
    // Outside the fixed mode the rate is stored without a range check and nothing is sent; a
    // missing camera head sets the error and brings the old rate back.
    if (!immediate || camera == nullptr || camera->GetFrameTimingMode() != FrameTimingMode::FixedFrameRate) {
        if (vexa::Failed(status))
            rate = old;
        return;
    }
    Check(unit, status);
    if (!vexa::Failed(status)) {
        ZavennaConfigurationData data;
        data.changeMask = ZavennaChange::FramePeriod;
        data.triggerDelay = FramePeriodTicks(Read(unit, status));
        if (!vexa::Failed(status))
            camera->ConfigureZavennaData(data, status);
    }
    if (vexa::Failed(status))
        rate = old;
}

double ZavennaFrameRateUserOnly::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    return ReadAttribute<double>(unit, kAttrFrameRate, status);
}

void ZavennaFrameRateUserOnly::Write(AcqUnitAttributeOwner* unit, double value, bool, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    // Both attributes are looked up before either is written, so a missing one leaves the other
    // unchanged.
    auto& map = unit->GetAttributeMap();
    auto* mode = map.LookupTyped<uint32_t>(kAttrFixedFrameRateMode);
    auto* rate = map.LookupTyped<double>(kAttrFrameRate);
    if (mode == nullptr || rate == nullptr)
        return vexa::SetError(status, kErrAttributeNotSupported);
    // The mode has to come first, since the rate's own write programs the head in fixed mode
    // alone. This step may replace an unreachable stored rate with the fastest one; the next then
    // sets the rate asked for.
    mode->Set(1, status);
    rate->Set(value, status);
}

// Derived supplies the id of the maximum, the error code and Fill, which puts the level into the
// record. A level equal to the maximum passes, and there is no lower limit to test.
template <typename Derived>
void ZavennaLevel<Derived>::Check(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    const uint32_t maximum = ReadAttribute<uint32_t>(unit, Derived::kMaximumId, status);
    if (value > maximum)
        vexa::SetError(status, Derived::kTooHigh);
}

template <typename Derived>
void ZavennaLevel<Derived>::Write(AcqUnitAttributeOwner* unit, uint32_t next, bool immediate, int32_t& status)
{
    StoreAndProgram(value, next, immediate, status, [&] {
        Check(unit, status);
        // A failed check also gives a null camera, so the one test below stops both cases before
        // anything is sent.
        ZavennaAttributeOwner* camera = vexa::Failed(status) ? nullptr : CameraOf(unit, status);
        if (camera == nullptr)
            return;
        ZavennaConfigurationData data;
        Derived::Fill(data, value, *camera);
        camera->ConfigureZavennaData(data, status);
    });
}

// The template bodies are in this source file, so a further level type needs its own line here to
// link from elsewhere.
template struct ZavennaLevel<GainLevel>;
template struct ZavennaLevel<BrightnessLevel>;

} // namespace AttributeManagers
