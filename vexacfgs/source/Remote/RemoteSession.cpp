#include "vexacfgs/source/Remote/RemoteSession.h"

#include "vexacfgs/source/ConfigSession/AssertionReport.h"
#include "vexacfgs/source/Remote/ConfigurationRegistry.h"

#include "platform/ksl/Registry.h"
#include "platform/rpc/Remote.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

constexpr const char* kRemoteSource = "./source/ConfigSession/RemoteSession";
constexpr int kEngineLine = 473;
constexpr int kBindingLine = 474;
constexpr int kBoundTwiceLine = 497;
constexpr int kCommandInputLine = 546;
constexpr int kCommandOutputLine = 547;
/// Any address that begins so is this controller, whatever follows it.
constexpr std::string_view kLoopbackPrefix = "127.0.0.1";

} // namespace

std::atomic<uint32_t> RemoteSession::globalTimeout{10000};

void RemoteSession::RemoteProcedureCall::SetBinding(rpc::BindingHandle handle)
{
    CheckConsistency(binding == nullptr, "binding == NULL", kRemoteSource, kBoundTwiceLine);
    binding = handle;
}

RemoteSession::OpenCall::OpenCall(SESSION_TYPE type, const char* clientName, const char* interfaceName,
                                  int32_t* session)
    : type(type), clientName(clientName ? clientName : ""), interfaceName(interfaceName ? interfaceName : ""),
      session(session)
{}

int32_t RemoteSession::OpenCall::Execute()
{
    return rpc::remote::ConfigOpen(binding, static_cast<int32_t>(type), clientName, interfaceName, session);
}

int32_t RemoteSession::CloseCall::Execute()
{
    return rpc::remote::ConfigClose(binding, session);
}

int32_t RemoteSession::CommandCall::Execute()
{
    if (!CheckConsistency(in != nullptr, "byteStreamIn", kRemoteSource, kCommandInputLine) ||
        !CheckConsistency(out != nullptr, "byteStreamOut", kRemoteSource, kCommandOutputLine))
        return kCfgErrRemoteException;
    return rpc::remote::ConfigCommand(binding, session, static_cast<int32_t>(code), in, out);
}

int32_t RemoteSession::PingCall::Execute()
{
    return rpc::remote::ConfigPing(binding, session);
}

int32_t RemoteSession::PasswordCall::Execute()
{
    return rpc::remote::ConfigCheckPassword(binding, first, second);
}

int32_t RemoteSession::VersionCall::Execute()
{
    return rpc::remote::ConfigQueryVersion(binding, version);
}

uint32_t RemoteSession::GetRemotePort()
{
    return ConfiguredRemotePort();
}

void RemoteSession::SetGlobalTimeout(uint32_t milliseconds)
{
    globalTimeout = milliseconds;
}

uint32_t RemoteSession::GetGlobalTimeout()
{
    return globalTimeout;
}

RemoteSession::RemoteSession() : timeout(globalTimeout) {}

RemoteSession::RemoteSession(SESSION_TYPE type, const char* clientName, const char* address, const char* interfaceName,
                             int& status)
    : timeout(globalTimeout)
{
    if (status == 0)
        status = RemoteOpen(type, clientName, address, interfaceName);
}

RemoteSession::~RemoteSession()
{
    if (binding[0])
        RemoteClose();
    Unbind();
}

ConfigStatus RemoteSession::Bind(const char* address)
{
    const std::string_view text(address ? address : "");
    const std::string network(text.starts_with(kLoopbackPrefix) ? kLoopbackPrefix : text);
    const std::string endpoint = std::to_string(GetRemotePort());
    char* stringBinding = nullptr;
    ConfigStatus status = RpcStringBindingCompose(nullptr, rpc::kTcpProtocolSequence, network.c_str(), endpoint.c_str(),
                                                  nullptr, &stringBinding);
    for (uint32_t engine = 0; status == 0 && engine < MaxExecutionEngineSize; ++engine)
        status = RpcBindingFromStringBinding(stringBinding, &binding[engine]);
    const ConfigStatus freed = RpcStringFree(&stringBinding);
    return status != 0 ? status : freed;
}

ConfigStatus RemoteSession::Unbind()
{
    for (rpc::BindingHandle& handle : binding)
        if (handle)
            RpcBindingFree(&handle);
    return kCfgOk;
}

ConfigStatus RemoteSession::ExecuteCall(RemoteProcedureCall& call, uint32_t engine)
{
    if (!CheckConsistency(engine < MaxExecutionEngineSize, "engine < MaxExecutionEngineSize", kRemoteSource,
                          kEngineLine))
        return kCfgErrRemoteException;
    if (!CheckConsistency(binding[engine] != nullptr, "binding[engine]", kRemoteSource, kBindingLine))
        return kCfgErrRemoteException;
    try {
        RpcMgmtSetComTimeout(binding[engine], timeout);
        call.SetBinding(binding[engine]);
        return call.Execute();
    } catch (...) {
        return kCfgErrRemoteException;
    }
}

ConfigStatus RemoteSession::RemoteOpen(SESSION_TYPE type, const char* clientName, const char* address,
                                       const char* interfaceName)
{
    OpenCall open(type, clientName, interfaceName, &session);
    ConfigStatus status = Bind(address);
    if (status == kCfgOk)
        status = ExecuteCall(open, 0);
    if (status != kCfgOk)
        Unbind();
    return status;
}

ConfigStatus RemoteSession::RemoteClose()
{
    CloseCall close(session);
    const ConfigStatus status = ExecuteCall(close, 0);
    if (status != kCfgOk)
        return status;
    Unbind();
    session = 0;
    return kCfgOk;
}

ConfigStatus RemoteSession::RemotePing()
{
    PingCall ping(session);
    return ExecuteCall(ping, 0);
}

ConfigStatus RemoteSession::RemoteCommand(uint32_t code, ByteStream_struct* in, ByteStream_struct* out, uint32_t engine)
{
    ByteStream_struct emptyIn;
    ByteStream_struct emptyOut;
    ByteStream_struct* input = in ? in : &emptyIn;
    ByteStream_struct* output = out ? out : &emptyOut;
    CommandCall command(session, code, input, output);
    const ConfigStatus status = ExecuteCall(command, engine);
    ByteStreamRewind(*output);
    if (!out)
        ByteStreamRelease(emptyOut);
    return status;
}

ConfigStatus RemoteSession::RemoteQueryVersion(const char* address, int32_t* version)
{
    RemoteSession query;
    ConfigStatus status = query.Bind(address);
    VersionCall call(version);
    if (status == kCfgOk)
        status = query.ExecuteCall(call, 0);
    query.Unbind();
    return status;
}
