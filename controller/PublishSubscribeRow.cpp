#include "controller/PublishSubscribeRow.h"

#include "hosts/security/Advertising.h"
#include "qv/bxl/SmartPtr.h"
#include "qv/bxl/StatusChain.h"
#include "qv/bxl/StringBase.h"
#include "qv/sarvoXT/Status.h"
#include "qv/sarvoXT/dhvServer/IDHVXT.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Options.h"

#include <optional>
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

/// The ports that the messaging core tries for its listener, read from its options file by the core's own reading.
struct ListeningRange
{
    int32_t base;
    int32_t count;
};

ListeningRange CoreListeningRange()
{
    using qv::sarvoXT::XTCore::Option;
    using qv::sarvoXT::XTCore::Options;
    // The controller's own copy of the table.
    Options::loadFile();
    const ListeningRange range{Options::integer(Option::SarvoXT_PortBase),
                               Options::integer(Option::SarvoXT_NumPortsToCheck)};
    Options::unload();
    return range;
}

/// Why no port could be had: the core's message names each port it tried with the system's error.
std::string NoPortLine(const qv::bxl::StatusChain& status)
{
    std::string tried;
    if (status.message() && !status.message()->empty())
        tried = std::string(qv::bxl::WideToAnsi(*status.message()).c_str()) + "; ";
    return "the control environment could not be registered: the messaging core could not find a port to listen on (" +
           tried + "the range is SarvoXT_PortBase and SarvoXT_NumPortsToCheck in " +
           qv::sarvoXT::XTCore::k_OptionsFile + ")";
}

/// Where the server listens, when that is not the first port of the core's range: the core opens the first of the
/// range that it can, so those before it could not be opened.
std::string PortLine(const ListeningRange& range)
{
    const std::optional<uint32_t> port = qv::security::host::AdvertisedPort(
        realtime::kControllerName, qv::sarvoXT::dhvServer::kControlEnvironmentServiceType);
    if (!port || int64_t(*port) == range.base)
        return {};
    if (int64_t(*port) < range.base)
        return " on port " + std::to_string(*port);
    const std::string base = std::to_string(range.base) + " (SarvoXT_PortBase)";
    const std::string before = int64_t(*port) == int64_t(range.base) + 1
                                   ? "port " + base
                                   : "ports " + base + " to " + std::to_string(*port - 1);
    return " on port " + std::to_string(*port) + ": " + before + " could not be opened";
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
        if (status.code() == qv::sarvoXT::status::k_NoListeningPort)
            return {status.code(), NoPortLine(status)};
        return {status.code(), "the control environment could not be registered"};
    }
    host.environment->attach(host.server);
    const std::string name = qv::bxl::WideToAnsi(realtime::kControllerName).c_str();
    return {0, "publishes the real-time items as " + name + "/" +
                   qv::bxl::WideToAnsi(kControlEnvironmentServiceType).c_str() + PortLine(CoreListeningRange())};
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
