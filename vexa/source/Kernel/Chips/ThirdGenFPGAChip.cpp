/*
 * Programs, arms, stops and watches the acquisition units of an FPGA through its register window.
 * Construction runs a preparation hook, tests that the chip answers and powers it on. A unit is
 * then set up by ConfigureBoard, armed by Run, halted by InitiateStop and reset by
 * UnconfigureBoard; ConfigureBoard also leaves the frame timeout that InitiateStop waits by and
 * clears the health bits that SaveBoardHealth gathers. Trigger-line edges take a second path:
 * LatchTrigChanged counts them in atomics, and ServiceTrigChanged later hands the counts to a
 * collector. Accesses that must go ahead despite an earlier error use a local status, since a
 * failed one makes the access refuse.
 */
#include "vexa/source/Kernel/Chips/ThirdGenFPGAChip.h"

#include "vexa/source/Kernel/Chips/Registers.h"
#include "vexa/source/Kernel/Chips/ThirdGenTriggerMapChip.h"
#include "vexa/source/Kernel/StatusRules.h"

#include "vexa/VexaStatus.h"

#include "vexa/shared/TimeoutTimer.h"

#include "platform/ksl/Thread.h"

namespace {

using namespace Registers::ThirdGenFPGA;
using Registers::ThirdGenFPGA::Unit;

// The two patterns are complements of each other, so the liveness test drives every bit of the
// register both to 1 and to 0.
constexpr uint32_t kAlivePatterns[] = {0xA5C3F00F, 0x5A3C0FF0};
/// Milliseconds the FPGA has to finish its start-up and to find video; microseconds between video polls.
constexpr uint64_t kAliveWaitMs = 15;
constexpr uint64_t kVideoWaitMs = 500;
constexpr uint64_t kVideoPollUs = 1000;
// Read from the top bit of TriggerInputStatus, which also carries the external trigger lines in
// its low bits.
constexpr uint32_t kIoBoardPresent = 0x80000000;

/// The lines of each family in TriggerInputStatus, QLNKInputStatus and IsoStatus, bit n for line n.
constexpr uint32_t kExtTrigLineBits = 0x1FF;
constexpr uint32_t kQlnkLineBits = 0xFF;
constexpr uint32_t kIsoInputBits = 0x7;
constexpr uint32_t kIsoOutputBits = 0x70000;
constexpr uint32_t kIsoOutputShift = 16;
/// The filter switches in TriggerLineFiltering: one per external trigger line, and one per QLNK line from bit 16.
constexpr uint32_t kExtTrigFilterBits = 0x1FF;
constexpr uint32_t kQlnkFilterBits = 0xFF0000;

constexpr uint32_t kDatapathRun = 0x100;
constexpr uint32_t kDatapathDetectVideo = 1;
constexpr uint32_t kDatapathVideoPresent = 0x1;
constexpr uint32_t kDatapathDetectionDone = 0x2;

// Indexed by the extractor choice in the acquisition data; the entries are already shifted to bits
// 16 to 19. ConfigureBoard checks the index against each table's size before reading it.
constexpr uint32_t xZonePixelExtractors[] = {0, 0x10000, 0x20000, 0x30000, 0x40000};
constexpr uint32_t yZonePixelExtractors[] = {0, 0x10000};
// Indexed by test image type. Type 0 means no test image and takes another branch, so entry 0 is a
// filler and type n from 1 up maps to n - 1.
constexpr uint32_t testImageBits[] = {0, 0, 1, 2, 3, 4, 5};
constexpr uint32_t acqControlOffsets[] = {0, 3};
constexpr uint32_t kLutModeLut = 1, kLutModeBinarize = 4, kLutModeBoth = 5;
constexpr uint32_t kPgContinuous = 0x40000000, kPgWide = 0x80000000;
// Largest count that fits in the low 24 bits of a pattern word, below the outputs in the top byte.
constexpr uint32_t kPgNarrowCountLimit = 0xFFFFFF;
constexpr uint32_t kCameraControlLines = 4;

/// Ceil of a / b in unsigned arithmetic.
uint32_t CeilDiv(uint32_t a, uint32_t b)
{
    // The divisor must not be 0; ConfigureBoard rejects zero taps before it gets here. For
    // example, 481 lines over 2 taps give (481 + 1) / 2 = 241.
    return (a + b - 1) / b;
}

uint32_t Bit(uint32_t value, uint32_t bit)
{
    return (value >> bit) & 1;
}

} // namespace

