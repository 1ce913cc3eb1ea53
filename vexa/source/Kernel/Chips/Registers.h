// Byte offsets of the registers of the chips the driver knows: those the device layer drives, and the register
// maps of the other board families' chips.
// Per-unit registers of the third-generation FPGA lie at unit x kUnitStride + offset.
#pragma once

#include <array>
#include <cstdint>

namespace Registers {

namespace ThirdGenFPGA {

inline constexpr uint32_t kUnitStride = 0x1000;
inline constexpr uint32_t Unit(uint32_t unit, uint32_t offset)
{
    return unit * kUnitStride + offset;
}

inline constexpr uint32_t MinDriverVersion = 0x008;
inline constexpr uint32_t Alive = 0x020;
inline constexpr uint32_t NotAlive = 0x028;
inline constexpr uint32_t BoardHealth = 0x030;
inline constexpr uint32_t AcquisitionControl = 0x050;
inline constexpr uint32_t BufferList = 0x058;
inline constexpr uint32_t BitstreamCameraCapabilities = 0x060;
inline constexpr uint32_t CameraGeneralConfig = 0x070;
inline constexpr uint32_t CameraTapConfigX = 0x078;
inline constexpr uint32_t CameraTapConfigY = 0x080;
inline constexpr uint32_t VerticalDelay = 0x0A0;
inline constexpr uint32_t VerticalDuration = 0x0A8;
inline constexpr uint32_t HorizontalDelay = 0x0B0;
inline constexpr uint32_t HorizontalDuration = 0x0B8;
inline constexpr uint32_t HorizontalFilter = 0x0C0;
inline constexpr uint32_t TrimmerLineMask = 0x0C8;
inline constexpr uint32_t TestImageFrameSize = 0x0D0;
inline constexpr uint32_t TestImageLineSize = 0x0D8;
inline constexpr uint32_t TestImageControl = 0x0F0;
inline constexpr uint32_t DatapathControl = 0x200;
inline constexpr uint32_t DatapathStatus = 0x208;
inline constexpr uint32_t Arming = 0x210;
inline constexpr uint32_t TransferControl = 0x220;
inline constexpr uint32_t LockedIndex = 0x228;
inline constexpr uint32_t PresentedImageCount = 0x230;
inline constexpr uint32_t LostFramesCount = 0x238;
inline constexpr uint32_t IntEnable = 0x250;
inline constexpr uint32_t IntStatus = 0x258;
inline constexpr uint32_t TTLIntEnable = 0x270;
inline constexpr uint32_t TTLIntStatus = 0x278;
inline constexpr uint32_t IsoIntEnable = 0x280;
inline constexpr uint32_t IsoIntStatus = 0x288;
inline constexpr uint32_t QLNKIntEnable = 0x290;
inline constexpr uint32_t QLNKIntStatus = 0x298;
inline constexpr uint32_t TriggerMode = 0x300;
inline constexpr uint32_t TriggeringAndAcqGateControl = 0x308;
inline constexpr uint32_t StopFrames = 0x310;
inline constexpr uint32_t LineDivideDownFactor = 0x318;
inline constexpr uint32_t TTLOutputEnable = 0x320;
inline constexpr uint32_t QLNKAndControlLineOutputEnable = 0x328;
inline constexpr uint32_t TriggerLineFiltering = 0x330;
inline constexpr uint32_t IsoStatus = 0x338;
inline constexpr uint32_t TriggerInputStatus = 0x340;
inline constexpr uint32_t QLNKInputStatus = 0x348;
inline constexpr uint32_t BinarizationLowerLimit = 0x360;
inline constexpr uint32_t BinarizationUpperLimit = 0x368;
inline constexpr uint32_t LUTControl = 0x370;
inline constexpr uint32_t AcquiredImageCount = 0x380;
inline constexpr uint32_t QuadratureControl = 0x388;
inline constexpr uint32_t QuadratureCounterValueLow = 0x390;
inline constexpr uint32_t QuadratureCounterValueHigh = 0x394;
inline constexpr uint32_t QuadratureScaleValue = 0x398;
inline constexpr uint32_t PGModeControl = 0x3A0;
inline constexpr uint32_t PGDataInput = 0x3A8;
inline constexpr uint32_t PGMissedGateCount = 0x3B8;
inline constexpr uint32_t CameraRGBConfig = 0x3E8;
inline constexpr uint32_t NumUserCountersAndEncoders = 0x400;
inline constexpr uint32_t TriggerResourceMuxControl = 0x468;
inline constexpr uint32_t ExposureCounterControl = 0x880;
inline constexpr uint32_t ExposureCounterLightingRampUpWidth = 0x888;
inline constexpr uint32_t ExposureCounterWidth = 0x890;
inline constexpr uint32_t TriggerDelayCounterControl = 0x868;
inline constexpr uint32_t TriggerDelayCounterDelay = 0x870;
inline constexpr uint32_t TriggerDelayCounterWidth = 0x878;

namespace Sentech {
inline constexpr uint32_t AFEConfig = 0x4C0;
inline constexpr uint32_t SensorConfig = 0x4D0;
} // namespace Sentech

namespace Lighting {
inline constexpr uint32_t Control = 0x4E0;
inline constexpr uint32_t Status = 0x4E8;
inline constexpr uint32_t Arming = 0x4F0;
} // namespace Lighting

namespace ZavennaDMA {
inline constexpr uint32_t DMAAddressLSB = 0x800;
inline constexpr uint32_t DMAAddressMSB = 0x808;
inline constexpr uint32_t DMASize = 0x810;
inline constexpr uint32_t DMAControl = 0x818;
inline constexpr uint32_t IntEnable = 0x820;
inline constexpr uint32_t IntStatus = 0x828;
inline constexpr uint32_t DMATotalTransferCountLower = 0x830;
inline constexpr uint32_t DMATotalTransferCountUpper = 0x838;
inline constexpr uint32_t NByteInterruptThreshold = 0x840;
inline constexpr uint32_t InterLineSize = 0x848;
inline constexpr uint32_t PIOLower = 0x850;
inline constexpr uint32_t PIOUpper = 0x858;

/// Written to DMAControl, and what it reads.
namespace DMAControlBits {
inline constexpr uint32_t kStart = 0x1;
inline constexpr uint32_t kStop = 0x2;
/// Written once buffer 0 is programmed: the engine's image counts start again.
inline constexpr uint32_t kZeroCounts = 0x4;
/// Read: the engine is still busy while either bit is set.
inline constexpr uint32_t kBusyMask = 0x3;
/// Read: a busy engine may still be reset.
inline constexpr uint32_t kResettable = 0x10000;
} // namespace DMAControlBits

/// The one source of the engine's IntStatus, switched like the units' sources (its off bit is the next one up).
inline constexpr uint32_t kTransferDone = 0x1;
/// Bit 0 of the PIO word's first word: the transfer overflowed (acquisition error condition 1).
inline constexpr uint32_t kPIOOverflow = 0x1;
} // namespace ZavennaDMA

/// A unit's AcquisitionControl.
namespace AcquisitionControlBits {
/// Control word 0x0C alone, or with control word 0xC4.
inline constexpr uint32_t kControl0C = 0x1;
inline constexpr uint32_t kControl0CWithC4 = 0x2;
inline constexpr uint32_t kNeedYChip = 0x10;
inline constexpr uint32_t kNeedZChip = 0x20;
inline constexpr uint32_t kImage = 0x40;
/// Set unless the trigger rearms fast.
inline constexpr uint32_t kSlowRearm = 0x80;
inline constexpr uint32_t kControlC4 = 0x100;
} // namespace AcquisitionControlBits

/// A unit's CameraGeneralConfig: time slots, the general-configuration field, taps and DVAL mode at these shifts,
/// the polarities of the camera's valid signals, and bit 3, which is always set.
namespace CameraGeneralConfigBits {
inline constexpr uint32_t kTimeSlotsShift = 24;
inline constexpr uint32_t kGeneralConfigShift = 16;
inline constexpr uint32_t kTapsShift = 8;
inline constexpr uint32_t kDvalModeShift = 4;
inline constexpr uint32_t kAlwaysSet = 0x8;
inline constexpr uint32_t kDvalHighTrue = 0x4;
inline constexpr uint32_t kLvalHighTrue = 0x2;
inline constexpr uint32_t kFvalHighTrue = 0x1;
} // namespace CameraGeneralConfigBits

/// A unit's CameraTapConfigX and CameraTapConfigY: the pixel extractor in bits 16 to 19, taps per zone from bit 8,
/// zones from bit 0; and CameraRGBConfig: phantom components from bit 8, bits per component from bit 0.
inline constexpr uint32_t kTapsPerZoneShift = 8;
inline constexpr uint32_t kPhantomComponentsShift = 8;

/// A unit's LUTControl.
namespace LUTControlBits {
inline constexpr uint32_t kBinarize = 0x1;
inline constexpr uint32_t kLookup = 0x10;
} // namespace LUTControlBits

/// A unit's TestImageControl, beside the image's kind in the low bits; TestImageFrameSize and TestImageLineSize
/// hold the size in their high half and the blanking in their low half.
namespace TestImageControlBits {
inline constexpr uint32_t kEnable = 0x10;
inline constexpr uint32_t kFvalHighTrue = 0x20;
inline constexpr uint32_t kSizeShift = 16;
} // namespace TestImageControlBits

/// A unit's HorizontalFilter: the bytes dropped at the start of the first word and at the end of the last, and a
/// bit for each that says whether any are.
namespace HorizontalFilterBits {
inline constexpr uint32_t kLeadingSkipShift = 12;
inline constexpr uint32_t kTrailingSkipShift = 8;
inline constexpr uint32_t kLeadingSkip = 0x10;
inline constexpr uint32_t kTrailingSkip = 0x1;
} // namespace HorizontalFilterBits

/// A unit's TrimmerLineMask: the Y taps in the high half, a mask bit for each of the eight trimmer lines below.
namespace TrimmerLineMaskBits {
inline constexpr uint32_t kAllLines = 0xFF;
inline constexpr uint32_t kYTapsShift = 16;
} // namespace TrimmerLineMaskBits

/// Written to a unit's Arming, and what it reads.
namespace ArmingBits {
inline constexpr uint32_t kRun = 0x1;
/// Written: stop; read: the stop is still in progress.
inline constexpr uint32_t kStop = 0x2;
inline constexpr uint32_t kReset = 0x40000000;
/// Written once, after the FPGA has answered its liveness test.
inline constexpr uint32_t kPowerOn = 0x80000000;
} // namespace ArmingBits

/// Requests of a unit's TransferControl.
namespace TransferControlBits {
inline constexpr uint32_t kRelease = 0;
inline constexpr uint32_t kLockIndex = 0x10000; // plus the ring slot
inline constexpr uint32_t kLockOldest = 0x20000;
inline constexpr uint32_t kLockNewest = 0x40000;
} // namespace TransferControlBits

/// Sources of a unit's IntStatus. In IntEnable a source's enable bit is its status bit and its disable bit the next
/// one up; a write changes only the sources whose bits it carries.
namespace IntBits {
inline constexpr uint32_t kSerial = 0x1;
inline constexpr uint32_t kLockGranted = 0x4;
inline constexpr uint32_t kLostFrame = 0x10;
inline constexpr uint32_t kAcqError1 = 0x40;
inline constexpr uint32_t kAcqUnit = 0x100;
inline constexpr uint32_t kEngineStopped = 0x200;
inline constexpr uint32_t kLightingShortCircuit = 0x400;
inline constexpr uint32_t kFrameStart = 0x1000;
inline constexpr uint32_t kFrameEnd = 0x2000;
/// Device-wide, in unit 0's register only.
inline constexpr uint32_t kDeviceError = 0x4000;
inline constexpr uint32_t kTriggerLines = 0x10000;
inline constexpr uint32_t kAcqError3 = 0x100000;
inline constexpr uint32_t kAcqError5 = 0x1000000;

/// The word that switches `source` off.
constexpr uint32_t Off(uint32_t source)
{
    return source << 1;
}

/// Switches on the serial source of every unit, and in unit 0 the trigger lines too.
inline constexpr uint32_t kStartUnit0 = kTriggerLines | kSerial;
inline constexpr uint32_t kStartOtherUnit = kSerial;
/// Switches off every source that the units switch on, except the lighting and condition-5 sources; the device-wide
/// sources only in unit 0.
inline constexpr uint32_t kShutOtherUnit = Off(kSerial) | Off(kLockGranted) | Off(kLostFrame) | Off(kAcqError1) |
                                           Off(kAcqUnit) | Off(kFrameStart) | Off(kAcqError3);
inline constexpr uint32_t kShutUnit0 = kShutOtherUnit | Off(kDeviceError) | Off(kTriggerLines);
static_assert(kShutUnit0 == 0x0022A2AA && kShutOtherUnit == 0x002022AA);
} // namespace IntBits

/// The control words of the user, trigger-delay and exposure counters.
namespace CounterControlBits {
/// A pulse train, or a single pulse.
inline constexpr uint32_t kTrain = 0x1;
inline constexpr uint32_t kSingle = 0x2;
/// Every gate edge starts the counter again, or only the first one does.
inline constexpr uint32_t kRetriggered = 0x4;
inline constexpr uint32_t kTriggeredOnce = 0x8;
/// The gate counts in the acquisition unit's time: 0x100 for unit 0, 0x200 for unit 1. These bits survive an arm
/// or a disarm.
inline constexpr uint32_t kUnit0 = 0x100;
inline constexpr uint32_t kUnit1 = 0x200;
inline constexpr uint32_t kUnitMask = kUnit0 | kUnit1;
inline constexpr uint32_t kArm = 0x40000000;
inline constexpr uint32_t kDisarm = 0x80000000;
} // namespace CounterControlBits

/// One register of each of the user counters 0 to 5, `Shift` bytes after the counter's control register.
template <uint32_t Shift>
struct UserCounterRegister
{
    static constexpr uint32_t C0_Offset = 0x410 + Shift;
    static constexpr uint32_t C1_Offset = 0x430 + Shift;
    static constexpr uint32_t C2_Offset = 0x450 + Shift;
    static constexpr uint32_t C3_Offset = 0x470 + Shift;
    static constexpr uint32_t C4_Offset = 0x1500 + Shift;
    static constexpr uint32_t C5_Offset = 0x1518 + Shift;
    static constexpr std::array<uint32_t, 6> Cx_Offset{C0_Offset, C1_Offset, C2_Offset,
                                                       C3_Offset, C4_Offset, C5_Offset};
};
using UserCounterControl = UserCounterRegister<0x00>;
using UserCounterDelay = UserCounterRegister<0x08>;
using UserCounterWidth = UserCounterRegister<0x10>;
inline constexpr uint32_t kUserCounterCount = UserCounterControl::Cx_Offset.size();

/// Bits of QuadratureControl, one of each for acquisition units 0 and 1.
namespace QuadratureControlBits {
inline constexpr std::array<uint32_t, 2> ClearScaler_AcqUnitx{0x1000, 0x2000};
/// The bits a write of the clear-scaler bit may change.
inline constexpr std::array<uint32_t, 2> ClearScalerMask_AcqUnitx{0x1000, 0x2000};
} // namespace QuadratureControlBits

/// The registers of an I2C window, from the window's start.
namespace I2CWindow {
// clang-format off
namespace Control { inline constexpr uint32_t RawOffset = 0x00; }
namespace Status { inline constexpr uint32_t RawOffset = 0x08; }
namespace ReadAddress { inline constexpr uint32_t RawOffset = 0x10; }
namespace ReadData { inline constexpr uint32_t RawOffset = 0x18; }
namespace WriteAddress { inline constexpr uint32_t RawOffset = 0x20; }
namespace WriteData { inline constexpr uint32_t RawOffset = 0x28; }
// clang-format on
} // namespace I2CWindow

/// The I2C window of the LM83 temperature sensor.
namespace LM83Window {
inline constexpr uint32_t BaseOffset = 0x650;
// clang-format off
namespace Control { inline constexpr uint32_t Offset = BaseOffset + I2CWindow::Control::RawOffset; }
namespace Status { inline constexpr uint32_t Offset = BaseOffset + I2CWindow::Status::RawOffset; }
namespace ReadAddress { inline constexpr uint32_t Offset = BaseOffset + I2CWindow::ReadAddress::RawOffset; }
namespace ReadData { inline constexpr uint32_t Offset = BaseOffset + I2CWindow::ReadData::RawOffset; }
namespace WriteAddress { inline constexpr uint32_t Offset = BaseOffset + I2CWindow::WriteAddress::RawOffset; }
namespace WriteData { inline constexpr uint32_t Offset = BaseOffset + I2CWindow::WriteData::RawOffset; }
// clang-format on
} // namespace LM83Window

} // namespace ThirdGenFPGA

/// Offsets into the trigger map's own window, which starts 0x500 into the FPGA's.
namespace ThirdGenTriggerMap {

inline constexpr uint32_t kWindowOffset = 0x500;
inline constexpr uint32_t kWindowSize = 0x200;

/// A register of each acquisition unit: unit 1's lies 0x100 after unit 0's.
template <uint32_t AcqUnit0>
struct AcqUnitRegister
{
    static constexpr uint32_t AcqUnit0_Offset = AcqUnit0;
    static constexpr uint32_t AcqUnit1_Offset = AcqUnit0 + 0x100;
    static constexpr std::array<uint32_t, 2> AcqUnitx_Offset{AcqUnit0_Offset, AcqUnit1_Offset};
};
using StartAcqTrigger = AcqUnitRegister<0x000>;
using BufferAndBufListTrigger = AcqUnitRegister<0x008>;
using StopAcqTrigger = AcqUnitRegister<0x010>;
using ItemPresence = AcqUnitRegister<0x018>;
using ControlOut0To3Start = AcqUnitRegister<0x020>;
using StartPG = AcqUnitRegister<0x0E0>;

inline constexpr uint32_t TTLOut0To8Start = 0x040;
inline constexpr uint32_t IsoOut0To3Start = 0x088;
inline constexpr uint32_t QLNKOut0To7Start = 0x0A0;
inline constexpr uint32_t TriggerDelayCounterGate = 0x1A0;
inline constexpr uint32_t LightingStrobe5V = 0x1A8;
inline constexpr uint32_t LightingStrobe24V = 0x1B0;
namespace CounterGate {
inline constexpr uint32_t Gate0_Offset = 0x0E8;
inline constexpr uint32_t Gate1_Offset = 0x0F0;
inline constexpr uint32_t Gate2_Offset = 0x0F8;
inline constexpr uint32_t Gate3_Offset = 0x1F0;
inline constexpr uint32_t Gate4_Offset = 0x140;
inline constexpr uint32_t Gate5_Offset = 0x148;
inline constexpr std::array<uint32_t, 6> Gatex_Offset{Gate0_Offset, Gate1_Offset, Gate2_Offset,
                                                      Gate3_Offset, Gate4_Offset, Gate5_Offset};
} // namespace CounterGate

/// Consecutive lines of a family lie this far apart.
inline constexpr uint32_t kLineStride = 8;

} // namespace ThirdGenTriggerMap

/// The bus-master DMA channels of the PLUX bridge: channel n (1 to 3) at 0x400 + n x 0x100; index 0 is channel 1.
namespace PLUX {
template <uint32_t InChannel>
struct ChannelRegister
{
    static constexpr uint32_t CH1_Offset = 0x400 + 1 * 0x100 + InChannel;
    static constexpr uint32_t CH2_Offset = 0x400 + 2 * 0x100 + InChannel;
    static constexpr uint32_t CH3_Offset = 0x400 + 3 * 0x100 + InChannel;
    static constexpr std::array<uint32_t, 3> CHx_Offset{CH1_Offset, CH2_Offset, CH3_Offset};
};
using CHOR = ChannelRegister<0x00>;
using CHCR = ChannelRegister<0x04>;
using TCR = ChannelRegister<0x08>;
using MCR = ChannelRegister<0x0C>;
using MAR = ChannelRegister<0x10>;
using DCR = ChannelRegister<0x14>;
using DAR = ChannelRegister<0x18>;
using LKCR = ChannelRegister<0x1C>;
using LKAR = ChannelRegister<0x20>;
using LLKAR = ChannelRegister<0x24>;
using BAR = ChannelRegister<0x28>;
using BCR = ChannelRegister<0x2C>;
using SAR = ChannelRegister<0x30>;
using CHSR = ChannelRegister<0x3C>;
using FCR = ChannelRegister<0x40>;
using FIFO = ChannelRegister<0x80>;
} // namespace PLUX

/// The control FPGA's event interrupts: event e lies in register 3 - e / 8.
namespace ControlFPGA {
struct EventIntRegister
{
    static constexpr uint32_t Reg0_Offset = 0xA0;
    static constexpr uint32_t Reg1_Offset = 0xA4;
    static constexpr uint32_t Reg2_Offset = 0xA8;
    static constexpr uint32_t Reg3_Offset = 0xAC;
    static constexpr std::array<uint32_t, 4> Regx_Offset{Reg0_Offset, Reg1_Offset, Reg2_Offset, Reg3_Offset};
    static constexpr std::array<uint32_t, 32> RegOffsetFromEventNum = [] {
        std::array<uint32_t, 32> table{};
        for (uint32_t event = 0; event < table.size(); ++event)
            table[event] = Regx_Offset[3 - event / 8];
        return table;
    }();
};
struct EventIntStatus : EventIntRegister
{};
struct EventIntClear : EventIntRegister
{};
} // namespace ControlFPGA

/// The QTM timing chip: counters G0 to G3, U4 and U5, and the internal triggers TG0 to TG7.
namespace QTM {
/// A register of counters G0 to G3 alone: G2 and G3 lie 0x100 after G0 and G1.
template <uint32_t G0, uint32_t G1>
struct GRegister
{
    static constexpr uint32_t G0_Offset = G0;
    static constexpr uint32_t G1_Offset = G1;
    static constexpr uint32_t G2_Offset = G0 + 0x100;
    static constexpr uint32_t G3_Offset = G1 + 0x100;
    static constexpr std::array<uint32_t, 4> Gx_Offset{G0_Offset, G1_Offset, G2_Offset, G3_Offset};
};
/// A register of all six counters: U4 and U5 lie 0x200 after G0 and G1.
template <uint32_t G0, uint32_t G1>
struct CRegister : GRegister<G0, G1>
{
    static constexpr uint32_t U4_Offset = G0 + 0x200;
    static constexpr uint32_t U5_Offset = G1 + 0x200;
    static constexpr std::array<uint32_t, 6> Cx_Offset{G0, G1, G0 + 0x100, G1 + 0x100, U4_Offset, U5_Offset};
};
/// A register that each pair of counters shares.
template <uint32_t G01>
struct PairRegister
{
    static constexpr uint32_t G01_Offset = G01;
    static constexpr uint32_t G23_Offset = G01 + 0x100;
    static constexpr uint32_t U45_Offset = G01 + 0x200;
    static constexpr std::array<uint32_t, 6> Cx_Offset{G01_Offset, G01_Offset, G23_Offset,
                                                       G23_Offset, U45_Offset, U45_Offset};
};
namespace Counter {
using Status = PairRegister<0x008>;
using Command = CRegister<0x00C, 0x00E>;
using HWSave = GRegister<0x010, 0x014>;
using SWSave = GRegister<0x018, 0x01C>;
using Mode = CRegister<0x034, 0x036>;
using LoadA = CRegister<0x038, 0x040>;
using LoadB = CRegister<0x03C, 0x044>;
using InputSelect = CRegister<0x048, 0x04A>;
using Reset = PairRegister<0x090>;
using CountingMode = CRegister<0x0B0, 0x0B2>;
using SecondGate = GRegister<0x0B4, 0x0B6>;
} // namespace Counter

/// A register of each internal trigger group TG0 to TG7, at `At(group)`.
template <uint32_t (*At)(uint32_t)>
struct TGRegister
{
    static constexpr uint32_t TG0_Offset = At(0), TG1_Offset = At(1), TG2_Offset = At(2), TG3_Offset = At(3),
                              TG4_Offset = At(4), TG5_Offset = At(5), TG6_Offset = At(6), TG7_Offset = At(7);
    static constexpr std::array<uint32_t, 8> TGx_Offset{TG0_Offset, TG1_Offset, TG2_Offset, TG3_Offset,
                                                        TG4_Offset, TG5_Offset, TG6_Offset, TG7_Offset};
};
/// Groups in pairs, two bytes apart, pairs eight bytes apart; or every group four bytes on.
template <uint32_t Base>
constexpr uint32_t Paired(uint32_t group)
{
    return Base + group / 2 * 8 + group % 2 * 2;
}
template <uint32_t Base>
constexpr uint32_t Spaced(uint32_t group)
{
    return Base + group * 4;
}
namespace IntTrig {
using LevelEdge = TGRegister<&Paired<0x660>>;
using CounterSelect = TGRegister<&Paired<0x680>>;
using Combination = TGRegister<&Spaced<0x6A0>>;
} // namespace IntTrig
} // namespace QTM

/// The Korrin queues Q0 to Q3, 0x10 apart.
namespace Korrin {
template <uint32_t Q0>
struct QueueRegister
{
    static constexpr uint32_t Q0_Offset = Q0;
    static constexpr uint32_t Q1_Offset = Q0 + 0x10;
    static constexpr uint32_t Q2_Offset = Q0 + 0x20;
    static constexpr uint32_t Q3_Offset = Q0 + 0x30;
    static constexpr std::array<uint32_t, 4> Qx_Offset{Q0_Offset, Q1_Offset, Q2_Offset, Q3_Offset};
};
using WSA = QueueRegister<0x00>;
using BD = QueueRegister<0x04>;
using LD = QueueRegister<0x08>;
} // namespace Korrin

} // namespace Registers
