// The smart camera's routing matrix: route registers (offsets in the FPGA window) and the source codes written there.
#pragma once

#include <cstdint>

namespace board::route {

// Destinations.
inline constexpr uint32_t kStartAcq = 0x500;
inline constexpr uint32_t kBufferAndBufList = 0x508;
inline constexpr uint32_t kStopAcq = 0x510;
inline constexpr uint32_t kStartPG = 0x5E0;
inline constexpr uint32_t kIsoOut0 = 0x588;
inline constexpr uint32_t kIsoOutStride = 0x8;
inline constexpr uint32_t kCounterGate[] = {0x5E8, 0x5F0, 0x5F8, 0x6F0};
inline constexpr uint32_t kTriggerDelayCounterGate = 0x6A0;
inline constexpr uint32_t kLightingStrobe5V = 0x6A8;
inline constexpr uint32_t kLightingStrobe24V = 0x6B0;

/// Bit 31 of a route register inverts its source; the rest is the source code.
inline constexpr uint32_t kInvert = 0x80000000;
inline constexpr uint32_t kSourceMask = 0x7FFFFFFF;

// Sources.
inline constexpr uint32_t kLow = 0x00;
inline constexpr uint32_t kHigh = 0x01;
/// Timing signals of the acquisition unit.
inline constexpr uint32_t kTriggerDelayCounterOutput = 0x04;
inline constexpr uint32_t kTransferPending = 0x05;
inline constexpr uint32_t kAcquiring = 0x07;
inline constexpr uint32_t kFrameActive = 0x09;
inline constexpr uint32_t kStrobe = 0x0B;
/// Output of user counter c is kCounterOutput + c.
inline constexpr uint32_t kCounterOutput = 0x10;
/// Pattern-generator output n is kPatternOutput + n.
inline constexpr uint32_t kPatternOutput = 0x20;
inline constexpr unsigned kPatternOutputs = 8;
/// Isolated input n is kIsoInput + n.
inline constexpr uint32_t kIsoInput = 0xA0;

} // namespace board::route
