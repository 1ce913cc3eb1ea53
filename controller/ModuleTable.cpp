#include "controller/ModuleTable.h"

#include "controller/ConfigServerRow.h"
#include "controller/MessagingCoreRow.h"
#include "controller/NetworkVariablesRow.h"
#include "controller/PublishSubscribeRow.h"
#include "controller/TagEngineRow.h"
#include "controller/TimeSourceRow.h"
#include "platform/os/SymbolTable.h"

namespace controller {
namespace {

/// The driver starts itself from its static constructors when it is loaded, so its entry is only looked up here: a
/// second load event would start it twice. Its acquisition exports come with the acquisition interface.
Outcome StartDriver(const LoadedModule& module)
{
    constexpr int32_t kEntryMissing = -1;
    if (module.Find("kpMain") == nullptr)
        return {kEntryMissing, "its entry kpMain is missing"};
    return {0, "started itself; entry kpMain found"};
}

constexpr ModuleRow kModules[] = {
    {"vexa", &StartDriver, nullptr},
    // After the driver, so that it unloads first: its sessions close the driver's interfaces.
    {"vexacfgs", &StartConfigServer, nullptr},
    {"qvsxtcor", &StartMessagingCore, &StopMessagingCore},
    // After the core, whose interface it takes from the loaded module.
    {"qvdhvxts", &StartPublishSubscribe, &StopPublishSubscribe, "qvsxtcor"},
    // After the server, which the value it sends round goes through.
    {"velnor", &StartNetworkVariables, nullptr, "qvsxtcor"},
    // Reaches the configuration store's modules, which it loads itself.
    {"qv_rovova_plugin_tqs", &StartTagEngine, &StopTagEngine, "tqs"},
    {"sntpsource", &StartTimeSource, &StopTimeSource},
};

} // namespace

void* LoadedModule::Find(const char* symbol) const
{
    char* value = nullptr;
    return symFindByName(sysSymTbl, symbol, &value, nullptr) == OK ? value : nullptr;
}

std::span<const ModuleRow> ModuleTable()
{
    return kModules;
}

} // namespace controller
