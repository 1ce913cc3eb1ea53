/*
 * Adapts the third-generation acquisition steps to a board with one acquisition unit, its own
 * sensor, analog front end and lighting. Create claims the device, and the constructor brings up
 * the base device and then compares the sensor with the code stored in EEPROM. ConfigureBoard
 * decides how the trigger-delay counter is used, as a free-running frame timer or as the delay of
 * a trigger, and Run and ConfigureZavennaData act on that choice. Run arms lighting and counters
 * after the base class has started, and InitiateStop disarms them. Route tokens, the lighting mode
 * and the running flag carry over between these calls, and UnconfigureBoard gives the routes back.
 */
#include "vexa/source/Kernel/Devices/VEXADeviceZavenna.h"

#include "vexa/source/Kernel/Chips/Registers.h"
#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/Kernel/Units/AcqTrans/AcqTransUnitZavennaBased.h"
#include "vexa/source/Kernel/Units/Interrupt/InterruptUnitZavennaBased.h"

#include "vexa/VexaStatus.h"

#include "vexa/shared/TimeoutTimer.h"

#include "platform/board/BoardSupport.h"
#include "platform/ksl/Thread.h"

namespace {

using namespace Registers::ThirdGenFPGA;
using Special = ThirdGenSpecialOuts::Enum;

/// The board maker's PCI vendor identifier.
constexpr uint16_t kPciVendorId = 0x5156;
constexpr uint32_t kSensorCodeOffset = 0x30;
constexpr uint32_t kSerialNumberOffset = 0x20000;
constexpr uint32_t kSensorCodeMask = 0xF;
constexpr uint32_t kSensorEnable = 0x1000;
constexpr uint32_t kSettleMs = 10;
constexpr uint32_t kIsoLines = 2;

// Indexed by a trigger's action and names the special output that a software trigger drives.
// Action 0 has none, so no route is reserved for it.
constexpr uint32_t softwareTriggerDests[] = {Special::None, Special::StartAcq, Special::BufferAndBufList,
                                             Special::TriggerDelayCounterGate, Special::StopAcq};
// Indexed by scan mode. These values and the binning value lie within kReadoutModeMask, so a new
// mode fully replaces the old one.
constexpr uint32_t scanModeBits[] = {0x00000, 0x10000, 0x30000};
constexpr uint32_t kReadoutModeMask = 0x70000;
constexpr uint32_t kReadoutBinning = 0x20000;

constexpr uint32_t kModeFreeRunning = 9;
constexpr uint32_t kModeRetriggered = 6;
constexpr uint32_t kDelayUnitBit = 0x100;
constexpr uint32_t kDelayUnitScaled = 4;
constexpr uint32_t kActionStartDelayed = 3;
constexpr uint32_t kTriggerModeDelayedStart = 0x4;
/// Timing signal 11 of unit 0: the strobe.
constexpr uint32_t kStrobeSignal = 11;

constexpr uint32_t kExposureWidthsChanged = 0x10000;

constexpr uint32_t kLightingArmRequest = 0x1;
constexpr uint32_t kLightingDisarmRequest = 0x2;
// Armed and disarmed are separate status bits, so both requests can wait for a bit to become set.
constexpr uint32_t kLightingArmed = 0x1;
constexpr uint32_t kLightingDisarmed = 0x8;
constexpr uint32_t kLightingLevelMask = 0x00FF0000;
constexpr uint32_t kLightingModeBit = 0x100;
constexpr uint32_t kLightingModeClear = 2;
/// Milliseconds the lighting has to arm or disarm.
constexpr uint64_t kLightingWaitMs = 200;

constexpr uint32_t kAFEReady = 0x01000000;
constexpr uint32_t kAFETakesNoWords = 0x80000000;
/// Milliseconds the front end has to take a word.
constexpr uint64_t kAFEWaitMs = 10;
constexpr uint32_t kGainWord = 0xC000;
constexpr uint32_t kBrightnessWord = 0x2E0C0;

constexpr uint32_t kStrobeOff = 0;
constexpr uint32_t kStrobeInverted = 2;

// A change mask with the All bit passes whichever group is asked about.
bool Has(uint32_t mask, uint32_t bits)
{
    return (mask & (ZavennaChange::All | bits)) != 0;
}

} // namespace

