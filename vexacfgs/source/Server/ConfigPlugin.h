// The module's plug-ins: each starts on the module's start-up thread and stops when the module unloads.
#pragma once

#include "platform/ksl/Thread.h"

#include <cstdint>
#include <deque>
#include <memory>

class ConfigPlugin
{
public:
    virtual ~ConfigPlugin() = default;
    virtual int32_t Startup() = 0;
    virtual int32_t Shutdown() = 0;
};

using ConfigPluginFactory = std::unique_ptr<ConfigPlugin> (*)();

/// The plug-ins in creation order, started on a thread of the list's own so that the module's load returns at once.
class ConfigPluginList : public iThread
{
public:
    /// Creates the one list; does nothing when it exists. The status becomes the failure to start the thread.
    static void CreateSingleton(const ConfigPluginFactory* factories, uint32_t count, int32_t& status);
    /// Waits for the start-up thread, stops and deletes every plug-in; nothing without a list.
    static void DestroySingleton();
    /// Whether the module is loaded: between a load that made the list and the unload.
    static bool Exists() { return singleton != nullptr; }

    ~ConfigPluginList() override;

    /// The first non-zero status of the plug-ins, the walk going on past a failure.
    int32_t StartupAll();
    int32_t ShutdownAll();

private:
    ConfigPluginList(const ConfigPluginFactory* factories, uint32_t count, int32_t& status);
    bool Add(ConfigPluginFactory factory);
    int32_t threadMain(iThreadController* controller) override;

    /// The module's one list, between load and unload.
    static ConfigPluginList* singleton;

    std::deque<std::unique_ptr<ConfigPlugin>> m_plugins;
    iThreadController* thread = nullptr;
};
