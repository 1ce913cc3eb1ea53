#include "controller/NetworkVariablesRow.h"

#include "hosts/wirebench/NetBuffers.h"
#include "hosts/wirebench/NetVariable.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace controller {
namespace {

// The row's own codes: negative, so that none reads as one of the module's, which are positive.
constexpr int32_t kNoExport = -1;
/// The variables were subscribed, but the value written did not come back in time.
constexpr int32_t kNoRoundTrip = -2;
constexpr const char* kExport = wirebench::kNetVarSubscribeExport;
/// The item the value goes round through, on the controller's own server.
constexpr const char* kItem = "\\\\localhost\\netvar\\roundtrip";
constexpr uint32_t kTypeDouble = 0;
constexpr uint32_t kDoubleSize = 8;
constexpr uint32_t kFifoDepth = 4;
constexpr double kValue = 42.5;
constexpr auto kPatience = std::chrono::seconds(5);
constexpr auto kLook = std::chrono::milliseconds(1);

} // namespace

Outcome StartNetworkVariables(const LoadedModule& module)
{
    const auto subscribe = reinterpret_cast<wirebench::NetVarSubscribe>(module.Find(kExport));
    if (!subscribe)
        return {kNoExport, std::string("no ") + kExport};
    const wirebench::NBRef out = wirebench::NBCreateSinglePoint(kDoubleSize);
    const wirebench::NBRef in = wirebench::NBCreateFIFO(kDoubleSize, kFifoDepth);
    wirebench::NetVariable reader;
    wirebench::NetVariable writer;
    int32_t status =
        subscribe(kItem, in.first, in.second, 0, kTypeDouble, 0, 0, 1, 1, 1, 0, 0, &reader.unsubscribe, &reader.handle);
    if (status != 0)
        return {status, "the read variable could not be subscribed", Step::Exercise};
    status = subscribe(kItem, out.first, out.second, 0, kTypeDouble, 0, 0, 0, 0, 0, 0, 0, &writer.unsubscribe,
                       &writer.handle);
    if (status != 0)
        return {status, "the write variable could not be subscribed", Step::Exercise};

    const auto start = std::chrono::steady_clock::now();
    wirebench::NBEngineWrite(out, &kValue, kDoubleSize);
    // The engine looks at its FIFO now and then, as its program would.
    while (std::chrono::steady_clock::now() - start < kPatience) {
        while (const auto element = wirebench::NBEngineRead(in)) {
            double value = 0;
            std::memcpy(&value, element->bytes.data(), kDoubleSize);
            if (value != kValue)
                continue;
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            return {0, "one value went round through " + std::string(kExport) + " in " + std::to_string(ms.count()) +
                           " ms"};
        }
        std::this_thread::sleep_for(kLook);
    }
    return {kNoRoundTrip,
            "subscribed, but the value written did not come back within " + std::to_string(kPatience.count()) + " s",
            Step::Exercise};
}

} // namespace controller
