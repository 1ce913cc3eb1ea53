// The item-details record that the host and the server exchange by reference, in the host's native layout.
#pragma once

#include <cstdint>

namespace qv::sarvoXT::dhvServer {

/// Presence bits of the item details; bits outside this list travel in the mask without a field.
namespace details_bit {
inline constexpr uint32_t k0002 = 0x0002;
inline constexpr uint32_t k0004 = 0x0004;
inline constexpr uint32_t k0008 = 0x0008;
inline constexpr uint32_t k0010 = 0x0010;
inline constexpr uint32_t k0020 = 0x0020;
inline constexpr uint32_t k0040 = 0x0040;
inline constexpr uint32_t kText = 0x0080;
inline constexpr uint32_t k0100 = 0x0100;
inline constexpr uint32_t kMaxBufferCount = 0x0200;
inline constexpr uint32_t kMaxBufferBytes = 0x0400;
inline constexpr uint32_t kFlag0800 = 0x0800;
inline constexpr uint32_t kSingleWriter = 0x1000;
/// What an export with an empty selection hands out.
inline constexpr uint32_t kDefaultSelection = k0002 | k0004 | k0008;
} // namespace details_bit

/// Access bits the server ORs into `value0004` for each subscriber.
inline constexpr uint32_t kDetailsMayRead = 0x10;
inline constexpr uint32_t kDetailsMayWrite = 0x20;

struct ITEMDETAILS
{
    uint32_t mask = 0;
    uint16_t value0002 = 0;
    uint16_t value0008 = 0;
    uint32_t value0004 = 0;
    double value0010 = 0.0;
    double value0020 = 0.0;
    double value0040 = 0.0;
    /// A terminated text, or null. Texts handed out by the server are counted blocks (`DuplicateCountedText`)
    /// that the receiver frees with `FreeCountedText`.
    char16_t* text0080 = nullptr;
    uint16_t value0100 = 0;
    uint32_t maxBufferCount = 0;
    uint32_t maxBufferBytes = 0;
    uint8_t flag0800 = 0;
    uint8_t singleWriter = 0;
};

} // namespace qv::sarvoXT::dhvServer
