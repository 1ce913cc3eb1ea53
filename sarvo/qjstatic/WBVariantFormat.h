// The numbers of the Wirebench type descriptor: element codes, flags and limits, shared by both conversions.
#pragma once

#include <cstdint>

namespace wbvariant {

inline constexpr uint16_t kNamedFlag = 0x4000;
inline constexpr uint16_t kCodeMask = 0x00FF;
inline constexpr uint16_t kVariableDimension = 0xFFFF;

inline constexpr uint8_t kCodeVoid = 0x00;
inline constexpr uint8_t kCodeInt8 = 0x01;
inline constexpr uint8_t kCodeInt16 = 0x02;
inline constexpr uint8_t kCodeInt32 = 0x03;
inline constexpr uint8_t kCodeUInt8 = 0x05;
inline constexpr uint8_t kCodeUInt16 = 0x06;
inline constexpr uint8_t kCodeUInt32 = 0x07;
inline constexpr uint8_t kCodeFloat32 = 0x09;
inline constexpr uint8_t kCodeFloat64 = 0x0A;
inline constexpr uint8_t kCodeBoolean = 0x21;
inline constexpr uint8_t kCodeString = 0x30;
inline constexpr uint8_t kCodeArray = 0x40;
inline constexpr uint8_t kCodeCluster = 0x50;
inline constexpr uint8_t kCodeVariant = 0x53;
inline constexpr uint8_t kCodeTimestamp = 0x54;

/// Word 0 (the length) and word 1 (flags and code).
inline constexpr uint32_t kElementHeaderWords = 2;
inline constexpr uint32_t kStringDimensionWords = 2;
/// The number of dimensions and its two dimension words.
inline constexpr uint32_t kArrayDimensionWords = 3;
inline constexpr uint32_t kTimestampBytes = 16;
inline constexpr uint32_t kMaxNameLength = 255;
inline constexpr uint32_t kMaxElementBytes = 65534;

} // namespace wbvariant
