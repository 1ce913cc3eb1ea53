// The registers of the third-generation FPGA that the transfer and interrupt units use, and their bits. Per-unit
// registers of acquisition unit u lie at u x the unit stride + offset; the Zavenna DMA registers are fixed.
#pragma once

#include "vexa/source/Kernel/Chips/Registers.h"

#include <cstdint>

namespace UnitRegisters {

namespace Fpga = Registers::ThirdGenFPGA;

constexpr uint32_t OfUnit(uint32_t unit, uint32_t offset)
{
    return Fpga::Unit(unit, offset);
}

// Per unit.
inline constexpr uint32_t kTransferControl = Fpga::TransferControl;
inline constexpr uint32_t kLockedIndex = Fpga::LockedIndex;
inline constexpr uint32_t kPresentedImageCount = Fpga::PresentedImageCount;
inline constexpr uint32_t kLostFramesCount = Fpga::LostFramesCount;
inline constexpr uint32_t kIntEnable = Fpga::IntEnable;
inline constexpr uint32_t kIntStatus = Fpga::IntStatus;
inline constexpr uint32_t kAcquiredImageCount = Fpga::AcquiredImageCount;

/// Values of kTransferControl.
namespace TransferControl {
inline constexpr uint32_t kRelease = 0;
inline constexpr uint32_t kLockIndex = 0x10000; // plus the ring slot
inline constexpr uint32_t kLockOldest = 0x20000;
inline constexpr uint32_t kLockNewest = 0x40000;
} // namespace TransferControl

/// Sources of a unit's kIntStatus. In kIntEnable a source's enable bit is its status bit and its disable bit the next
/// one up; a write changes only the sources whose bits it carries.
namespace Int {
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
} // namespace Int

namespace ZavennaDMA {
inline constexpr uint32_t kDMAAddressLSB = Fpga::ZavennaDMA::DMAAddressLSB;
inline constexpr uint32_t kDMAAddressMSB = Fpga::ZavennaDMA::DMAAddressMSB;
inline constexpr uint32_t kDMASize = Fpga::ZavennaDMA::DMASize;
inline constexpr uint32_t kDMAControl = Fpga::ZavennaDMA::DMAControl;
inline constexpr uint32_t kIntEnable = Fpga::ZavennaDMA::IntEnable;
inline constexpr uint32_t kIntStatus = Fpga::ZavennaDMA::IntStatus;
inline constexpr uint32_t kInterLineSize = Fpga::ZavennaDMA::InterLineSize;
inline constexpr uint32_t kPIOLower = Fpga::ZavennaDMA::PIOLower;
inline constexpr uint32_t kPIOUpper = Fpga::ZavennaDMA::PIOUpper;

namespace Control {
inline constexpr uint32_t kStart = 0x1;
inline constexpr uint32_t kStop = 0x2;
/// Written once buffer 0 is programmed: the engine's image counts start again.
inline constexpr uint32_t kZeroCounts = 0x4;
/// Read: the engine is still busy while either bit is set.
inline constexpr uint32_t kBusyMask = 0x3;
} // namespace Control

inline constexpr uint32_t kTransferDone = 0x1;
inline constexpr uint32_t kTransferDoneOn = kTransferDone;
inline constexpr uint32_t kTransferDoneOff = kTransferDone << 1;
/// Bit 0 of the PIO word's first word: the transfer overflowed (acquisition error condition 1).
inline constexpr uint32_t kPIOOverflow = 0x1;
} // namespace ZavennaDMA

} // namespace UnitRegisters
