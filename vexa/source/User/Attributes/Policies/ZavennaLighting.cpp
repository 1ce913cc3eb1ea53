/*
 * Manages the lighting attributes of the camera head: mode, external outputs, currents, ramp-up
 * delay and the limits behind them. A write that has to apply at once stores the new value first,
 * checks it together with the attributes that depend on it, and sends a record whose change mask
 * names the fields it filled; on failure the old value comes back. The user-set current hands its
 * value to the desired current, which is clamped between the smallest driven current and the
 * maximum before it becomes a drive level. The maximum comes from the lighting limits, which are
 * loaded from a file, written one by one or left at their defaults. Values kept in the EEPROM are
 * fetched when the attribute is bound to its unit.
 */
#include "vexa/source/User/Attributes/Policies/ZavennaLighting.h"

#include "vexa/source/User/Attributes/Policies/SimpleManagers.h"
#include "vexa/source/User/Attributes/Policies/ZavennaLightingLimits.h"

#include "vexa/shared/LightingIniFile.h"

#include <algorithm>

namespace AttributeManagers {

namespace {

/// The external outputs' field in the configuration record.
struct OutputConfiguration
{
    uint32_t maskBit;
    // A pointer to member, so that one Write serves both outputs and the table entry picks the
    // field.
    uint32_t ZavennaConfigurationData::*field;
    uint32_t largest;
};

// Indexed by the output's number. The last column is the largest value accepted, so output 0 takes
// 0 to 2 and output 1 takes 0 or 1.
constexpr OutputConfiguration kOutputs[] = {
    {ZavennaChange::ExternalOutput0, &ZavennaConfigurationData::strobe5VMode, 2},
    {ZavennaChange::ExternalOutput1, &ZavennaConfigurationData::strobe24VMode, 1},
};
constexpr uint32_t kLargestLightingMode = LightingMode::Strobed;

/// A ramp-up of 156 µs where the EEPROM is blank.
constexpr uint32_t kRampUpEEPROMOffset = 50;
constexpr uint16_t kBlankEEPROMWord = 0xFFFF;
// On the standard head this is 5 steps of 31.2 µs.
constexpr double kBlankRampUpMicroseconds = 156.0;

struct HardwareLimitWord
{
    uint32_t offset;
    double blankValue; // what a blank word stands for; negative where the raw word stays
};
// A blank third word becomes 50; the other three have no substitute and keep the raw 65535.
constexpr HardwareLimitWord kHardwareLimitWords[] = {{4, -1.0}, {6, -1.0}, {14, 50.0}, {8, -1.0}};

/// The current allowed now: the desired one within the smallest driven and the maximum.
double Clamped(AcqUnitAttributeOwner* unit, double desired, int32_t& status)
{
    const double smallest = ReadAttribute<double>(unit, kAttrLightingHardwareLimit2, status);
    const double largest = ReadAttribute<double>(unit, kAttrLightingMaxCurrent, status);
    // With limits of 50 and 400, a desired 600 gives 400 and a desired 20 gives 50.
    return std::max(smallest, std::min(desired, largest));
}

double OnExposureGrid(const ZavennaAttributeOwner& camera, double milliseconds)
{
    const double increment = camera.GetExposureIncrement();
    return ExposureSteps(milliseconds, increment) * increment;
}

} // namespace

void ZavennaLightingMode::Check(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    // Off is accepted without asking the hardware, so a unit with no lighting controller can still
    // be validated and switched off.
    if (vexa::Failed(status) || value == LightingMode::Off)
        return;
    const ZavennaAttributeOwner* camera = CameraOf(unit, status);
    if (camera == nullptr)
        return;
    const bool fitted = camera->HasLightingController(status);
    if (value > kLargestLightingMode || !fitted)
        vexa::SetError(status, kErrBadLightingMode);
}

void ZavennaLightingMode::Write(AcqUnitAttributeOwner* unit, uint32_t next, bool apply, int32_t& status)
{
    // The new mode is already stored when this body runs, so the checks and reads below, which
    // look the mode up again, see the new one. If any of them fails, StoreAndProgram restores the
    // old mode.
    StoreAndProgram(value, next, apply, status, [&] {
        Check(unit, status);
        ZavennaAttributeOwner* camera = CameraOf(unit, status);
        // CameraOf sets an error when it returns null, so this one test also covers the pointer.
        if (vexa::Failed(status))
            return;
        ZavennaConfigurationData data;
        data.changeMask = ZavennaChange::LightingMode;
        data.lightingMode = value;
        // The current depends on the mode: in automatic it reads 0 while the light is off and the
        // clamped desired current otherwise. The level therefore travels in the same record as the
        // mode.
        const double current = ReadAttribute<double>(unit, kAttrLightingUserSetCurrent, status);
        ValidateAttribute<double>(unit, kAttrLightingUserSetCurrent, status);
        if (!vexa::Failed(status)) {
            data.changeMask |= ZavennaChange::LightingLevel;
            data.lightingLevel = camera->CurrentToLightingLevel(current);
        }
        // The delay's lower bound rises when the mode becomes strobed. A delay of 0 that was fine
        // before can thus make the switch to strobed fail, and then nothing is sent.
        ValidateAttribute<double>(unit, kAttrLightingRampUpDelay, status);
        if (!vexa::Failed(status))
            camera->ConfigureZavennaData(data, status);
    });
}

void ZavennaLightingExternal::Check(AcqUnitAttributeOwner*, int32_t& status) const
{
    if (vexa::Failed(status))
        return;
    // Unsigned: a value with the top bit set is out of range, not below it.
    if (output >= std::size(kOutputs) || value > kOutputs[output].largest)
        vexa::SetError(status, kErrBadExternalLightingOutput);
}

void ZavennaLightingExternal::Write(AcqUnitAttributeOwner* unit, uint32_t next, bool apply, int32_t& status)
{
    StoreAndProgram(value, next, apply, status, [&] {
        Check(unit, status);
        // A failed check must end the write here, because the table below is indexed with the
        // output number that the check has just tested.
        ZavennaAttributeOwner* camera = vexa::Failed(status) ? nullptr : CameraOf(unit, status);
        if (camera == nullptr)
            return;
        ZavennaConfigurationData data;
        data.changeMask = kOutputs[output].maskBit;
        data.*kOutputs[output].field = value;
        camera->ConfigureZavennaData(data, status);
    });
}

double ZavennaLightingUserSetCurrent::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    // A current set by the user is returned as stored, not clamped; Check is what holds it against
    // the limits.
    if (value != kAutomatic)
        return value;
    if (ReadAttribute<uint32_t>(unit, kAttrLightingMode, status) == LightingMode::Off)
        return 0.0;
    return Clamped(unit, ReadAttribute<double>(unit, kAttrLightingDesiredCurrent, status), status);
}

