// The runtime's entry points by their usual names, over one server per process and client bindings made from
// string bindings "ncacn_ip_tcp:host[port]".
#pragma once

#include "platform/rpc/Client.h"
#include "platform/rpc/Interface.h"
#include "platform/rpc/Server.h"

#include <cstdint>
#include <optional>
#include <string>

namespace rpc {

using BindingHandle = Binding*;

/// The process's server, which the entry points below drive.
Server& ProcessServer();

/// The one protocol sequence: connection-oriented RPC over TCP.
inline constexpr const char* kTcpProtocolSequence = "ncacn_ip_tcp";

/// Why RpcServerUseProtseqEp could not open an endpoint, in a user's words: "port 7750 is in use".
struct EndpointFailure
{
    Status status;
    std::string cause;
};

/// The failure of the last RpcServerUseProtseqEp on `port`, taken, so that a later attempt is judged on its own;
/// nothing when it did not fail. A host that waits for its server to listen learns from it at once that it will not.
std::optional<EndpointFailure> TakeEndpointFailure(uint16_t port);

} // namespace rpc

/// Opens the TCP endpoint `endpoint` (a decimal port) on the address of `listen` under [rpc] in platform.ini,
/// 127.0.0.1 by default; kInvalidNetworkAddress when platform.ini is malformed. Calls and the security descriptor are
/// not limited per endpoint.
rpc::Status RpcServerUseProtseqEp(const char* protocolSequence, unsigned maxCalls, const char* endpoint,
                                  void* securityDescriptor);
/// No manager types or entry-point vectors: each procedure of the interface is its own stub.
rpc::Status RpcServerRegisterIf(const rpc::ServerInterface* interface, void* managerType, void* entryPoints);
rpc::Status RpcServerUnregisterIf(const rpc::ServerInterface* interface, void* managerType, unsigned waitForCalls);
/// Serves with at most `maxCalls` calls at once. Without `dontWait` it returns only once listening has stopped.
rpc::Status RpcServerListen(unsigned minThreads, unsigned maxCalls, unsigned dontWait);
rpc::Status RpcMgmtWaitServerListen();
/// Only this process's own server can be stopped: `binding` must be null.
rpc::Status RpcMgmtStopServerListening(rpc::BindingHandle binding);

/// "[object@]protocol:address[endpoint,options]" in a block that RpcStringFree releases.
rpc::Status RpcStringBindingCompose(const char* objectUuid, const char* protocolSequence, const char* networkAddress,
                                    const char* endpoint, const char* options, char** stringBinding);
rpc::Status RpcStringFree(char** string);
/// The endpoint must be given: there is no endpoint mapper.
rpc::Status RpcBindingFromStringBinding(const char* stringBinding, rpc::BindingHandle* binding);
rpc::Status RpcBindingFree(rpc::BindingHandle* binding);
/// The time one call on the binding may take, in milliseconds.
rpc::Status RpcMgmtSetComTimeout(rpc::BindingHandle binding, unsigned milliseconds);