namespace {

/// Where a trigger-line family's levels and edges are read: its input register, masked and shifted down to line 0;
/// its status register, with the first and the second edge bit of line 0; and its interrupt enable register, where
/// the same two bits of a line switch its interrupt on and off.
struct LineFamily
{
    TriggerPinType::Enum pinType;
    uint32_t inputRegister;
    uint32_t inputMask;
    uint32_t inputShift;
    uint32_t statusRegister;
    uint32_t enableRegister;
    uint32_t firstBit;
    uint32_t secondBit;
};

// The isolated inputs and outputs share all three registers and differ in their bits. A status of
// 0x00010100 means a second-bit edge on input 0 (bit 8) and a first-bit edge on output 0 (bit 16).
constexpr LineFamily kLineFamilies[] = {
    {TriggerPinType::ExternalTrigger, TriggerInputStatus, kExtTrigLineBits, 0, TTLIntStatus, TTLIntEnable, 0, 16},
    {TriggerPinType::Qlnk, QLNKInputStatus, kQlnkLineBits, 0, QLNKIntStatus, QLNKIntEnable, 0, 8},
    {TriggerPinType::IsoInput, IsoStatus, kIsoInputBits, 0, IsoIntStatus, IsoIntEnable, 0, 8},
    {TriggerPinType::IsoOutput, IsoStatus, kIsoOutputBits, kIsoOutputShift, IsoIntStatus, IsoIntEnable, 16, 24},
};

// Returns a pointer into the static table, or null for a pin type that has no watched lines;
// callers treat null as nothing to do.
const LineFamily* FamilyOf(TriggerPinType::Enum pinType)
{
    for (const LineFamily& family : kLineFamilies)
        if (family.pinType == pinType)
            return &family;
    return nullptr;
}

} // namespace

/// One trigger-line family: edges counted at interrupt time and handed on at task time.
struct ThirdGenFPGAChip::TrigChangedSource
{
    using Changed = void (UserModeInterrupt::*)(uint32_t, const uint32_t*, const uint8_t*, uint32_t, int32_t&);

    TriggerPinType::Enum pinType;
    uint32_t lineCount;
    // Atomics, because the latching and the servicing side both change them. A vector of atomics
    // cannot be resized, as its elements cannot be moved, so the size is fixed at construction.
    std::vector<std::atomic<uint32_t>> pendingCounts;
    std::vector<std::atomic<uint32_t>> overflowed;
    // Written by ServiceTrigChanged alone, without synchronisation, so two service calls must not
    // overlap. The collector is given pointers into these two arrays, and the next pass overwrites
    // them.
    std::vector<uint32_t> latchedCounts;
    std::vector<uint8_t> latchedOverflow;
    // Set after the counts are stored and cleared before they are taken, so that edges arriving
    // during a service pass raise it again and are not forgotten.
    std::atomic<uint32_t> pending{0};
    /// Null for a pin type that has no lines to watch.
    const LineFamily* family;
    Changed changed = nullptr;

    TrigChangedSource(TriggerPinType::Enum type, uint32_t lines)
        : pinType(type), lineCount(lines), pendingCounts(lines), overflowed(lines), latchedCounts(lines),
          latchedOverflow(lines), family(FamilyOf(type))
    {
        switch (type) {
        case TriggerPinType::ExternalTrigger: changed = &UserModeInterrupt::ExtTrigChanged; break;
        case TriggerPinType::Qlnk: changed = &UserModeInterrupt::QLNKChanged; break;
        case TriggerPinType::IsoInput: changed = &UserModeInterrupt::IsoInChanged; break;
        case TriggerPinType::IsoOutput: changed = &UserModeInterrupt::IsoOutChanged; break;
        default: family = nullptr; break;
        }
    }
};

// The order matters: the hook runs before the liveness test, and the power-on bit is written only
// after the test has passed. A failed window mapping or hook skips the remaining steps, and a chip
// that does not answer leaves kErrHardwareNotResponding in the status.
ThirdGenFPGAChip::ThirdGenFPGAChip(ThirdGenFPGAOwner& owner, iBus& bus, uint32_t windowStart, uint32_t windowSize,
                                   const PreparationHook& prepare, int32_t& status)
    : ChipStorage(bus, windowStart, windowSize, status), m_owner(owner)
{
    m_trigChangedSources.reserve(1);
    AddTrigChangedSource(TriggerPinType::ExternalTrigger, 9, status);
    AddTrigChangedSource(TriggerPinType::Qlnk, 7, status);
    AddTrigChangedSource(TriggerPinType::IsoInput, 3, status);
    AddTrigChangedSource(TriggerPinType::IsoOutput, 3, status);
    if (!vexa::Failed(status) && prepare)
        prepare(status);
    if (!vexa::Failed(status) && !IsAlive())
        vexa::SetError(status, kErrHardwareNotResponding);
    if (!vexa::Failed(status)) {
        int32_t own = 0;
        Access().Write32(Arming, ArmingBits::kPowerOn, own);
    }
}

// Defined here because TrigChangedSource is complete only in this file, and destroying the owned
// sources needs the complete type.
ThirdGenFPGAChip::~ThirdGenFPGAChip() = default;

void ThirdGenFPGAChip::AddTrigChangedSource(TriggerPinType::Enum pinType, uint32_t lineCount, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    // Held by pointer because a source contains an atomic and so cannot be moved when the vector
    // grows.
    m_trigChangedSources.push_back(std::make_unique<TrigChangedSource>(pinType, lineCount));
}

