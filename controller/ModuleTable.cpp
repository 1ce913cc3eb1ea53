#include "controller/ModuleTable.h"

#include "controller/TimeSourceRow.h"
#include "platform/os/SymbolTable.h"

namespace controller {
namespace {

/// The driver starts itself from its static constructors when it is loaded; its exports come with later steps.
Outcome StartDriver(const LoadedModule&)
{
    return {0, "loaded; it exports nothing to exercise yet"};
}

constexpr ModuleRow kModules[] = {
    {"vexa", &StartDriver, nullptr},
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
