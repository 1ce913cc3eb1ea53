/*
 * Answers the camera managers' questions about the sensor from constant tables, the board EEPROM
 * and attributes read back through the owning unit, and turns attribute values into the words that
 * the kernel call takes. The sensor constants, readout times and rate ceilings are 0 or empty for
 * a head other than the standard one. The gain offset is read once at construction and the
 * lighting limits stay in force until replaced; the rest is worked out at each call, so it follows
 * the attributes as they stand. Getters without a status parameter read attributes with a local
 * one, so a failed read there does not reach their caller.
 */
#include "vexa/source/User/Attributes/Policies/ZavennaCameraUnit.h"

#include "platform/board/BoardSupport.h"
#include "vexa/source/Kernel/KernelCall.h"
#include "vexa/source/User/Attributes/Policies/SimpleManagers.h"
#include "vexa/source/User/CameraFile/CameraFilePath.h"

#include "vexa/shared/LightingIniFile.h"

#include "vexa/VexaAttributes.h"

#include "platform/util/SaturatingCast.h"

#include <boost/endian/conversion.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The standard camera head: a 640 x 480 sensor whose line time is the exposure step.
constexpr double kExposureIncrementMs = 0.0312;
constexpr double kExposureMinimumMs = 0.00508;
constexpr double kExposureLimitMs = 2000.0;
constexpr double kExtendedExposureLimitMs = 60000.0;
constexpr uint32_t kGainCodes = 1023;
constexpr uint32_t kGainCodesBelowZero = 512;
constexpr int32_t kSensorWidth = 640;
constexpr int32_t kSensorHeight = 480;
constexpr int32_t kSyncWidth = 648;
constexpr int32_t kSyncHeight = 494;

/// Drive levels per full-scale current, and the highest level.
constexpr double kLevelsPerFullScale = 95.41818181818182;
constexpr uint32_t kHighestLevel = 95;

/// Indexed by binning mode x 3 + scan mode.
constexpr uint32_t kScanModesPerBinning = 3;
// Binning 0 fills entries 0 to 2, and binning 1 has its first scan mode in entry 3. Both tables
// must keep the same order and length, since this one's size is also the index for "no entry" that
// the other table is tested with.
constexpr uint32_t kNumberOfLines[] = {525, 262, 131, 262};
constexpr double kMaxRates[] = {60.0, 109.0, 175.0, 114.0};

constexpr uint32_t kGainOffsetEEPROMOffset = 10;
/// The lighting capability word's bit for a fitted lighting controller.
constexpr uint32_t kLightingControllerFitted = 0x1;

constexpr char kLightingFileExtension[] = "vlf";

// A value outside the range of uint32_t ends at its nearest limit, where a plain cast would be
// undefined. Callers that want rounding add 0.5 first.
uint32_t ToUnsigned(double value)
{
    return util::SaturatingCast<uint32_t>(value);
}

// Appends as much of the part as still leaves one character of the capacity for a terminator. The
// inner minimum keeps the subtraction from wrapping: for a path already full the count is 0 and
// nothing is added.
void AppendCut(std::string& path, const std::string& part)
{
    path.append(part, 0, kCameraFilePathCapacity - 1 - std::min(path.size(), kCameraFilePathCapacity - 1));
}

} // namespace

ZavennaCameraUnit::ZavennaCameraUnit(AcqUnitAttributeOwner& unit, VEXADeviceHandle device, uint32_t cameraHeadType)
    : m_unit(unit), m_device(device), m_cameraHeadType(cameraHeadType)
{
    // The deriving unit is still under construction here, so nothing may be asked of m_unit yet.
    // The EEPROM read needs neither the unit nor the device handle.
    m_gainOffset = ZavennaCameraUnit::ReadEEPROMWord(kGainOffsetEEPROMOffset);
}

double ZavennaCameraUnit::GetExposureIncrement() const
{
    return IsStandardHead() ? kExposureIncrementMs : 0.0;
}

double ZavennaCameraUnit::GetExposureMinimum() const
{
    return IsStandardHead() ? kExposureMinimumMs : 0.0;
}

// The limit goes through the exposure quantiser, so the maximum reported is a value on the head's
// own grid and not the round 2000 ms.
double ZavennaCameraUnit::GetExposureMaximum() const
{
    return IsStandardHead() ? QuantiseExposure(kExposureLimitMs, kExposureIncrementMs, kExposureMinimumMs) : 0.0;
}

