#include "controller/PublishSubscribeRow.h"

#include "qv/bxl/SmartPtr.h"
#include "qv/bxl/StatusChain.h"
#include "qv/bxl/StringBase.h"
#include "qv/sarvoXT/dhvServer/IDHVXT.h"

#include <string>

namespace controller {
namespace {

constexpr int32_t kNoExport = -1;
constexpr char16_t kVendor[] = u"QV";
constexpr char16_t kVersion[] = u"1.0";

using GetInterfaceFunction = qv::sarvoXT::dhvServer::IDHVXT* (*)(unsigned long, qv::bxl::StatusChain&);

struct PublishSubscribeHost
{
    qv::bxl::SmartPtr<qv::sarvoXT::dhvServer::IDHVXT> library;
    qv::bxl::SmartPtr<realtime::ControlEnvironment> environment;
    qv::bxl::SmartPtr<qv::sarvoXT::dhvServer::IDHVXTServer> server;
};

PublishSubscribeHost& Host()
{
    static PublishSubscribeHost host;
    return host;
}

} // namespace

Outcome StartPublishSubscribe(const LoadedModule& module)
{
    using namespace qv::sarvoXT::dhvServer;
    const auto getInterface = reinterpret_cast<GetInterfaceFunction>(module.Find(k_GetInterfaceSymbol));
    if (!getInterface)
        return {kNoExport, "no qv::sarvoXT::dhvServer::GetInterface"};
    PublishSubscribeHost& host = Host();
    qv::bxl::StatusChain status;
    host.library = getInterface(k_DHVXT_INTERFACE_VERSION, status);
    if (!host.library)
        return {status.code(), "the library object could not be had"};
    host.environment = new realtime::ControlEnvironment;
    host.server = host.library->registerControlEnvironment(
        realtime::kControllerName, kVendor, kVersion,
        qv::bxl::SmartPtr<IDHVXTControlEnvironment>(host.environment.get()), status);
    if (!host.server) {
        host.environment.reset();
        host.library.reset();
        return {status.code(), "the control environment could not be registered"};
    }
    host.environment->attach(host.server);
    const std::string name = qv::bxl::WideToAnsi(realtime::kControllerName).c_str();
    return {0, "publishes the real-time items as " + name + "/" +
                   qv::bxl::WideToAnsi(kControlEnvironmentServiceType).c_str()};
}

void StopPublishSubscribe(const LoadedModule&)
{
    PublishSubscribeHost& host = Host();
    if (host.environment)
        host.environment->attach(nullptr);
    if (host.server) {
        qv::bxl::StatusChain status;
        host.server->shutdown(status);
    }
    host.server.reset();
    host.environment.reset();
    host.library.reset();
}

} // namespace controller
