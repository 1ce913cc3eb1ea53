#include "controller/ModuleTable.h"

#include "controller/ConfigServerRow.h"
#include "controller/DriverRow.h"
#include "controller/MessagingCoreRow.h"
#include "controller/NetworkVariablesRow.h"
#include "controller/PublishSubscribeRow.h"
#include "controller/TagEngineRow.h"
#include "controller/TimeSourceRow.h"
#include "platform/os/SymbolTable.h"

#include <vector>

namespace controller {
namespace {

constexpr ModuleRow kModules[] = {
    // Loads the image services for the frames it saves.
    {"vexa", &StartDriver, nullptr, {"qvpixsvc"}},
    // After the driver, so that it unloads first: its sessions close the driver's interfaces. It drives the driver,
    // which it loads by name.
    {"vexacfgs", &StartConfigServer, nullptr, {"vexa"}},
#if QV_BUILDS_MESSAGING_CORE
    // A target that the messaging core is not built for (it runs on ACE) has no rows for it and those it carries.
    {"qvsxtcor", &StartMessagingCore, &StopMessagingCore, {}, os::SettingsReader::messagingCore},
    // After the core, whose interface it takes from the loaded module.
    {"qvdhvxts", &StartPublishSubscribe, &StopPublishSubscribe, {"qvsxtcor"}},
    // After the server, which the value it sends round goes through.
    {"velnor", &StartNetworkVariables, nullptr, {"qvsxtcor", "qvdhvxts"}, os::SettingsReader::networkVariables},
#endif
    // Reaches the configuration store's modules, which it loads itself.
    {"qv_rovova_plugin_tqs", &StartTagEngine, &StopTagEngine, {"tqs", "tqsutils"}},
    {"sntpsource", &StartTimeSource, &StopTimeSource, {}, os::SettingsReader::timeSource},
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

tKPMainEntryPoint EntryPointLoggedSince(size_t eventsBefore)
{
    const std::vector<ksl::PackageEvent> events = ksl::GetPackageEvents();
    for (size_t i = eventsBefore; i < events.size(); ++i)
        if (events[i].event == kKPMainLoad)
            return events[i].entryPoint;
    return nullptr;
}

} // namespace controller