double ZavennaCameraUnit::GetExtendedExposureMaximum() const
{
    return IsStandardHead() ? QuantiseExposure(kExtendedExposureLimitMs, kExposureIncrementMs, kExposureMinimumMs)
                            : 0.0;
}

// For the standard head 1023 - 512 = 511. This bounds the gain attribute itself, before the
// calibration offset is added for the hardware.
uint32_t ZavennaCameraUnit::GetGainMaximum() const
{
    return IsStandardHead() ? kGainCodes - kGainCodesBelowZero : 0;
}

Rect ZavennaCameraUnit::GetMaxImageRect() const
{
    return IsStandardHead() ? Rect(0, 0, kSensorWidth, kSensorHeight) : Rect();
}

Rect ZavennaCameraUnit::GetSyncRect() const
{
    return IsStandardHead() ? Rect(0, 0, kSyncWidth, kSyncHeight) : Rect();
}

uint32_t ZavennaCameraUnit::GetFrameTimingMode() const
{
    // A trigger on each buffer outranks the fixed-rate attribute, which is then not read at all.
    if (m_unit.HasTriggerAction(TriggerAction::Buffer))
        return FrameTimingMode::Triggered;
    int32_t own = 0;
    const uint32_t fixed = AttributeManagers::ReadAttribute<uint32_t>(&m_unit, kAttrFixedFrameRateMode, own);
    return fixed != 0 ? FrameTimingMode::FixedFrameRate : FrameTimingMode::FreeRunning;
}

uint32_t ZavennaCameraUnit::ScanModeIndex() const
{
    int32_t own = 0;
    const uint32_t scan = AttributeManagers::ReadAttribute<uint32_t>(&m_unit, kAttrScanMode, own);
    const uint32_t binning = AttributeManagers::ReadAttribute<uint32_t>(&m_unit, kAttrBinningMode, own);
    // Modes out of range (a file may hold them) select no table entry, also where the sum would wrap.
    if (scan >= kScanModesPerBinning || binning > 1)
        return std::size(kNumberOfLines);
    // Binning 1 with scan mode 0 gives 3, the last entry. Binning 1 with scan mode 1 gives 4,
    // which passes the test above but lies past the tables, so callers must compare the index with
    // the table size before they use it.
    return binning * kScanModesPerBinning + scan;
}

double ZavennaCameraUnit::GetScanModeReadoutTime() const
{
    const uint32_t index = ScanModeIndex();
    if (!IsStandardHead() || index >= std::size(kNumberOfLines))
        return 0.0;
    // The exposure step is also the line time, so the first mode takes 525 x 0.0312 = 16.38 ms.
    return kNumberOfLines[index] * kExposureIncrementMs;
}

double ZavennaCameraUnit::GetScanModeMaxFrameRate() const
{
    const uint32_t index = ScanModeIndex();
    return IsStandardHead() && index < std::size(kMaxRates) ? kMaxRates[index] : 0.0;
}

uint32_t ZavennaCameraUnit::CurrentToLightingLevel(double current) const
{
    int32_t own = 0;
    const double fullScale = AttributeManagers::ReadAttribute<double>(&m_unit, kAttrLightingHardwareLimit1, own);
    // Rounds to the nearest level: half of full scale gives 47.7 + 0.5 = 48.2, so level 48. Full
    // scale gives 95.9, so 95, and larger currents stop there.
    return std::min(ToUnsigned(current / fullScale * kLevelsPerFullScale + 0.5), kHighestLevel);
}

void ZavennaCameraUnit::ConfigureZavennaData(const ZavennaConfigurationData& data, int32_t& status)
{
    Kernel::ConfigureZavennaData(m_device, data, status);
}

void ZavennaCameraUnit::SendSoftwareTrigger(int32_t& status)
{
    Kernel::ZavennaSendSoftwareTrigger(m_device, m_unit.GetUnitNumber(), status);
}

bool ZavennaCameraUnit::HasLightingController(int32_t& status) const
{
    const uint32_t capabilities =
        AttributeManagers::ReadBoardAttribute<uint32_t>(&m_unit, kAttrLightingCapabilities, status);
    return (capabilities & kLightingControllerFitted) != 0;
}

