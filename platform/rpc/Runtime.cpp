#include "platform/rpc/Runtime.h"

#include "platform/rpc/Settings.h"
#include "platform/util/WholeNumber.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <system_error>

namespace rpc {
namespace {

std::optional<uint16_t> ParsePort(std::string_view text)
{
    const auto port = util::ParseWholeNumber(text, util::NumberForm::digits);
    if (!port || *port == 0 || *port > UINT16_MAX)
        return std::nullopt;
    return static_cast<uint16_t>(*port);
}

struct EndpointFailures
{
    std::mutex lock;
    std::map<uint16_t, EndpointFailure> byPort;
};

EndpointFailures& TheEndpointFailures()
{
    // Never destroyed, as the server is not.
    static EndpointFailures* failures = new EndpointFailures;
    return *failures;
}

/// Keeps the outcome of opening an endpoint on `port` for TakeEndpointFailure.
Status Record(uint16_t port, Status outcome, std::string cause = {})
{
    EndpointFailures& failures = TheEndpointFailures();
    const std::scoped_lock guard(failures.lock);
    if (outcome == status::kOk)
        failures.byPort.erase(port);
    else
        failures.byPort[port] = {outcome, std::move(cause)};
    return outcome;
}

/// What keeps an endpoint from opening, for a status of AddEndpoint.
std::string Cause(Status failure, const std::string& address, uint16_t port, int systemError)
{
    const std::string where = "port " + std::to_string(port);
    if (failure == status::kDuplicateEndpoint)
        return where + " is in use";
    std::string cause = "listening on " + address + " " + where + " failed with status " + std::to_string(failure);
    if (systemError != 0)
        cause += ": " + std::system_category().message(systemError);
    return cause;
}

char* CopyToHeap(const std::string& text)
{
    auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

} // namespace

std::optional<EndpointFailure> TakeEndpointFailure(uint16_t port)
{
    EndpointFailures& failures = TheEndpointFailures();
    const std::scoped_lock guard(failures.lock);
    const auto found = failures.byPort.find(port);
    if (found == failures.byPort.end())
        return std::nullopt;
    EndpointFailure failure = std::move(found->second);
    failures.byPort.erase(found);
    return failure;
}

Server& ProcessServer()
{
    // Never destroyed: call threads may still be ending while the process exits.
    static Server* server = new Server;
    return *server;
}

} // namespace rpc

rpc::Status RpcServerUseProtseqEp(const char* protocolSequence, unsigned, const char* endpoint, void*)
{
    if (!protocolSequence || std::string_view(protocolSequence) != rpc::kTcpProtocolSequence)
        return rpc::status::kProtocolSequenceNotSupported;
    const auto port = endpoint ? rpc::ParsePort(endpoint) : std::nullopt;
    if (!port)
        return rpc::status::kInvalidEndpoint;
    std::string problem;
    const auto address = rpc::ListenAddress(&problem);
    if (!address)
        return rpc::Record(*port, rpc::status::kInvalidNetworkAddress, problem);
    int systemError = 0;
    const rpc::Status status = rpc::ProcessServer().AddEndpoint(*address, *port, &systemError);
    const bool opened = status == rpc::status::kOk;
    return rpc::Record(*port, status, opened ? std::string() : rpc::Cause(status, *address, *port, systemError));
}

rpc::Status RpcServerRegisterIf(const rpc::ServerInterface* interface, void*, void*)
{
    if (!interface)
        return rpc::status::kUnknownInterface;
    return rpc::ProcessServer().Register(*interface);
}

rpc::Status RpcServerUnregisterIf(const rpc::ServerInterface* interface, void*, unsigned waitForCalls)
{
    return rpc::ProcessServer().Unregister(interface, waitForCalls != 0);
}

rpc::Status RpcServerListen(unsigned, unsigned maxCalls, unsigned dontWait)
{
    const rpc::Status status = rpc::ProcessServer().Listen(maxCalls);
    if (status != rpc::status::kOk || dontWait)
        return status;
    return rpc::ProcessServer().WaitStopped();
}

rpc::Status RpcMgmtWaitServerListen()
{
    return rpc::ProcessServer().WaitStopped();
}

rpc::Status RpcMgmtStopServerListening(rpc::BindingHandle binding)
{
    if (binding)
        return rpc::status::kInvalidBinding;
    return rpc::ProcessServer().StopListening();
}

rpc::Status RpcStringBindingCompose(const char* objectUuid, const char* protocolSequence, const char* networkAddress,
                                    const char* endpoint, const char* options, char** stringBinding)
{
    if (!stringBinding)
        return rpc::status::kInvalidStringBinding;
    std::string text;
    if (objectUuid && *objectUuid)
        text.append(objectUuid).append("@");
    if (protocolSequence)
        text.append(protocolSequence).append(":");
    if (networkAddress)
        text.append(networkAddress);
    if ((endpoint && *endpoint) || (options && *options)) {
        text.append("[").append(endpoint ? endpoint : "");
        if (options && *options)
            text.append(",").append(options);
        text.append("]");
    }
    *stringBinding = rpc::CopyToHeap(text);
    return *stringBinding ? rpc::status::kOk : rpc::status::kOutOfResources;
}

rpc::Status RpcStringFree(char** string)
{
    if (string) {
        std::free(*string);
        *string = nullptr;
    }
    return rpc::status::kOk;
}

rpc::Status RpcBindingFromStringBinding(const char* stringBinding, rpc::BindingHandle* binding)
{
    if (!binding)
        return rpc::status::kInvalidBinding;
    *binding = nullptr;
    if (!stringBinding)
        return rpc::status::kInvalidStringBinding;
    std::string_view text = stringBinding;
    if (const auto at = text.find('@'); at != std::string_view::npos) {
        if (!rpc::Uuid::Parse(text.substr(0, at)))
            return rpc::status::kInvalidStringBinding;
        text.remove_prefix(at + 1);
    }
    const auto colon = text.find(':');
    if (colon == std::string_view::npos)
        return rpc::status::kInvalidStringBinding;
    if (text.substr(0, colon) != rpc::kTcpProtocolSequence)
        return rpc::status::kProtocolSequenceNotSupported;
    text.remove_prefix(colon + 1);
    const auto open = text.find('[');
    if (open == std::string_view::npos || !text.ends_with(']'))
        return rpc::status::kInvalidEndpoint;
    const std::string_view host = text.substr(0, open);
    std::string_view endpoint = text.substr(open + 1, text.size() - open - 2);
    endpoint = endpoint.substr(0, endpoint.find(','));
    const auto port = rpc::ParsePort(endpoint);
    if (!port)
        return rpc::status::kInvalidEndpoint;
    if (host.empty())
        return rpc::status::kInvalidNetworkAddress;
    *binding = new (std::nothrow) rpc::Binding(std::string(host), *port);
    return *binding ? rpc::status::kOk : rpc::status::kOutOfResources;
}

rpc::Status RpcBindingFree(rpc::BindingHandle* binding)
{
    if (!binding || !*binding)
        return rpc::status::kInvalidBinding;
    delete *binding;
    *binding = nullptr;
    return rpc::status::kOk;
}

rpc::Status RpcMgmtSetComTimeout(rpc::BindingHandle binding, unsigned milliseconds)
{
    if (!binding)
        return rpc::status::kInvalidBinding;
    binding->SetTimeout(std::chrono::milliseconds(milliseconds));
    return rpc::status::kOk;
}