void ZavennaLightingUserSetCurrent::Check(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    // Automatic needs no check, as Read clamps it, and with the light off any stored value passes.
    // A value skipped here is looked at again when the mode is written, since that write validates
    // this attribute.
    if (vexa::Failed(status) || value == kAutomatic)
        return;
    if (ReadAttribute<uint32_t>(unit, kAttrLightingMode, status) == LightingMode::Off)
        return;
    const double largest = ReadAttribute<double>(unit, kAttrLightingMaxCurrent, status);
    const double smallest = ReadAttribute<double>(unit, kAttrLightingHardwareLimit2, status);
    if (value > largest || value < smallest)
        vexa::SetError(status, kErrLightingCurrentRange);
}

// Sends nothing to the head itself: the value is passed to the desired current, whose own write
// programs the level. A write that need not apply yet is stored unchecked.
void ZavennaLightingUserSetCurrent::Write(AcqUnitAttributeOwner* unit, double next, bool apply, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    const double old = value;
    // Stored before the desired current is set, because a desired-current write that applies at
    // once validates this attribute and must find the new value.
    value = next;
    // Automatic can be stored by a deferred write but not by one that applies at once.
    if (apply && next == kAutomatic)
        vexa::SetError(status, kErrAttributeNotWritable);
    if (apply && next != kAutomatic)
        Check(unit, status);
    if (next != kAutomatic && !vexa::Failed(status)) {
        if (auto* desired = unit->GetAttributeMap().LookupTyped<double>(kAttrLightingDesiredCurrent))
            desired->Set(next, status);
    }
    // Covers the refusal, the failed check and a failure in the desired current alike, so every
    // path with an error ends with the old value.
    if (vexa::Failed(status))
        value = old;
}

