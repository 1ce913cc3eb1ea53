#include "controller/MessagingCoreRow.h"

#include "qv/bxl/SmartPtr.h"
#include "qv/bxl/StatusChain.h"
#include "qv/sarvoXT/ISarvoXT.h"

#include <string>

namespace controller {
namespace {

constexpr int32_t kNoExport = -1;

using GetInterfaceFunction = qv::sarvoXT::ISarvoXT* (*)(unsigned long, qv::bxl::StatusChain&);

qv::bxl::SmartPtr<qv::sarvoXT::ISarvoXT>& Core()
{
    static qv::bxl::SmartPtr<qv::sarvoXT::ISarvoXT> core;
    return core;
}

} // namespace

Outcome StartMessagingCore(const LoadedModule& module)
{
    const auto getInterface =
        reinterpret_cast<GetInterfaceFunction>(module.Find(qv::sarvoXT::XTCore::k_GetInterfaceSymbol));
    if (!getInterface)
        return {kNoExport, "no qv::sarvoXT::XTCore::GetInterface"};
    qv::bxl::StatusChain status;
    qv::sarvoXT::ISarvoXT* core = getInterface(qv::sarvoXT::XTCore::k_InterfaceVersion, status);
    if (!core || status.failed())
        return {status.failed() ? status.code() : kNoExport, "the core could not be built"};
    Core() = core;
    return {0, "messaging core built (interface version " + std::to_string(qv::sarvoXT::XTCore::k_InterfaceVersion) +
                   "); it listens once a service registers"};
}

void StopMessagingCore(const LoadedModule&)
{
    Core().reset();
}

} // namespace controller