ThirdGenTriggerMapChip& ThirdGenFPGAChip::Map()
{
    // Dereferenced without a check, so the owner's trigger map must exist before any
    // pattern-generation or camera-control call.
    return *m_owner.TriggerMap();
}

// Writes each pattern to Alive and expects it back there, with its complement in NotAlive; a bus
// that answers with a constant value fails one of the two comparisons. The wait that follows gives
// the I/O board up to 15 ms to show itself, but its absence does not make the result false.
bool ThirdGenFPGAChip::IsAlive()
{
    ChipReaderWriter& access = Access();
    for (uint32_t pattern : kAlivePatterns) {
        int32_t own = 0;
        access.Write32(Alive, pattern, own);
        if (ReadHelper(access, Alive) != pattern || ReadHelper(access, NotAlive) != ~pattern)
            return false;
    }
    const TimeoutTimer<tTimerTimebaseEfficient> deadline(kAliveWaitMs, kTimerUnitMilliseconds, true);
    while ((ReadHelper(access, TriggerInputStatus) & kIoBoardPresent) == 0 && !deadline.isExpired())
        tThreadUtility::yield();
    return true;
}

// Checks every table index and divisor before the first write, so a refused configuration leaves
// the unit's registers as they were. The unit is then reset and its registers are filled in, and
// the owner sets the trigger mode last. An out-of-range unit returns without an error.
void ThirdGenFPGAChip::ConfigureBoard(uint32_t unit, const ImageSpec& spec, const AcquisitionData& acq,
                                      const ConfigurationData& cfg, int32_t& status)
{
    if (vexa::Failed(status) || unit >= kUnits)
        return;
    const uint32_t yTaps = acq.numCameraYZones * acq.numCameraTapsPerYZone;
    const uint32_t xTaps = acq.numCameraXZones * acq.numCameraTapsPerXZone;
    // A camera file can leave zones x taps at 0, which the test-image sizes divide by.
    if (acq.testImageType != 0 && (xTaps == 0 || yTaps == 0))
        return vexa::SetError(status, kErrNotSupported);
    if (acq.testImageType >= std::size(testImageBits) || acq.xZonePixelExtractor >= std::size(xZonePixelExtractors) ||
        acq.yZonePixelExtractor >= std::size(yZonePixelExtractors) ||
        cfg.gateSourceKind >= std::size(acqControlOffsets) || cfg.rearmSourceKind >= std::size(acqControlOffsets))
        return vexa::SetError(status, kErrInvalidArgument);

    ChipReaderWriter& access = Access();
    m_frameTimeout[unit] = acq.frameTimeout;
    m_healthBits[unit] = 0;
    access.Write32(Unit(unit, Arming), ArmingBits::kReset, status);
    // The value is dropped; the read is there to push the posted reset out to the chip before the
    // configuration writes follow.
    ReadHelper(access, Alive);

    namespace Control = AcquisitionControlBits;
    // With flags 0C and C4 both set, a slow rearm and nothing else, the word is 0x2 | 0x80 | 0x100
    // = 0x182.
    uint32_t control = 0;
    if (acq.controlFlag0C)
        control |= acq.controlFlagC4 ? Control::kControl0CWithC4 : Control::kControl0C;
    control |= (acq.needYChip ? Control::kNeedYChip : 0) | (acq.needZChip ? Control::kNeedZChip : 0) |
               (spec.imageFlag ? Control::kImage : 0) | (acq.fastRearm ? 0 : Control::kSlowRearm) |
               (acq.controlFlagC4 ? Control::kControlC4 : 0);
    access.Write32(Unit(unit, AcquisitionControl), control, status);
    access.Write32(Unit(unit, BufferList), spec.bufferListValue, status);
    namespace General = CameraGeneralConfigBits;
    // The fields are not masked, so a value too wide for its field would spill into the next one
    // up. One time slot, two taps and all three polarities high give 0x0100020F. GetCapabilities
    // reads the same fields back from this register.
    access.Write32(Unit(unit, CameraGeneralConfig),
                   acq.timeSlots << General::kTimeSlotsShift | acq.generalConfigField << General::kGeneralConfigShift |
                       acq.numCameraTaps << General::kTapsShift | acq.dvalMode << General::kDvalModeShift |
                       General::kAlwaysSet | (cfg.dvalHighTrue == 1 ? General::kDvalHighTrue : 0) |
                       (cfg.lvalHighTrue == 1 ? General::kLvalHighTrue : 0) |
                       (cfg.fvalHighTrue == 1 ? General::kFvalHighTrue : 0),
                   status);
    // Extractor 2 with two taps per zone and one zone gives 0x00020201.
    access.Write32(Unit(unit, CameraTapConfigX),
                   xZonePixelExtractors[acq.xZonePixelExtractor] | acq.numCameraTapsPerXZone << kTapsPerZoneShift |
                       acq.numCameraXZones,
                   status);
    access.Write32(Unit(unit, CameraTapConfigY),
                   yZonePixelExtractors[acq.yZonePixelExtractor] | acq.numCameraTapsPerYZone << kTapsPerZoneShift |
                       acq.numCameraYZones,
                   status);
    access.Write32(Unit(unit, CameraRGBConfig),
                   acq.numPhantomComponents << kPhantomComponentsShift | acq.bitsPerComponent, status);

    const bool binarize = cfg.lutMode == kLutModeBinarize || cfg.lutMode == kLutModeBoth;
    const bool lookup = cfg.lutMode == kLutModeLut || cfg.lutMode == kLutModeBoth;
    // The limits go in before LUTControl switches binarization on, so the first pixel is not
    // compared with stale ones. Without binarization they are left untouched.
    if (binarize) {
        access.Write32(Unit(unit, BinarizationLowerLimit), cfg.binarizeLower, status);
        access.Write32(Unit(unit, BinarizationUpperLimit), cfg.binarizeUpper, status);
    }
    access.Write32(Unit(unit, LUTControl),
                   (binarize ? LUTControlBits::kBinarize : 0) | (lookup ? LUTControlBits::kLookup : 0), status);

    // Starts with all eight lines masked and clears the bit of each line that has a non-empty
    // rectangle. Each such line needs a bit of its own, because the XOR of a repeated bit would
    // mask it again. Lines on bits 0 and 3 with two Y taps give 0x000200F6.
    uint32_t mask = TrimmerLineMaskBits::kAllLines;
    for (const TrimmerLine& line : acq.trimmerLines)
        if (line.rect.width != 0 && line.rect.height != 0 && line.maskBit < 8)
            mask ^= 1u << line.maskBit;
    access.Write32(Unit(unit, TrimmerLineMask), yTaps << TrimmerLineMaskBits::kYTapsShift | mask, status);

    ConfigureTrigRearmAndAcqGate(unit, cfg, status);

    if (acq.testImageType == 0) {
        access.Write32(Unit(unit, TestImageControl), 0, status);
    } else {
        // Sizes are per tap and rounded up: a height of 481 over two Y taps with a blanking of 16
        // gives 241 << 16 | 16 = 0x00F10010. Both sizes are written before the control word
        // enables the image.
        access.Write32(Unit(unit, TestImageFrameSize),
                       CeilDiv(acq.tapWindowHeight, yTaps) << TestImageControlBits::kSizeShift |
                           acq.testImageFrameBlanking,
                       status);
        access.Write32(
            Unit(unit, TestImageLineSize),
            CeilDiv(acq.tapWindowWidth, xTaps) << TestImageControlBits::kSizeShift | acq.testImageLineBlanking, status);
        access.Write32(Unit(unit, TestImageControl),
                       testImageBits[acq.testImageType] | TestImageControlBits::kEnable |
                           (cfg.fvalHighTrue == 1 ? TestImageControlBits::kFvalHighTrue : 0),
                       status);
    }
    m_owner.SetThirdGenTriggerMode(unit, acq, status);
}

