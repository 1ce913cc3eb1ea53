#include "controller/ConfigServerRow.h"

#include "platform/rpc/Runtime.h"
#include "vexacfgs/source/Remote/ConfigurationRegistry.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace controller {
namespace {

constexpr int32_t kEntryMissing = -1;
constexpr int32_t kNotListening = -2;
/// The server sets up its endpoint on threads of its own after the load has returned and only prints a set-up that
/// failed, so the runtime tells of an endpoint that did not open; a set-up that neither fails there nor listens within
/// this time has stalled.
constexpr auto kPatience = std::chrono::seconds(5);
constexpr auto kLook = std::chrono::milliseconds(1);

/// Whether the process's RPC server, which only this module drives, listens on `port`.
bool ListensOn(uint32_t port)
{
    const rpc::Server& server = rpc::ProcessServer();
    return server.Listening() && server.Port() == port;
}

/// Nothing once the server listens on `port`; otherwise why it does not.
std::optional<std::string> AwaitListening(uint32_t port)
{
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!ListensOn(port)) {
        if (port <= UINT16_MAX)
            if (auto failure = rpc::TakeEndpointFailure(static_cast<uint16_t>(port)))
                return std::move(failure->cause);
        if (std::chrono::steady_clock::now() >= deadline)
            return "does not listen on port " + std::to_string(port) + " within " + std::to_string(kPatience.count()) +
                   " s";
        std::this_thread::sleep_for(kLook);
    }
    return std::nullopt;
}

} // namespace

Outcome StartConfigServer(const LoadedModule& module)
{
    // Its entry kpMain shares its name with the driver's, so the module is known by its version export.
    if (module.Find("_ZN12nVEXACFGS25017getCurrentVersionERi") == nullptr)
        return {kEntryMissing, "its version export is missing"};
    // Read as the server reads it.
    const uint32_t port = ConfiguredRemotePort();
    if (auto failure = AwaitListening(port))
        return {kNotListening, std::move(*failure)};
    return {0, "serves the configuration tool on port " + std::to_string(port)};
}

} // namespace controller
