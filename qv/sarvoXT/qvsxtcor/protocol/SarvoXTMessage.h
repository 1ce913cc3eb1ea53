// One message as the core handles it in memory, and its 14-byte header on the wire.
#pragma once

#include <cstdint>

namespace qv::sarvoXT::XTCore {

/// The header is big-endian, unlike the control bodies; peers rely on both.
struct SarvoXTMessage
{
    static constexpr uint16_t k_Sync = 0x4337;
    static constexpr uint32_t k_HeaderSize = 14;
    /// What every sender writes in byte 9; receivers do not look at it.
    static constexpr uint8_t k_FixedByte = 1;
    static constexpr uint16_t k_NoId = 0xFFFF;

    uint32_t bodyLength() const { return bodyLength_; }

    /// Writes the 14 header bytes at `out`.
    void writeHeader(uint8_t* out) const;
    /// Takes the fields from the 14 bytes at `in`; the sync word is taken as it is, for the caller to check.
    void readHeader(const uint8_t* in);

    uint16_t sync_ = k_Sync;
    uint32_t headerLength_ = k_HeaderSize;
    uint32_t bodyLength_ = 0;
    uint16_t flags_ = 0;
    uint16_t sourceID_ = k_NoId;
    uint16_t destinationID_ = k_NoId;
    uint8_t type_ = 0;
    uint8_t fixedByte_ = 0;
    /// Not owned; in a received message it points into the receiver's buffer, valid while the message is handled.
    const char* body_ = nullptr;
};

} // namespace qv::sarvoXT::XTCore