void ThirdGenFPGAChip::ConfigureTrigRearmAndAcqGate(uint32_t unit, const ConfigurationData& cfg, int32_t& status)
{
    if (vexa::Failed(status) || unit >= kUnits)
        return;
    if (cfg.gateSourceKind >= std::size(acqControlOffsets) || cfg.rearmSourceKind >= std::size(acqControlOffsets))
        return vexa::SetError(status, kErrInvalidArgument);
    Access().Write32(Unit(unit, TriggeringAndAcqGateControl),
                     (acqControlOffsets[cfg.gateSourceKind] + cfg.gateSourceLine) << 8 |
                         (acqControlOffsets[cfg.rearmSourceKind] + cfg.rearmSourceLine),
                     status);
}

void ThirdGenFPGAChip::ConfigureROI(uint32_t unit, uint32_t vDelay, uint32_t vDuration, uint32_t hDelay,
                                    uint32_t hDuration, uint32_t leadSkip, uint32_t trailSkip, int32_t& status)
{
    if (vexa::Failed(status) || unit >= kUnits)
        return;
    ChipReaderWriter& access = Access();
    // The filter word holds each skip count along with a flag that it is not zero: leading 3 and
    // trailing 1 give 0x3000 | 0x100 | 0x10 | 0x1 = 0x3111.
    const uint32_t values[][2] = {{VerticalDelay, vDelay},
                                  {VerticalDuration, vDuration},
                                  {HorizontalDelay, hDelay},
                                  {HorizontalDuration, hDuration},
                                  {HorizontalFilter, leadSkip << HorizontalFilterBits::kLeadingSkipShift |
                                                         trailSkip << HorizontalFilterBits::kTrailingSkipShift |
                                                         (leadSkip != 0 ? HorizontalFilterBits::kLeadingSkip : 0) |
                                                         (trailSkip != 0 ? HorizontalFilterBits::kTrailingSkip : 0)}};
    for (const auto& [reg, value] : values) {
        // A fresh status for every register, so one failed write neither stops the others nor
        // reaches the caller.
        int32_t own = 0;
        access.Write32(Unit(unit, reg), value, own);
    }
}

