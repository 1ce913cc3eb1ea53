// The plug-in that serves the remote tool: the interface IRemote over TCP, on a thread of its own.
#pragma once

#include "vexacfgs/source/Server/ConfigPlugin.h"

#include "platform/ksl/Sync.h"
#include "platform/rpc/Interface.h"

#include <mutex>

class ConfigServerPlugin : public ConfigPlugin, public iThread
{
public:
    static std::unique_ptr<ConfigPlugin> Create();

    ConfigServerPlugin();
    ~ConfigServerPlugin() override;

    int32_t Startup() override;
    /// Ends serving however far the server thread has come: a stop before it listens keeps it from listening.
    int32_t Shutdown() override;

private:
    int32_t threadMain(iThreadController* controller) override;

    rpc::ServerInterface m_interface;
    iThreadController* thread = nullptr;
    iSync* stopSignal = nullptr;
    /// Orders the thread's start of listening against a stop.
    std::mutex m_listenLock;
    bool m_stopRequested = false;
};