// `claimed` tells a device that is not this board from one that is but could not be created: both
// can return null. An error met during construction comes back in the status along with the
// object, which the caller then owns.
VEXADevice* VEXADeviceZavenna::Create(iDevice* device, bool& claimed, int32_t& status)
{
    claimed = false;
    if (device->getAttribute(kDevAttrPciFunction) != 0 || device->getAttribute(kDevAttrPciDeviceId) != kPciDeviceId)
        return nullptr;
    // Set before the allocation, so that the device counts as claimed even if the object cannot be
    // created.
    claimed = true;
    return new (std::nothrow) VEXADeviceZavenna(device, status);
}

VEXADeviceZavenna::VEXADeviceZavenna(iDevice* device, int32_t& status) : VEXADeviceThirdGen(device)
{
    if (vexa::Failed(status))
        return;
    // Called from this constructor's body because virtual calls made during it then reach this
    // class's overrides. From a base class constructor they would not.
    Initialize(false, status);

    uint32_t length = 0;
    // The first call asks for the length alone and the second fills the buffer. The resize then
    // trims the string to the length that the second call reported.
    sysGetProductName(nullptr, &length);
    m_boardName.assign(length, '\0');
    sysGetProductName(m_boardName.data(), &length);
    m_boardName.resize(length);

    // If the EEPROM read leaves these bytes as they are, the code is 0xFFFF. The register value
    // compared below is masked to four bits and reaches 15 at most, so that case ends as a
    // mismatch.
    uint8_t code[2] = {0xFF, 0xFF};
    sysEEPROMRead(code, sizeof code, kSensorCodeOffset);
    // The first byte is the high one: 0x00, 0x05 gives code 5.
    m_sensorCode = static_cast<uint16_t>(code[0] << 8 | code[1]);

    // Without its FPGA (a start-up that ended early) the board has no sensor to check.
    ChipReaderWriter* access = FpgaAccess();
    if (access == nullptr)
        return;
    if ((ReadHelper(*access, Sentech::SensorConfig) & kSensorCodeMask) == m_sensorCode) {
        int32_t own = 0;
        access->Write32(Sentech::SensorConfig, kSensorEnable, own);
        tThreadUtility::sleep(kSettleMs);
    } else {
        // A wrong sensor does not fail the construction. The error is kept and shown through
        // GetConfigurationInfo, and the sensor is left without its enable write.
        m_deferredStatus = kErrSensorMismatch;
    }
}

VEXADeviceZavenna::~VEXADeviceZavenna() = default;

DeviceTraits VEXADeviceZavenna::InitializeInterface(iBus&, int32_t& status)
{
    return CreateTraits(status);
}

DeviceTraits VEXADeviceZavenna::CreateTraits(int32_t&)
{
    DeviceTraits traits;
    traits.productNumber = sysGetProductNumber();
    traits.numIsoInputs = kIsoLines;
    traits.numIsoOutputs = kIsoLines;
    traits.word40 = 0xFFFFFFFF;
    traits.word44 = 0xFFFFFFFF;
    traits.numAcqUnits = 1;
    return traits;
}

