// The NTP packet as an SNTP client sends and reads it, and the conversion of its timestamps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace nQVTimeSync::nSntp {

/// The NTP header, and the header with the authenticator area of key identifier and digest.
inline constexpr size_t kNtpHeaderLength = 48;
inline constexpr size_t kNtpAuthenticatedLength = 68;

/// Leap indicator 0, version 4, mode 3 (client): the first byte of every request; the rest is zero.
inline constexpr uint8_t kClientRequestHeader = 0x23;

/// Byte offsets of the fields that are read.
inline constexpr size_t kReceiveTimestampOffset = 32;
inline constexpr size_t kTransmitTimestampOffset = 40;

/// The leap indicator is the top two bits of the first byte; 3 means the server's clock is not synchronised.
inline constexpr unsigned kLeapIndicatorShift = 6;
inline constexpr unsigned kLeapNotSynchronised = 3;

/// From 1900-01-01, where NTP counts from, to 1904-01-01, where the engine counts from: 1,460 days.
inline constexpr uint32_t kSecondsFrom1900To1904 = 126'144'000;

/// The request of the given length: the client header and zeros.
void BuildRequest(std::span<uint8_t> request);

/// An NTP timestamp (seconds and 2^-32 fractions since 1900) as nanoseconds since 1904, modulo 2^64.
uint64_t NtpToNanoseconds(uint32_t seconds, uint32_t fraction);

/// A read-only view of a received packet; the bytes must hold at least the NTP header.
class tNtpPacketImplementation
{
public:
    explicit tNtpPacketImplementation(const uint8_t* bytes) : m_bytes(bytes) {}
    virtual ~tNtpPacketImplementation();

    unsigned leapIndicator() const { return m_bytes[0] >> kLeapIndicatorShift; }
    uint32_t receiveSeconds() const { return Word(kReceiveTimestampOffset); }
    uint32_t receiveFraction() const { return Word(kReceiveTimestampOffset + 4); }
    uint32_t transmitSeconds() const { return Word(kTransmitTimestampOffset); }
    uint32_t transmitFraction() const { return Word(kTransmitTimestampOffset + 4); }

private:
    uint32_t Word(size_t offset) const;

    const uint8_t* m_bytes;
};

/// False for a reply that would give no usable time: shorter than the header, from an unsynchronised server, or
/// with a timestamp before 1904, as a server that has never been set sends (zero among them).
bool IsUsableReply(std::span<const uint8_t> reply);

} // namespace nQVTimeSync::nSntp