void ZavennaLightingDesiredCurrent::Write(AcqUnitAttributeOwner* unit, double next, bool apply, int32_t& status)
{
    StoreAndProgram(value, next, apply, status, [&] {
        // A desired current out of range is not an error. The stored value stays as written and
        // the clamped one is sent, so a later change of the limits is measured against the
        // original wish.
        const double current = Clamped(unit, value, status);
        // A user-set current that no longer fits the limits makes this write fail, and the old
        // desired current returns.
        ValidateAttribute<double>(unit, kAttrLightingUserSetCurrent, status);
        ZavennaAttributeOwner* camera = vexa::Failed(status) ? nullptr : CameraOf(unit, status);
        if (camera == nullptr)
            return;
        ZavennaConfigurationData data;
        data.changeMask = ZavennaChange::LightingLevel;
        data.lightingLevel = camera->CurrentToLightingLevel(current);
        camera->ConfigureZavennaData(data, status);
    });
}

double ZavennaLightingMaxCurrent::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    ZavennaAttributeOwner* camera = CameraOf(unit, status);
    return camera == nullptr ? 0.0 : camera->GetLightingLimits().GetLightingMaxCurrent(*unit, status);
}

void ZavennaLightingRampupDelay::Bind(AcqUnitAttributeOwner* unit)
{
    // Asks the unit directly and not through CameraOf, since there is no status to report to.
    // Without a camera the value and minimum keep their initial state.
    const ZavennaAttributeOwner* camera = unit == nullptr ? nullptr : unit->GetZavenna();
    if (camera == nullptr)
        return;
    const uint16_t word = camera->ReadEEPROMWord(kRampUpEEPROMOffset);
    const double microseconds = word == kBlankEEPROMWord ? kBlankRampUpMicroseconds : word;
    // The EEPROM's delay serves both as the starting value and as the lower bound that Check
    // applies in strobed mode.
    value = minimum = OnExposureGrid(*camera, microseconds / kMicrosecondsPerMillisecond);
}

// The stored value stays as written and is put on the exposure grid at each read, so a read may
// differ slightly from the last write.
double ZavennaLightingRampupDelay::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    const ZavennaAttributeOwner* camera = CameraOf(unit, status);
    return camera == nullptr ? 0.0 : OnExposureGrid(*camera, value);
}

void ZavennaLightingRampupDelay::Check(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    if (vexa::Failed(status))
        return;
    const uint32_t mode = ReadAttribute<uint32_t>(unit, kAttrLightingMode, status);
    // Outside strobed mode just negative delays are refused.
    const double bound = mode == LightingMode::Strobed ? minimum : 0.0;
    if (value < bound)
        vexa::SetError(status, kErrLightingRampUpDelayRange);
}

KPString ZavennaLightingHead::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    ZavennaAttributeOwner* camera = CameraOf(unit, status);
    // The name is empty while the default limits or the user's own are in force.
    return KPString(camera == nullptr ? "" : camera->GetLightingLimits().Current().GetFullKeyName().c_str());
}

