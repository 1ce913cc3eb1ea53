#include "controller/TagEngineRow.h"

#include "hosts/tags/TagEngine.h"
#include "platform/os/Log.h"

#include <exception>
#include <memory>
#include <string>
#include <thread>

namespace controller {
namespace {

constexpr int32_t kNoExport = -1;
constexpr int32_t kNoPlugIn = -2;
constexpr int32_t kLoadFailed = -3;
constexpr const char* kExport = "qv_rovova_plugin_tqs_GetPlugInInterface";
constexpr unsigned long kConfigurationPlugIn = qv::tagger::interface_id::kConfigurationPlugIn;

using GetPlugInInterface = qv::tagger::plugin::IPlugIn* (*)(qv::tagger::plugin::IPlugInRx*);

struct TagEngineHost
{
    std::unique_ptr<qv::tagger::host::TagEngine> engine;
    qv::tagger::plugin::IPlugIn* plugIn = nullptr;
    /// The engine's thread: it delivers what the plug-in posts, the store's changes, while the controller serves.
    std::jthread serving;
};

TagEngineHost& Host()
{
    static TagEngineHost host;
    return host;
}

std::string LastReport(const qv::tagger::host::TagEngine& engine)
{
    return engine.reports().empty() ? std::string("no report") : engine.reports().back();
}

} // namespace

Outcome StartTagEngine(const LoadedModule& module)
{
    const auto getPlugIn = reinterpret_cast<GetPlugInInterface>(module.Find(kExport));
    if (!getPlugIn)
        return {kNoExport, std::string("no ") + kExport};
    TagEngineHost& host = Host();
    host.engine = std::make_unique<qv::tagger::host::TagEngine>();
    // The engine logs what its plug-ins report: what they loaded, and what failed.
    host.engine->onReport([](const std::string& report) { logMsg("tag engine: %s\n", report.c_str()); });
    host.plugIn = getPlugIn(host.engine.get());
    auto* lookup = dynamic_cast<qv::tagger::IGetInterface*>(host.plugIn);
    auto* configuration =
        lookup ? dynamic_cast<qv::tagger::plugin::IConfigurationPlugIn*>(lookup->getInterface(kConfigurationPlugIn))
               : nullptr;
    // The plug-in writes the engine's item classes to the store as it is made and then reads the configuration from
    // it: when a full disk or a stored setting stops that, the tag engine does not serve, and the other modules do.
    if (!configuration) {
        const std::string report = LastReport(*host.engine);
        StopTagEngine(module);
        return {kNoPlugIn, "the configuration plug-in could not be made: " + report, Step::StartOnTheState};
    }
    try {
        configuration->loadInitialConfig();
    } catch (const std::exception& error) {
        StopTagEngine(module);
        return {kLoadFailed, std::string("the configuration could not be loaded: ") + error.what(),
                Step::StartOnTheState};
    }
    host.engine->serve();
    const size_t items = host.engine->items().size();
    // From here on the plug-in is called on the engine's thread alone, until that ends.
    host.serving = std::jthread([&queues = host.engine->queues()](std::stop_token stop) { queues.serveUntil(stop); });
    return {0, "configuration loaded from the store: " + std::to_string(items) + " items"};
}

void StopTagEngine(const LoadedModule&)
{
    TagEngineHost& host = Host();
    if (host.serving.joinable()) {
        host.serving.request_stop();
        host.serving.join();
    }
    if (host.plugIn)
        std::exchange(host.plugIn, nullptr)->release();
    host.engine.reset();
}

} // namespace controller