uint16_t ZavennaCameraUnit::ReadEEPROMWord(uint32_t offset) const
{
    // A failed read leaves the word 0.
    uint8_t bytes[2] = {};
    sysEEPROMRead(bytes, sizeof(bytes), offset);
    // The EEPROM holds the high byte first: the bytes 0x01 0x2C give 300.
    return boost::endian::load_big_u16(bytes);
}

void ZavennaCameraUnit::LoadLightingFile(const KPString& headName, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    const char* name = headName.c_str() == nullptr ? "" : headName.c_str();
    // Without a name the defaults are loaded, but just when the limits in force carry a head's
    // name. Limits that have none stay as they are, so values the user wrote one by one survive a
    // repeated empty name.
    if (name[0] == '\0') {
        if (!m_lighting.Current().GetFullKeyName().empty())
            m_lighting.Load(ZavennaLightingLimits::BuildDefault(m_unit), m_unit, status);
        return;
    }

    std::string path;
    AppendCut(path, InterfaceFileDirectory(status));
    AppendCut(path, "/");
    const KPString interfaceName = AttributeManagers::ReadBoardAttribute<KPString>(&m_unit, kAttrInterfaceName, status);
    AppendCut(path, interfaceName.c_str() == nullptr ? "" : interfaceName.c_str());
    AppendCut(path, ".");
    AppendCut(path, kLightingFileExtension);
    // The lookups above share one status, tested here before the path is used, so a path put
    // together after a failed lookup is not opened.
    if (vexa::Failed(status))
        return;

    // Trouble in opening the file stays in this local status. If no record comes out, whatever the
    // reason, the caller gets the head-not-found error.
    int32_t own = 0;
    QVVEXAShared::IniFile file(path.c_str(), own);
    std::vector<QVVEXAShared::LightFileData> records;
    QVVEXAShared::ReadLightHeadFile(file, records, name);
    if (records.empty())
        return vexa::SetError(status, kErrLightHeadNotFound);
    m_lighting.Load(records.front(), m_unit, status);
}

void ZavennaCameraUnit::InstallDefaultLightingLimits()
{
    m_lighting.Install(ZavennaLightingLimits::BuildDefault(m_unit));
}

void ZavennaCameraUnit::ValidateLightingLimits(int32_t& status) const
{
    m_lighting.Check(m_unit, status);
}

ZavennaConfigurationData ZavennaCameraUnit::GetConfigurationData(int32_t& status) const
{
    using AttributeManagers::ReadAttribute;
    const double increment = GetExposureIncrement();
    ZavennaConfigurationData data;
    data.changeMask = ZavennaChange::All;
    data.scanMode = ReadAttribute<uint32_t>(&m_unit, kAttrPartialScan, status);
    data.gain = ReadAttribute<uint32_t>(&m_unit, kAttrGain, status) + m_gainOffset;
    data.brightness = ReadAttribute<uint32_t>(&m_unit, kAttrBrightness, status);
    data.binning = ReadAttribute<uint32_t>(&m_unit, kAttrBinning, status);
    const double exposure = ReadAttribute<double>(&m_unit, kAttrExposure, status);
    // Counts the steps above the minimum, rounded to the nearest: 5.0 ms gives (5.0 - 0.00508) /
    // 0.0312 + 0.5 = 160.6, so 160.
    data.exposureWidth = ToUnsigned((exposure - GetExposureMinimum()) / increment + 0.5);
    data.lightingMode = ReadAttribute<uint32_t>(&m_unit, kAttrLightingMode, status);
    data.lightingLevel = CurrentToLightingLevel(ReadAttribute<double>(&m_unit, kAttrLightingUserSetCurrent, status));
    // No minimum is subtracted here, unlike the exposure: 0.156 ms is 5 steps.
    data.lightingRampUpWidth =
        ToUnsigned(ReadAttribute<double>(&m_unit, kAttrLightingRampUpDelay, status) / increment + 0.5);
    data.strobe5VMode = ReadAttribute<uint32_t>(&m_unit, kAttrLightingExternalOutput0, status);
    data.strobe24VMode = ReadAttribute<uint32_t>(&m_unit, kAttrLightingExternalOutput1, status);
    const double frameRate = ReadAttribute<double>(&m_unit, kAttrFrameRate, status);
    // Rounded up, so the period is never shorter than the rate asks for. With an error held the
    // rate may mean nothing, so it is not used as a divisor.
    data.triggerDelay = vexa::Failed(status) ? 0 : ToUnsigned(std::ceil(kZavennaFrameClockHz / frameRate));
    return data;
}