// Starts the datapath before arming the unit, and reads its control register back in between so
// that the start has reached the chip when the arming write is sent. Only the arming write reports
// to the caller.
void ThirdGenFPGAChip::Run(uint32_t unit, int32_t& status)
{
    if (vexa::Failed(status) || unit >= kUnits)
        return;
    ChipReaderWriter& access = Access();
    int32_t own = 0;
    access.Write32(Unit(unit, DatapathControl), kDatapathRun, own);
    ReadHelper(access, Unit(unit, DatapathControl));
    access.Write32(Unit(unit, Arming), ArmingBits::kRun, status);
    ReadHelper(access, Alive);
}

// Does not look at the incoming status first, so a unit can be stopped after an error. It polls
// until the stop bit reads 0 or the frame timeout saved by ConfigureBoard runs out; a timeout is
// not reported, and the last acquired buffer is asked for either way.
BufferNumber ThirdGenFPGAChip::InitiateStop(uint32_t unit, int32_t& status)
{
    if (unit >= kUnits)
        return kNoBufferNumber;
    ChipReaderWriter& access = Access();
    int32_t own = 0;
    access.Write32(Unit(unit, Arming), ArmingBits::kStop, own);
    const TimeoutTimer<tTimerTimebaseEfficient> deadline(m_frameTimeout[unit], kTimerUnitMilliseconds, true);
    while ((ReadHelper(access, Unit(unit, Arming)) & ArmingBits::kStop) != 0 && !deadline.isExpired())
        tThreadUtility::yield();
    return m_owner.GetLastAcquiredBufferNumFromHardware(unit, status);
}

// Takes the health bits before the reset, so nothing the reset does to that register can lose
// them. The reset has its own status and is sent even when an earlier step failed.
void ThirdGenFPGAChip::UnconfigureBoard(uint32_t unit, int32_t& status)
{
    if (unit >= kUnits)
        return;
    SaveBoardHealth(unit, status);
    Access().Write32(Unit(unit, TriggerMode), 0, status);
    int32_t own = 0;
    Access().Write32(Unit(unit, Arming), ArmingBits::kReset, own);
}

void ThirdGenFPGAChip::SaveBoardHealth(uint32_t unit, int32_t& status)
{
    if (unit >= kUnits)
        return;
    const uint32_t health = Access().Read32(Unit(unit, BoardHealth), status);
    // Accumulates by an atomic OR, so a condition seen once stays visible in GetHealthBits until
    // ConfigureBoard clears it, even if the register has dropped it since.
    m_healthBits[unit].fetch_or(health);
}

void ThirdGenFPGAChip::SaveBoardHealth(uint32_t unit)
{
    int32_t own = 0;
    SaveBoardHealth(unit, own);
}

uint32_t ThirdGenFPGAChip::GetHealthBits(uint32_t unit) const
{
    return unit < kUnits ? m_healthBits[unit].load() : 0;
}

// Runs one detection cycle: clears a finished earlier one, starts detection, polls every 1000
// microseconds for up to 500 ms, then switches the datapath off. It uses the same control register
// as Run, so it is not for a unit that is acquiring.
bool ThirdGenFPGAChip::IsVideoPresent(uint32_t unit, int32_t& status)
{
    if (vexa::Failed(status) || unit >= kUnits)
        return false;
    ChipReaderWriter& access = Access();
    int32_t own = 0;
    if ((ReadHelper(access, Unit(unit, DatapathStatus)) & kDatapathDetectionDone) != 0)
        access.Write32(Unit(unit, DatapathControl), 0, own);
    access.Write32(Unit(unit, DatapathControl), kDatapathDetectVideo, own);
    ReadHelper(access, Alive);
    const TimeoutTimer<tTimerTimebaseEfficient> deadline(kVideoWaitMs, kTimerUnitMilliseconds, true);
    while ((ReadHelper(access, Unit(unit, DatapathStatus)) & kDatapathDetectionDone) == 0) {
        TimeoutTimer<tTimerTimebasePrecise>(kVideoPollUs, kTimerUnitMicroseconds, true).waitUntilExpired();
        if (deadline.isExpired())
            break;
    }
    // Read again after the loop, so a detection that finished during the last wait still counts.
    // Video is reported only if both the done and the present bits are set; a timeout gives false.
    const uint32_t state = ReadHelper(access, Unit(unit, DatapathStatus));
    access.Write32(Unit(unit, DatapathControl), 0, own);
    return (state & kDatapathDetectionDone) != 0 && (state & kDatapathVideoPresent) != 0;
}

