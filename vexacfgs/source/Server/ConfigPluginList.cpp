#include "vexacfgs/source/Server/ConfigPlugin.h"

#include "platform/ksl/Status.h"

#include <new>

ConfigPluginList* ConfigPluginList::singleton = nullptr;

void ConfigPluginList::CreateSingleton(const ConfigPluginFactory* factories, uint32_t count, int32_t& status)
{
    if (singleton)
        return;
    ConfigPluginList* list = new (std::nothrow) ConfigPluginList(factories, count, status);
    singleton = list;
    if (list && status >= 0)
        return;
    if (status >= 0)
        status = kKslStatusOutOfMemory;
    delete list;
    singleton = nullptr;
}

void ConfigPluginList::DestroySingleton()
{
    delete singleton;
    singleton = nullptr;
}

ConfigPluginList::ConfigPluginList(const ConfigPluginFactory* factories, uint32_t count, int32_t& status)
{
    for (uint32_t i = 0; i < count; ++i)
        Add(factories[i]);
    tThreadControllerFactory::tParam param;
    param.thread = this;
    thread = tThreadControllerFactory::create(param, &status);
    if (!thread && status >= 0)
        status = kKslStatusOutOfMemory;
}

ConfigPluginList::~ConfigPluginList()
{
    if (thread) {
        thread->join();
        tThreadControllerFactory::destroy(thread);
    }
    ShutdownAll();
    m_plugins.clear();
}

bool ConfigPluginList::Add(ConfigPluginFactory factory)
{
    std::unique_ptr<ConfigPlugin> plugin = factory ? factory() : nullptr;
    if (!plugin)
        return false;
    m_plugins.push_back(std::move(plugin));
    return true;
}

int32_t ConfigPluginList::StartupAll()
{
    int32_t result = 0;
    for (const auto& plugin : m_plugins)
        if (const int32_t status = plugin->Startup(); status != 0 && result == 0)
            result = status;
    return result;
}

int32_t ConfigPluginList::ShutdownAll()
{
    int32_t result = 0;
    for (const auto& plugin : m_plugins)
        if (const int32_t status = plugin->Shutdown(); status != 0 && result == 0)
            result = status;
    return result;
}

int32_t ConfigPluginList::threadMain(iThreadController*)
{
    StartupAll();
    return 0;
}
