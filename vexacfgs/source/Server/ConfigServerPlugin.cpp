#include "vexacfgs/source/Server/ConfigServerPlugin.h"

#include "vexacfgs/source/Remote/RemoteSession.h"
#include "vexacfgs/source/Server/ModuleVersion.h"
#include "vexacfgs/source/Sessions/ConfigSession.h"

#include "vexa/shared/KPFormat.h"

#include "platform/rpc/PasswordCheck.h"
#include "platform/rpc/Remote.h"
#include "platform/rpc/Runtime.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

constexpr unsigned kMaxCalls = 10;
constexpr unsigned kMinCallThreads = 1;

int32_t ConfigOpenManager(rpc::remote::Handle, int32_t engine, char* clientName, char* interfaceName, int32_t* id)
{
    *id = 0;
    if (const int32_t status = SetThreadCore(0); status != 0)
        return status;
    ConfigSession::Reference session;
    return ConfigSession::Open(&session, id, static_cast<SESSION_TYPE>(engine), clientName, kLocalAddress,
                               interfaceName);
}

int32_t ConfigCommandManager(rpc::remote::Handle, int32_t id, int32_t code, ByteStream_struct* in,
                             ByteStream_struct* out)
{
    *out = ByteStream_struct{};
    if (const int32_t status = SetThreadCore(0); status != 0)
        return status;
    ConfigSession::Reference session;
    if (const ConfigStatus status = ConfigSession::FindSession(&session, id); status != kCfgOk)
        return status;
    return session->Command(static_cast<uint32_t>(code), in, out);
}

int32_t ConfigPingManager(rpc::remote::Handle, int32_t id)
{
    ConfigSession::Reference session;
    return ConfigSession::FindSession(&session, id);
}

int32_t ConfigCloseManager(rpc::remote::Handle, int32_t id)
{
    if (const int32_t status = SetThreadCore(0); status != 0)
        return status;
    return ConfigSession::CloseId(id);
}

int32_t ConfigCheckPasswordManager(rpc::remote::Handle, int32_t first, int32_t second)
{
    return D262(first, second);
}

int32_t ConfigQueryVersionManager(rpc::remote::Handle, int32_t* version)
{
    *version = static_cast<int32_t>(nVEXACFGS250::kCurrentVersion);
    return 0;
}

rpc::ServerInterface MakeRemoteInterface()
{
    return rpc::remote::MakeServerInterface<ByteStream_struct>({
        .open = &ConfigOpenManager,
        .command = &ConfigCommandManager,
        .ping = &ConfigPingManager,
        .close = &ConfigCloseManager,
        .checkPassword = &ConfigCheckPasswordManager,
        .queryVersion = &ConfigQueryVersionManager,
    });
}

} // namespace

void* MIDL_user_allocate(size_t size)
{
    return std::malloc(size);
}

void MIDL_user_free(void* pointer)
{
    std::free(pointer);
}

std::unique_ptr<ConfigPlugin> ConfigServerPlugin::Create()
{
    return std::unique_ptr<ConfigPlugin>(new (std::nothrow) ConfigServerPlugin);
}

ConfigServerPlugin::ConfigServerPlugin() : m_interface(MakeRemoteInterface()) {}

ConfigServerPlugin::~ConfigServerPlugin() = default;

int32_t ConfigServerPlugin::Startup()
{
    tStatus status = 0;
    if (!stopSignal) {
        stopSignal = syncOpen(SyncParamEvent(kSyncKindAutoResetEvent), &status);
        if (status < 0)
            return status;
    }
    if (thread)
        return 0;
    {
        std::lock_guard guard(m_listenLock);
        m_stopRequested = false;
    }
    tThreadControllerFactory::tParam param;
    param.thread = this;
    thread = tThreadControllerFactory::create(param, &status);
    if (status < 0 || !thread) {
        syncClose(stopSignal);
        stopSignal = nullptr;
        thread = nullptr;
        return status < 0 ? status : -1;
    }
    return 0;
}

int32_t ConfigServerPlugin::threadMain(iThreadController*)
{
    int32_t status = SetThreadCore(0);
    bool listening = false;
    if (status == 0) {
        const std::string endpoint = std::to_string(RemoteSession::GetRemotePort());
        std::lock_guard guard(m_listenLock);
        if (!m_stopRequested) {
            const char* step = "RpcServerUseProtseqEp";
            status = RpcServerUseProtseqEp(rpc::kTcpProtocolSequence, kMaxCalls, endpoint.c_str(), nullptr);
            if (status == 0) {
                step = "RpcServerRegisterIf";
                status = RpcServerRegisterIf(&m_interface, nullptr, nullptr);
            }
            if (status == 0) {
                step = "RpcServerListen";
                status = RpcServerListen(kMinCallThreads, kMaxCalls, 1);
                if (status == rpc::status::kAlreadyListening)
                    status = 0;
            }
            if (status != 0)
                kpDebugPrintf("[vexacfgs] %s on port %s failed with status = %d\n", step, endpoint.c_str(),
                              static_cast<int>(status));
            listening = status == 0;
        }
    }
    if (listening)
        RpcMgmtWaitServerListen();
    stopSignal->acquire(kSyncWaitForever);
    return 0;
}

int32_t ConfigServerPlugin::Shutdown()
{
    {
        std::lock_guard guard(m_listenLock);
        m_stopRequested = true;
        RpcMgmtStopServerListening(nullptr);
    }
    RpcServerUnregisterIf(&m_interface, nullptr, 1);
    if (stopSignal)
        stopSignal->release();
    if (thread) {
        thread->join();
        tThreadControllerFactory::destroy(thread);
        thread = nullptr;
    }
    if (stopSignal) {
        syncClose(stopSignal);
        stopSignal = nullptr;
    }
    return 0;
}