ThirdGenCapabilities ThirdGenFPGAChip::GetCapabilities(uint32_t unit, int32_t& status)
{
    ThirdGenCapabilities caps;
    // Capabilities 0 and 1 are constrained in any case, and 12 is found by the probe below,
    // outside the loop. These flags are also what a caller gets back with a failed status.
    caps.constrained[0] = caps.constrained[1] = caps.constrained[12] = true;
    if (vexa::Failed(status) || unit >= kUnits)
        return caps;
    ChipReaderWriter& access = Access();
    const uint32_t a = access.Read32(Unit(unit, BitstreamCameraCapabilities), status);
    const uint32_t b = access.Read32(Unit(unit, CameraGeneralConfig), status);
    const uint32_t c = access.Read32(Unit(unit, CameraTapConfigX), status);
    const uint32_t d = access.Read32(Unit(unit, CameraTapConfigY), status);
    struct Entry
    {
        uint32_t constrainBit; // 32: always
        uint32_t value;
    };
    // Each entry pairs a bit of the capability word with a field read from the configuration
    // registers; the capability is constrained when that bit is set. With CameraTapConfigX at
    // 0x00020201, entries 2, 3 and 4 take the values 2, 2 and 1, and bits 10, 9 and 8 decide
    // whether they bind.
    const Entry entries[12] = {{32, Bit(a, 31)},     {32, Bit(a, 30)},      {10, (c >> 16) & 0xF}, {9, (c >> 8) & 0xFF},
                               {8, c & 0xFF},        {14, (d >> 16) & 0xF}, {13, (d >> 8) & 0xFF}, {12, d & 0xFF},
                               {2, (b >> 24) & 0xF}, {1, (b >> 16) & 0xFF}, {0, (b >> 8) & 0xFF},  {3, (b >> 4) & 0xF}};
    for (int k = 0; k < 12; ++k) {
        caps.constrained[k] = entries[k].constrainBit == 32 || Bit(a, entries[k].constrainBit) != 0;
        caps.value[k] = entries[k].value;
    }
    int32_t own = 0;
    // Tests for binarization by setting its bit and seeing whether it stays. The register is
    // changed for a moment, so the saved value is put back, with the status cleared first so that
    // a failed probe does not block the restore.
    const uint32_t saved = ReadHelper(access, Unit(unit, LUTControl));
    access.Write32(Unit(unit, LUTControl), 1, own);
    caps.value[12] = ReadHelper(access, Unit(unit, LUTControl)) & 1;
    own = 0;
    access.Write32(Unit(unit, LUTControl), saved, own);
    return caps;
}

uint32_t ThirdGenFPGAChip::GetMinDriverVersion(int32_t& status)
{
    if (vexa::Failed(status))
        return 0;
    const uint32_t v = Access().Read32(MinDriverVersion, status);
    // Moves the three low bytes to bits 24, 20 and 16: 0x00010203 becomes 0x01230000.
    return ((v >> 16) & 0xFF) << 24 | ((v >> 8) & 0xFF) << 20 | (v & 0xFF) << 16;
}

void ThirdGenFPGAChip::EnableTrigChangedInterrupt(TriggerPinType::Enum pinType, uint32_t line, int32_t& status)
{
    const LineFamily* family = FamilyOf(pinType);
    if (vexa::Failed(status) || family == nullptr)
        return;
    Access().Write32(family->enableRegister, 1u << (family->firstBit + line), status);
}

void ThirdGenFPGAChip::DisableTrigChangedInterrupt(TriggerPinType::Enum pinType, uint32_t line, int32_t& status)
{
    if (const LineFamily* family = FamilyOf(pinType))
        Access().Write32(family->enableRegister, 1u << (family->secondBit + line), status);
}

void ThirdGenFPGAChip::EnableExtTrigInterrupt(uint32_t line, int32_t& status)
{
    EnableTrigChangedInterrupt(TriggerPinType::ExternalTrigger, line, status);
}

void ThirdGenFPGAChip::DisableExtTrigInterrupt(uint32_t line, int32_t& status)
{
    DisableTrigChangedInterrupt(TriggerPinType::ExternalTrigger, line, status);
}

void ThirdGenFPGAChip::EnableQLNKInterrupt(uint32_t line, int32_t& status)
{
    EnableTrigChangedInterrupt(TriggerPinType::Qlnk, line, status);
}

void ThirdGenFPGAChip::DisableQLNKInterrupt(uint32_t line, int32_t& status)
{
    DisableTrigChangedInterrupt(TriggerPinType::Qlnk, line, status);
}

void ThirdGenFPGAChip::EnableIsoInInterrupt(uint32_t line, int32_t& status)
{
    EnableTrigChangedInterrupt(TriggerPinType::IsoInput, line, status);
}

void ThirdGenFPGAChip::DisableIsoInInterrupt(uint32_t line, int32_t& status)
{
    DisableTrigChangedInterrupt(TriggerPinType::IsoInput, line, status);
}

void ThirdGenFPGAChip::EnableIsoOutInterrupt(uint32_t line, int32_t& status)
{
    EnableTrigChangedInterrupt(TriggerPinType::IsoOutput, line, status);
}

void ThirdGenFPGAChip::DisableIsoOutInterrupt(uint32_t line, int32_t& status)
{
    DisableTrigChangedInterrupt(TriggerPinType::IsoOutput, line, status);
}

