// A run of SNTP replies as a server, or anyone who can reach the source's port, sends them: each reply that the source
// takes becomes a sample for the synchronisation algorithm, which steers a recording engine.
#include "nQVTimeSync/nSntp/NtpPacket.h"
#include "nQVTimeSync/nSntp/SyncAlgorithm.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

using namespace nQVTimeSync;
using namespace nQVTimeSync::nSntp;

namespace {

/// Local time steps on by what the input says; the engine keeps the frequency it is given.
class Engine final : public iWBusTimingEngine
{
public:
    void getLocalTime(uint64_t& value) override { value = local; }
    void getGlobalTime(tWBusGlobalTime& global) override { global.nanoseconds = local; }
    double getFrequency() override { return frequency; }
    void setFrequency(double value) override { frequency = value; }
    void shiftGlobalTime(const int64_t*) override {}

    uint64_t local = 0;
    double frequency = 33'000'000;
};

/// Each record: one byte of reply length (taken modulo the largest reply plus one), the reply, and two bytes by which
/// local time moves before the reply arrives.
constexpr size_t kLocalStepLength = 2;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Engine engine;
    tSyncAlgorithm algorithm;
    algorithm.start(&engine);
    std::span<const uint8_t> rest(data, size);
    while (!rest.empty()) {
        const size_t length = std::min<size_t>(rest[0] % (kNtpAuthenticatedLength + 1), rest.size() - 1);
        // The source reads into a buffer of the largest reply, so the bytes after a short one are zero.
        std::array<uint8_t, kNtpAuthenticatedLength> reply{};
        std::memcpy(reply.data(), rest.data() + 1, length);
        rest = rest.subspan(1 + length);
        uint64_t step = 1;
        for (size_t i = 0; i < kLocalStepLength && !rest.empty(); ++i, rest = rest.subspan(1))
            step = (step << 8) | rest[0];

        tSntpSample sample;
        engine.getLocalTime(sample.localSend);
        engine.local += step;
        if (!IsUsableReply(std::span(reply.data(), length)))
            continue;
        const tNtpPacketImplementation packet(reply.data());
        sample.serverReceive = NtpToNanoseconds(packet.receiveSeconds(), packet.receiveFraction());
        sample.serverTransmit = NtpToNanoseconds(packet.transmitSeconds(), packet.transmitFraction());
        engine.getLocalTime(sample.localReceive);
        sample.globalSend = sample.localSend;
        sample.globalReceive = sample.localReceive;
        algorithm.update(sample);
        algorithm.adjust();
    }
    algorithm.stop();
    return 0;
}
