// The record of one SNTP exchange: the server's two timestamps between the engine's times around them.
#pragma once

#include <cstdint>

namespace nQVTimeSync::nSntp {

/// Local times are in engine units; the others are nanoseconds since 1904-01-01 00:00:00.
struct tSntpSample
{
    uint64_t localSend = 0;
    uint64_t globalSend = 0;
    uint64_t serverReceive = 0;
    uint64_t serverTransmit = 0;
    uint64_t localReceive = 0;
    uint64_t globalReceive = 0;
};

} // namespace nQVTimeSync::nSntp