// Adds the edges in each status register to the per-line counts. It takes no status and reports
// nothing, and it leaves the hand-over to ServiceTrigChanged.
void ThirdGenFPGAChip::LatchTrigChanged()
{
    ChipReaderWriter& access = Access();
    // Reading a status register clears it, and the isolated inputs and outputs share one.
    uint32_t readRegisters[4] = {};
    // Remembers each register already read in this pass, so that the isolated outputs get the
    // value that the read for the inputs has just cleared. There are four slots because there are
    // four sources.
    uint32_t readValues[4] = {};
    uint32_t reads = 0;
    for (auto& source : m_trigChangedSources) {
        if (source->family == nullptr)
            continue;
        const LineFamily& family = *source->family;
        uint32_t s = 0;
        uint32_t i = 0;
        while (i < reads && readRegisters[i] != family.statusRegister)
            ++i;
        if (i < reads) {
            s = readValues[i];
        } else {
            s = ReadHelper(access, family.statusRegister);
            readRegisters[reads] = family.statusRegister;
            readValues[reads++] = s;
        }
        // Drops bits beyond the source's lines: 9 lines give 0x1FF, and 7 give 0x7F.
        const uint32_t lineMask = (1u << source->lineCount) - 1;
        if (((s >> family.firstBit) & lineMask) == 0 && ((s >> family.secondBit) & lineMask) == 0)
            continue;
        for (uint32_t n = 0; n < source->lineCount; ++n) {
            const uint32_t edges = Bit(s, family.firstBit + n) + Bit(s, family.secondBit + n);
            if (edges == 0)
                continue;
            // fetch_add returns the old count, so the edges are added again to compare the new
            // total. Past the limit, the line is flagged and its interrupt switched off, which
            // keeps a noisy input from flooding the interrupt path. Other lines are unaffected.
            if (source->pendingCounts[n].fetch_add(edges) + edges > kEdgeStormLimit) {
                source->overflowed[n] = 1;
                int32_t own = 0;
                DisableTrigChangedInterrupt(source->pinType, n, own);
            }
        }
        source->pending = 1;
    }
}

// Takes the counts by exchanging them with 0, so an edge latched meanwhile goes to this pass or to
// the next. If it falls in this pass, the next may report zero counts. It does not switch a
// storm-disabled line back on; that takes another enable call.
void ThirdGenFPGAChip::ServiceTrigChanged(UserModeInterrupt& collector)
{
    for (auto& source : m_trigChangedSources) {
        if (source->pending.exchange(0) == 0)
            continue;
        // The levels are read now, not when the edges were latched, so they can differ from the
        // level that an edge led to.
        const uint32_t inputs = ReadLineStates(source->pinType);
        for (uint32_t n = 0; n < source->lineCount; ++n) {
            source->latchedCounts[n] = source->pendingCounts[n].exchange(0);
            source->latchedOverflow[n] = source->overflowed[n].exchange(0) != 0 ? 1 : 0;
        }
        if (source->changed != nullptr) {
            int32_t own = 0;
            (collector.*source->changed)(inputs, source->latchedCounts.data(), source->latchedOverflow.data(),
                                         source->lineCount, own);
        }
    }
}

uint32_t ThirdGenFPGAChip::ReadLineStates(TriggerPinType::Enum pinType)
{
    const LineFamily* family = FamilyOf(pinType);
    if (family == nullptr)
        return 0;
    return (ReadHelper(Access(), family->inputRegister) & family->inputMask) >> family->inputShift;
}

// Switches a whole family at once by read-modify-write. Both families share the register, so calls
// must not overlap. Other pin types have no bits here, and the value goes back unchanged.
void ThirdGenFPGAChip::SetTriggerLineFilter(TriggerPinType::Enum pinType, bool enable, int32_t& status)
{
    uint32_t value = Access().Read32(TriggerLineFiltering, status);
    uint32_t bits = 0;
    if (pinType == TriggerPinType::ExternalTrigger)
        bits = kExtTrigFilterBits;
    else if (pinType == TriggerPinType::Qlnk)
        bits = kQlnkFilterBits;
    value = enable ? value | bits : value & ~bits;
    Access().Write32(TriggerLineFiltering, value, status);
}

bool ThirdGenFPGAChip::IsIOBoardPresent(int32_t&)
{
    return (ReadHelper(Access(), TriggerInputStatus) & kIoBoardPresent) != 0;
}

void ThirdGenFPGAChip::SetExtTrigSignalling(uint32_t line, bool value, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    if (line >= m_owner.Traits().numExternalTriggerLines)
        return vexa::SetError(status, kErrBadTriggerLine);
    if (m_owner.Traits().extTrigSignallingSwitchable == 0)
        return vexa::SetError(status, kErrNotSupported);
    uint32_t v = Access().Read32(TriggerResourceMuxControl, status);
    v = (v & ~(1u << line)) | (uint32_t(value) << line);
    Access().Write32(TriggerResourceMuxControl, v, status);
}

void ThirdGenFPGAChip::SetStaticPGState(uint32_t unit, uint32_t state, int32_t& status)
{
    if (unit < kUnits)
        Access().Write32(Unit(unit, PGModeControl), state, status);
}