// The load takes place whether or not the write has to apply at once, as the flag is ignored.
void ZavennaLightingHead::Write(AcqUnitAttributeOwner* unit, const KPString& name, bool, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    ZavennaAttributeOwner* camera = CameraOf(unit, status);
    if (camera == nullptr)
        return;
    const char* text = name.c_str() == nullptr ? "" : name.c_str();
    // "Other" is a head without a lighting file: the default limits.
    const bool other = QVVEXAShared::CompareNoCase(text, "Other") == 0;
    // Case does not matter, so "other" and "OTHER" also become the empty name, which
    // LoadLightingFile takes as a request for the defaults.
    camera->LoadLightingFile(other ? KPString("") : name, status);
}

namespace {

// The record is packed, so its fields are read and written by value, never through a pointer or reference.
bool ReadUserLimit(const QVVEXAShared::LightFileData& limits, uint32_t index, double& value)
{
    // Indexes 2 and 3 reach the first point of the lighting curve and no later one.
    switch (index) {
    case 0: value = limits.maxCurrentContinuous; return true;
    case 1: value = limits.maxDutyCycleStrobed; return true;
    case 2: value = limits.LightingCurvePoints[0].strobeTime; return true;
    case 3: value = limits.LightingCurvePoints[0].current; return true;
    default: return false;
    }
}

bool WriteUserLimit(QVVEXAShared::LightFileData& limits, uint32_t index, double value)
{
    switch (index) {
    case 0: limits.maxCurrentContinuous = value; return true;
    case 1: limits.maxDutyCycleStrobed = value; return true;
    case 2: limits.LightingCurvePoints[0].strobeTime = value; return true;
    case 3: limits.LightingCurvePoints[0].current = value; return true;
    default: return false;
    }
}

} // namespace

double ZavennaUserLightingLimit::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    ZavennaAttributeOwner* camera = CameraOf(unit, status);
    if (camera == nullptr)
        return 0.0;
    QVVEXAShared::LightFileData limits = camera->GetLightingLimits().Current();
    double value = 0.0;
    if (!ReadUserLimit(limits, index, value))
        vexa::SetError(status, kErrAttributeNotSupported);
    return value;
}

void ZavennaUserLightingLimit::Write(AcqUnitAttributeOwner* unit, double next, bool, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    ZavennaAttributeOwner* camera = CameraOf(unit, status);
    if (camera == nullptr)
        return;
    ZavennaLightingLimits& inForce = camera->GetLightingLimits();
    QVVEXAShared::LightFileData copy = inForce.Current();
    // Limits from a lighting file are the file's.
    if (!copy.GetFullKeyName().empty())
        return;
    // Works on a copy, so an index that is not supported leaves the limits in force untouched.
    if (!WriteUserLimit(copy, index, next))
        return vexa::SetError(status, kErrAttributeNotSupported);
    inForce.Load(copy, *unit, status);
}

void ZavennaHWLightingLimit::Bind(AcqUnitAttributeOwner* unit)
{
    const ZavennaAttributeOwner* camera = unit == nullptr ? nullptr : unit->GetZavenna();
    if (camera == nullptr || index >= std::size(kHardwareLimitWords))
        return;
    const HardwareLimitWord& word = kHardwareLimitWords[index];
    const uint16_t raw = camera->ReadEEPROMWord(word.offset);
    // The substitute is used when the word is blank and the table gives one that is not negative;
    // any other word is taken as the limit unscaled.
    value = raw == kBlankEEPROMWord && word.blankValue >= 0.0 ? word.blankValue : raw;
}

uint32_t ZavennaLightingCurrentCoercion::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    if (ReadAttribute<uint32_t>(unit, kAttrLightingMode, status) == LightingMode::Off)
        return 0;
    const double desired = ReadAttribute<double>(unit, kAttrLightingDesiredCurrent, status);
    const double output = ReadAttribute<double>(unit, kAttrLightingUserSetCurrent, status);
    ZavennaAttributeOwner* camera = CameraOf(unit, status);
    // A reason is given just when the current was cut: a desired 600 held at 400 reports one,
    // while a desired 20 raised to 50 reports 0.
    if (camera == nullptr || desired <= output)
        return 0;
    return camera->GetLightingLimits().Reason();
}

} // namespace AttributeManagers