// The four bytes are stored with the highest first: 00 01 E2 40 gives 123456. The buffer starts
// zeroed, so a read that delivers nothing yields 0.
uint32_t VEXADeviceZavenna::ReadSerialNumber(int32_t&)
{
    uint8_t bytes[4] = {};
    sysBootROMRead(GetKSLDevice(), bytes, sizeof bytes, kSerialNumberOffset);
    // Widening comes before the shift, because a byte is promoted to a signed int and one of 0x80
    // or more would run into the sign bit at 24 places.
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

uint32_t VEXADeviceZavenna::GetMinDriverVersion(int32_t& status)
{
    if (vexa::Failed(status))
        return 0;
    ThirdGenFPGAChip* fpga = Fpga();
    return fpga != nullptr ? fpga->GetMinDriverVersion(status) : 0;
}

// Creates the BAR, the FPGA and the trigger map in that order, since the map works through the
// FPGA's register access. On an error the chip under construction is freed by its unique_ptr,
// while those already added stay with the device.
void VEXADeviceZavenna::CreateChips(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    iBus& bus = *GetBus();
    auto bar = std::make_unique<BAR>(bus, ChipCode::BAR, GetThirdGenFPGAWindowSize(), status);
    if (vexa::Failed(status))
        return;
    AddChip(std::move(bar));
    auto fpga = std::make_unique<ThirdGenFPGAChip>(*this, bus, GetThirdGenFPGAWindowOffset(),
                                                   GetThirdGenFPGAWindowSize(), nullptr, status);
    if (vexa::Failed(status))
        return;
    // Fetched before the move, after which `fpga` is null. The chip object itself stays where it
    // is and only its ownership passes on, so the reference remains usable for the map.
    ChipReaderWriter& fpgaAccess = fpga->Access();
    AddChip(std::move(fpga));
    auto map = std::make_unique<ThirdGenTriggerMapChip>(GetTraits(), bus, fpgaAccess, status);
    if (!vexa::Failed(status))
        AddChip(std::move(map));
}

// Stops at the first unit that fails; units added before it stay with the device.
void VEXADeviceZavenna::CreateUnits(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    auto serial = std::make_unique<NoSerialUnit>(0, status);
    if (vexa::Failed(status))
        return;
    AddAcqUnitUnit(std::move(serial));
    // The interrupt unit's resolvers reach the transfer unit, so it comes last.
    auto transfer = std::make_unique<AcqTransUnitZavennaBased>(this, status);
    if (vexa::Failed(status))
        return;
    AddAcqUnitUnit(std::move(transfer));
    auto interrupts = std::make_unique<InterruptUnitZavennaBased>(this, status);
    if (!vexa::Failed(status))
        AddGlobalUnit(std::move(interrupts));
}

void VEXADeviceZavenna::GetConfigurationInfo(ConfigurationInfo& info, int32_t& status)
{
    VEXADeviceThirdGen::GetConfigurationInfo(info, status);
    if (vexa::Failed(status))
        return;
    info.pciDeviceId = kPciDeviceId;
    info.pciVendorId = kPciVendorId;
    // The base call has put -1 and 0 into these last two fields, so it must run before they are
    // set.
    info.sensorCode = m_sensorCode;
    info.deferredStatus = m_deferredStatus;
}

// Clears first and sets second, so a bit named in both ends up set. Callers that only add bits
// pass 0 for `clear`. Errors are dropped, and without an FPGA nothing happens.
void VEXADeviceZavenna::Modify(uint32_t offset, uint32_t clear, uint32_t set)
{
    ChipReaderWriter* access = FpgaAccess();
    if (access == nullptr)
        return;
    int32_t own = 0;
    access->Write32(offset, (ReadHelper(*access, offset) & ~clear) | set, own);
}

// The base class configures first, then the triggers, then the board's own settings. The trigger
// step has to precede ConfigureZavennaData, which consults m_triggerDelayCounterFree. On an error
// this class's UnconfigureBoard also returns any routes reserved so far.
void VEXADeviceZavenna::ConfigureBoard(uint32_t unit, ImageSpec& spec, AcquisitionData& acquisition,
                                       ConfigurationData& configuration, int32_t& status)
{
    VEXADeviceThirdGen::ConfigureBoard(unit, spec, acquisition, configuration, status);
    if (!vexa::Failed(status)) {
        ConfigureAcquisitionData(unit, acquisition, status);
        ConfigureZavennaData(configuration.zavenna, status);
    }
    if (vexa::Failed(status))
        UnconfigureBoard(unit, status);
}

// Sets the trigger-delay counter to run freely unless a delayed-start trigger from software or an
// isolated input needs it. It also reserves the route that SendSoftwareTrigger pulses later.
void VEXADeviceZavenna::ConfigureAcquisitionData(uint32_t unit, const AcquisitionData& acquisition, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    ChipReaderWriter* access = FpgaAccess();
    ThirdGenTriggerMapChip* map = TriggerMap();
    if (access == nullptr || map == nullptr)
        return vexa::SetError(status, kErrChipNotPresent);
    // Both members start afresh, so that nothing from the previous configuration's triggers
    // carries over.
    m_triggerDelayCounterFree = true;
    m_softwareTriggerDest = Special::None;
    uint32_t mode = kModeFreeRunning, unitBit = 0, delay = 0;
    int32_t sizeStatus = 0;
    const uint32_t count = acquisition.triggers.getCount(&sizeStatus);
    const TriggerConfiguration* triggers = count != 0 ? acquisition.triggers.getPointer(&sizeStatus) : nullptr;
    for (uint32_t i = 0; triggers != nullptr && i < count; ++i) {
        const TriggerConfiguration& trigger = triggers[i];
        // With several software triggers, the last one whose action is in the table decides the
        // destination.
        if (trigger.type == TriggerPinType::Software && trigger.action < std::size(softwareTriggerDests))
            m_softwareTriggerDest = softwareTriggerDests[trigger.action];
        if (trigger.action == kActionStartDelayed &&
            (trigger.type == TriggerPinType::Software || trigger.type == TriggerPinType::IsoInput)) {
            // The register takes one less than the requested delay: 100 is written as 99. A delay
            // of 0 is caught, because subtracting 1 would wrap to 0xFFFFFFFF, and so 0 and 1 both
            // give 0.
            delay = trigger.delay != 0 ? trigger.delay - 1 : 0;
            if (trigger.delayUnit == kDelayUnitScaled)
                unitBit = kDelayUnitBit;
            m_triggerDelayCounterFree = false;
            mode = kModeRetriggered;
        }
    }
    int32_t own = 0;
    // Without a delayed start this writes 9. A delayed start with the scaled unit writes 0x100 | 6
    // = 0x106.
    access->Write32(TriggerDelayCounterControl, unitBit | mode, own);
    own = 0;
    access->Write32(TriggerDelayCounterWidth, 1, own);
    own = 0;
    access->Write32(TriggerDelayCounterDelay, delay, own);
    if (m_softwareTriggerDest != Special::None)
        m_softwareTriggerToken = map->ReserveDest(unit, TriggerPinType::SpecialOut, m_softwareTriggerDest,
                                                  ThirdGenTriggerSourceType::Timing, 0, false, status);
}

void VEXADeviceZavenna::SetThirdGenTriggerMode(uint32_t unit, const AcquisitionData& acquisition, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    VEXADeviceThirdGen::SetThirdGenTriggerMode(unit, acquisition, status);
    ChipReaderWriter* access = FpgaAccess();
    if (access == nullptr)
        return;
    // Delayed starts go through the trigger-delay counter, whose gate is a route of its own.
    const uint32_t mode = access->Read32(TriggerMode, status);
    // Takes the delayed-start bit out of what the base class wrote: actions 1 and 3 give 1 | 4 = 5
    // there, and 1 remains. The other mode bits are kept.
    access->Write32(TriggerMode, mode & ~kTriggerModeDelayedStart, status);
}

// Relies on the route and token that ConfigureAcquisitionData reserved. The output goes to 1 and
// back to 0, its starting level, so the next call produces a rising edge again.
void VEXADeviceZavenna::SendSoftwareTrigger(uint32_t unit, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    ThirdGenTriggerMapChip* map = TriggerMap();
    if (map == nullptr)
        return vexa::SetError(status, kErrChipNotPresent);
    for (uint32_t level : {1u, 0u})
        map->SetDest(unit, TriggerPinType::SpecialOut, m_softwareTriggerDest, ThirdGenTriggerSourceType::Timing, level,
                     false, m_softwareTriggerToken, status);
}

// The base class starts first; an error there returns before lighting or counters are touched.
// Later errors are collected in the status and handled together at the end.
void VEXADeviceZavenna::Run(uint32_t unit, bool checkVideo, int32_t& status)
{
    VEXADeviceThirdGen::Run(unit, checkVideo, status);
    if (vexa::Failed(status))
        return;
    // Lighting is armed ahead of the counters, so that it is ready when they begin to time
    // exposures.
    if (m_lightingMode != 0)
        ArmLighting(status);
    Modify(ExposureCounterControl, 0, CounterControlBits::kArm);
    Modify(TriggerDelayCounterControl, 0, CounterControlBits::kArm);
    // A free-running counter has no trigger to open its gate, so the gate is pulsed once here and
    // its route released at once. In delayed-start mode this is skipped, because the counter has
    // to wait for its trigger.
    if (m_triggerDelayCounterFree) {
        ThirdGenTriggerMapChip* map = TriggerMap();
        const uint32_t token = map->ReserveDest(0, TriggerPinType::SpecialOut, Special::TriggerDelayCounterGate,
                                                ThirdGenTriggerSourceType::Timing, 0, false, status);
        for (uint32_t level : {1u, 0u})
            map->SetDest(0, TriggerPinType::SpecialOut, Special::TriggerDelayCounterGate,
                         ThirdGenTriggerSourceType::Timing, level, false, token, status);
        map->ClearDest(0, TriggerPinType::SpecialOut, Special::TriggerDelayCounterGate, status, true);
    }
    // ConfigureZavennaData disarms and re-arms lighting while this is true, so it is set after the
    // whole start has succeeded.
    m_running = !vexa::Failed(status);
    if (!m_running) {
        // The counters are disarmed in the opposite order to their arming, before the base class
        // stops the rest.
        Modify(TriggerDelayCounterControl, 0, CounterControlBits::kDisarm);
        Modify(ExposureCounterControl, 0, CounterControlBits::kDisarm);
        VEXADeviceThirdGen::Stop(unit, status);
    }
}

// Gets the buffer number from the base class first, then disarms the counters and the lighting
// whatever the status says.
BufferNumber VEXADeviceZavenna::InitiateStop(uint32_t unit, int32_t& status)
{
    const BufferNumber result = VEXADeviceThirdGen::InitiateStop(unit, status);
    Modify(TriggerDelayCounterControl, 0, CounterControlBits::kDisarm);
    Modify(ExposureCounterControl, 0, CounterControlBits::kDisarm);
    m_running = false;
    // A lighting timeout does not change the caller's status. RequiresReset sees the missing
    // disarmed bit later and asks for a reset.
    int32_t own = 0;
    DisarmLighting(own);
    return result;
}

// A token of 0 means that no route is held, so repeated calls do no harm. The token is dropped
// even if the clearing fails, and that error is merged into the status.
void VEXADeviceZavenna::ReleaseRoute(uint32_t unit, uint32_t specialOutput, uint32_t& token, int32_t& status)
{
    if (token == 0)
        return;
    if (ThirdGenTriggerMapChip* map = TriggerMap()) {
        // Separate from the caller's status, which may already hold an error when this runs as
        // cleanup.
        int32_t own = 0;
        map->ClearDest(unit, TriggerPinType::SpecialOut, specialOutput, own, true);
        vexa::MergeStatus(status, own);
    }
    token = 0;
}

// Also runs after a ConfigureBoard that failed halfway, when some tokens may still be 0.
void VEXADeviceZavenna::UnconfigureBoard(uint32_t unit, int32_t& status)
{
    ReleaseRoute(unit, m_softwareTriggerDest, m_softwareTriggerToken, status);
    // Reset after the release above, which needs to know which output to clear.
    m_softwareTriggerDest = Special::None;
    ReleaseRoute(0, Special::LightingStrobe5V, m_strobe5VToken, status);
    ReleaseRoute(0, Special::LightingStrobe24V, m_strobe24VToken, status);
    VEXADeviceThirdGen::UnconfigureBoard(unit, status);
}

// Called by the base class's Stop. Besides the stop bit, it asks for a reset when DMA is busy,
// when images and transfers do not match, or when the lighting does not report itself disarmed.
bool VEXADeviceZavenna::RequiresReset(uint32_t unit, int32_t& status)
{
    ChipReaderWriter* access = FpgaAccess();
    if (access == nullptr)
        return false;
    if (VEXADeviceThirdGen::RequiresReset(unit, status) ||
        (ReadHelper(*access, ZavennaDMA::DMAControl) & ZavennaDMA::DMAControlBits::kBusyMask) != 0)
        return true;
    if (AcqTransUnit* transfer = GetAcqUnitUnit<AcqTransUnit>(unit)) {
        const uint32_t acquired = ReadHelper(*access, AcquiredImageCount);
        // A count of 8 matches a last transferred buffer number of 7, because 7 + 1 = 8. A count
        // of 9 means that an image was acquired but not transferred.
        if (acquired != transfer->GetLastTransferredBufferNum(status) + 1)
            return true;
    }
    return (ReadHelper(*access, Lighting::Status) & kLightingDisarmed) == 0;
}

// DMA that is busy and not marked resettable sets an error, but the reset goes ahead. When the
// call comes from Stop, that error stays in a local status there.
void VEXADeviceZavenna::IssueReset(uint32_t unit, int32_t& status)
{
    if (ChipReaderWriter* access = FpgaAccess()) {
        const uint32_t dma = ReadHelper(*access, ZavennaDMA::DMAControl);
        if ((dma & ZavennaDMA::DMAControlBits::kBusyMask) != 0 && (dma & ZavennaDMA::DMAControlBits::kResettable) == 0)
            vexa::SetError(status, kErrDmaBusy);
    }
    VEXADeviceThirdGen::IssueReset(unit, status);
}

// Applies the groups named in the change mask, or every group when All is set. Register errors of
// the direct writes are dropped, while those of the front end, lighting and strobes reach the
// caller.
void VEXADeviceZavenna::ConfigureZavennaData(const ZavennaConfigurationData& r, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    ChipReaderWriter* access = FpgaAccess();
    if (access == nullptr || TriggerMap() == nullptr)
        return vexa::SetError(status, kErrChipNotPresent);
    const uint32_t c = r.changeMask;
    bool wrote = false;
    int32_t own = 0;
    if ((c & ZavennaChange::All) != 0) {
        // Binning takes precedence over the scan mode. Without it, mode 1 gives 0x10000 and a mode
        // beyond the table gives 0.
        const uint32_t readout =
            r.binning != 0 ? kReadoutBinning : (r.scanMode < std::size(scanModeBits) ? scanModeBits[r.scanMode] : 0);
        Modify(Sentech::SensorConfig, kReadoutModeMask, readout);
        tThreadUtility::sleep(kSettleMs);
        access->Write32(ExposureCounterLightingRampUpWidth, r.lightingRampUpWidth, own);
    }
    if (Has(c, ZavennaChange::Exposure)) {
        access->Write32(ExposureCounterWidth, r.exposureWidth, own);
        wrote = true;
    }
    // The frame period shares its register with the trigger delay, so it is written while the
    // counter is free; otherwise it would overwrite the delay of a delayed start. As there, the
    // register takes one less: 1000 becomes 999.
    if (Has(c, ZavennaChange::FramePeriod) && m_triggerDelayCounterFree) {
        access->Write32(TriggerDelayCounterDelay, r.triggerDelay - 1, own);
        wrote = true;
    }
    // Gain and brightness go through the same front-end register. The constant ORed in sets them
    // apart, so the value is expected to stay clear of its bits.
    if (Has(c, ZavennaChange::Gain))
        WriteAFEConfig(r.gain | kGainWord, status);
    if (Has(c, ZavennaChange::Brightness))
        WriteAFEConfig(r.brightness | kBrightnessWord, status);
    const bool lightingChange = Has(c, ZavennaChange::LightingLevel | ZavennaChange::LightingMode);
    // While running, the lighting is disarmed around a change of level or mode and armed again
    // further down. When not running, Run does the arming.
    if (m_running && lightingChange)
        DisarmLighting(status);
    if (Has(c, ZavennaChange::LightingLevel))
        Modify(Lighting::Control, kLightingLevelMask, (r.lightingLevel << 16) & kLightingLevelMask);
    if (Has(c, ZavennaChange::LightingMode)) {
        m_lightingMode = r.lightingMode;
        // Mode 2 clears the mode bit and other nonzero modes set it. Mode 0 leaves the register
        // alone and merely keeps the lighting from being armed.
        if (m_lightingMode != 0)
            Modify(Lighting::Control, kLightingModeBit, m_lightingMode != kLightingModeClear ? kLightingModeBit : 0);
    }
    // Flags the change once, after both the exposure width and the delay have been written.
    if (wrote)
        Modify(ExposureCounterControl, 0, kExposureWidthsChanged);
    // Uses the new mode, so a change to mode 0 during a run leaves the lighting disarmed.
    if (m_lightingMode != 0 && m_running && lightingChange)
        ArmLighting(status);
    if (Has(c, ZavennaChange::ExternalOutput0))
        RouteStrobe(Special::LightingStrobe5V, r.strobe5VMode, m_strobe5VToken, status);
    if (Has(c, ZavennaChange::ExternalOutput1))
        RouteStrobe(Special::LightingStrobe24V, r.strobe24VMode, m_strobe24VToken, status);
}

// The token decides between reserving and changing: 0 reserves the output, anything else re-routes
// the one already held. Mode 0 gives the output back, mode 2 inverts the strobe, and other modes
// route it unchanged.
void VEXADeviceZavenna::RouteStrobe(uint32_t specialOutput, uint32_t mode, uint32_t& token, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    ThirdGenTriggerMapChip* map = TriggerMap();
    if (mode == kStrobeOff) {
        if (token != 0) {
            map->ClearDest(0, TriggerPinType::SpecialOut, specialOutput, status, true);
            // Kept when the clearing fails, so that a later call can try again with it.
            if (!vexa::Failed(status))
                token = 0;
        }
        return;
    }
    const bool inverted = mode == kStrobeInverted;
    if (token == 0)
        token = map->ReserveDest(0, TriggerPinType::SpecialOut, specialOutput, ThirdGenTriggerSourceType::Timing,
                                 kStrobeSignal, inverted, status);
    else
        map->SetDest(0, TriggerPinType::SpecialOut, specialOutput, ThirdGenTriggerSourceType::Timing, kStrobeSignal,
                     inverted, token, status);
}

namespace {

/// Sets `request` in the arming register and waits up to 200 ms for `done` in the status register.
bool RequestLighting(ChipReaderWriter& access, uint32_t request, uint32_t done)
{
    int32_t own = 0;
    // The request is added to the bits already in the register, and the read-back brings the write
    // to the board before the wait begins.
    access.Write32(Lighting::Arming, ReadHelper(access, Lighting::Arming) | request, own);
    ReadHelper(access, Lighting::Arming);
    const TimeoutTimer<tTimerTimebaseEfficient> deadline(kLightingWaitMs, kTimerUnitMilliseconds, true);
    for (;;) {
        // The status is read before the deadline is tested, so a bit that appeared while the
        // thread was not running still counts as success.
        if ((ReadHelper(access, Lighting::Status) & done) != 0)
            return true;
        if (deadline.isExpired())
            return false;
        tThreadUtility::yield();
    }
}

} // namespace

// Blocks until the armed bit shows or the wait runs out, and turns a timeout into an error. A
// missing FPGA is passed over without one.
void VEXADeviceZavenna::ArmLighting(int32_t& status)
{
    ChipReaderWriter* access = FpgaAccess();
    if (access != nullptr && !RequestLighting(*access, kLightingArmRequest, kLightingArmed))
        vexa::SetError(status, kErrLightingNotArmed);
}

void VEXADeviceZavenna::DisarmLighting(int32_t& status)
{
    ChipReaderWriter* access = FpgaAccess();
    if (access != nullptr && !RequestLighting(*access, kLightingDisarmRequest, kLightingDisarmed))
        vexa::SetError(status, kErrLightingNotDisarmed);
}

// Polls for the ready bit in the same way as RequestLighting. It uses the register access without
// a test, so callers must have made sure that the FPGA exists, as ConfigureZavennaData does.
void VEXADeviceZavenna::WaitForAFEReady(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    ChipReaderWriter& access = *FpgaAccess();
    const TimeoutTimer<tTimerTimebaseEfficient> deadline(kAFEWaitMs, kTimerUnitMilliseconds, true);
    for (;;) {
        if ((ReadHelper(access, Sentech::AFEConfig) & kAFEReady) != 0)
            return;
        if (deadline.isExpired())
            return vexa::SetError(status, kErrFrontEndNotReady);
        tThreadUtility::yield();
    }
}

// Sends one word to the front end, with a wait on both sides: the first lets the previous word
// finish, the second confirms this one before the next can follow.
void VEXADeviceZavenna::WriteAFEConfig(uint32_t word, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    ChipReaderWriter& access = *FpgaAccess();
    // A board that reports this bit skips the word without an error, so gain and brightness have
    // no effect on it.
    if ((ReadHelper(access, BitstreamCameraCapabilities) & kAFETakesNoWords) != 0)
        return;
    WaitForAFEReady(status);
    int32_t own = 0;
    access.Write32(Sentech::AFEConfig, word, own);
    WaitForAFEReady(status);
}