// Loads the whole pattern before it connects a start source, so a trigger cannot start a
// half-written pattern. An empty or unreadable transition list still writes the initial state and
// the start route.
void ThirdGenFPGAChip::ConfigurePatternGeneration(uint32_t unit, const ThirdGenPGData& data, int32_t& status)
{
    if (vexa::Failed(status) || unit >= kUnits)
        return;
    int32_t sizeStatus = 0;
    const uint32_t n = data.transitions.getCount(&sizeStatus);
    const ThirdGenPGData::Transition* transitions = n != 0 ? data.transitions.getPointer(&sizeStatus) : nullptr;
    const uint32_t count = transitions != nullptr ? n : 0;
    // Only the last transition is examined, so the counts must not be larger anywhere before it; a
    // larger one would run into the output byte of the narrow format.
    const bool wide = count > 0 && transitions[count - 1].count > kPgNarrowCountLimit;
    SetStaticPGState(unit, data.initialState | (data.continuous ? kPgContinuous : 0) | (wide ? kPgWide : 0), status);
    Access().Write32(Unit(unit, LineDivideDownFactor), data.lineDivideDownFactor, status);
    uint32_t state = data.initialState;
    for (uint32_t i = 0; i < count; ++i) {
        // Each transition gives the lines to toggle, while the hardware takes the resulting
        // levels, so the state is carried along. From state 0x01, mask 0x03 gives 0x02; with count
        // 0x100 the narrow word is 0x02000100. The wide format sends the count and then the
        // outputs as two words.
        state ^= transitions[i].toggleMask;
        const uint32_t outputs = state << 24;
        if (wide) {
            Access().Write32(Unit(unit, PGDataInput), transitions[i].count, status);
            Access().Write32(Unit(unit, PGDataInput), outputs, status);
        } else {
            Access().Write32(Unit(unit, PGDataInput), outputs | transitions[i].count, status);
        }
    }
    const auto kind = static_cast<ThirdGenTriggerSourceType::Enum>(data.startSourceKind);
    if (kind != ThirdGenTriggerSourceType::Timing || data.startSourceLine != 0) {
        Map().ReserveDest(unit, TriggerPinType::SpecialOut, ThirdGenSpecialOuts::StartPG, kind, data.startSourceLine,
                          data.startActiveHigh == 0, status);
        return;
    }
    // Start now: one rising edge on the start route.
    const uint32_t owner = Map().ReserveDest(unit, TriggerPinType::SpecialOut, ThirdGenSpecialOuts::StartPG,
                                             ThirdGenTriggerSourceType::Timing, 0, false, status);
    for (uint32_t level : {1u, 0u})
        Map().SetDest(unit, TriggerPinType::SpecialOut, ThirdGenSpecialOuts::StartPG, ThirdGenTriggerSourceType::Timing,
                      level, false, owner, status);
}

void ThirdGenFPGAChip::StopPatternGeneration(uint32_t unit, int32_t& status)
{
    if (unit >= kUnits)
        return;
    Map().ClearDest(unit, TriggerPinType::SpecialOut, ThirdGenSpecialOuts::StartPG, status, true);
    Access().Write32(Unit(unit, LineDivideDownFactor), 0, status);
}

// Connects or releases the four camera control lines and keeps the owner value of each in the
// caller's data, where 0 means not held. The same data must therefore be passed again to change or
// release them.
void ThirdGenFPGAChip::ConfigureCameraControlLineSource(uint32_t unit, bool enable, ThirdGenPGData& data,
                                                        int32_t& status)
{
    if (vexa::Failed(status))
        return;
    ThirdGenTriggerMapChip& map = Map();
    if (!enable) {
        // Releases only lines with a recorded owner, so routes taken by someone else are left
        // alone, and a second disable does nothing.
        for (uint32_t i = 0; i < kCameraControlLines; ++i)
            if (data.controlLines[i].owner != 0) {
                map.ClearDest(unit, TriggerPinType::CameraControl, i, status, true);
                data.controlLines[i].owner = 0;
            }
        return;
    }
    for (uint32_t i = 0; i < kCameraControlLines; ++i) {
        auto& line = data.controlLines[i];
        const auto kind = static_cast<ThirdGenTriggerSourceType::Enum>(line.sourceKind);
        int32_t own = 0;
        // A line that is held and still in use is re-pointed under its existing owner. If its
        // route was released elsewhere, the old owner value is out of date and a new reservation
        // replaces it.
        if (line.owner != 0 && map.IsDestInUse(unit, TriggerPinType::CameraControl, i, own))
            map.SetDest(unit, TriggerPinType::CameraControl, i, kind, line.sourceLine, false, line.owner, status);
        else
            line.owner = map.ReserveDest(unit, TriggerPinType::CameraControl, i, kind, line.sourceLine, false, status);
        if (vexa::Failed(status)) {
            for (uint32_t j = 0; j < i; ++j)
                if (data.controlLines[j].owner != 0) {
                    int32_t clearStatus = 0;
                    map.ClearDest(unit, TriggerPinType::CameraControl, j, clearStatus, true);
                    data.controlLines[j].owner = 0;
                }
            return;
        }
    }
}
