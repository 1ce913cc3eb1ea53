/*
 * Builds client requests, screens server replies and converts 32-bit NTP seconds and fractions
 * into nanoseconds counted from 1904.
 */
#include "nQVTimeSync/nSntp/NtpPacket.h"

#include <boost/endian/conversion.hpp>

#include <algorithm>

namespace nQVTimeSync::nSntp {
namespace {

constexpr uint64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr unsigned kFractionBits = 32;

} // namespace

void BuildRequest(std::span<uint8_t> request)
{
    std::ranges::fill(request, uint8_t{0});
    if (!request.empty())
        request[0] = kClientRequestHeader;
}

uint64_t NtpToNanoseconds(uint32_t seconds, uint32_t fraction)
{
    // The product stays below 2^62, so it cannot overflow; the shift rounds down, and 0x80000000
    // gives 500'000'000.
    const uint64_t fractionNanoseconds = (uint64_t{fraction} * kNanosecondsPerSecond) >> kFractionBits;
    // Unsigned, so seconds below the 1904 offset would wrap; `IsUsableReply` rejects such receive
    // and transmit times.
    return uint64_t{seconds} * kNanosecondsPerSecond + fractionNanoseconds -
           uint64_t{kSecondsFrom1900To1904} * kNanosecondsPerSecond;
}

tNtpPacketImplementation::~tNtpPacketImplementation() = default;

uint32_t tNtpPacketImplementation::Word(size_t offset) const
{
    return boost::endian::load_big_u32(m_bytes + offset);
}

bool IsUsableReply(std::span<const uint8_t> reply)
{
    // Must come first: the packet gets only a pointer, without the length.
    if (reply.size() < kNtpHeaderLength)
        return false;
    const tNtpPacketImplementation packet(reply.data());
    return packet.leapIndicator() != kLeapNotSynchronised && packet.receiveSeconds() >= kSecondsFrom1900To1904 &&
           packet.transmitSeconds() >= kSecondsFrom1900To1904;
}

} // namespace nQVTimeSync::nSntp
