/*
 * Makes a time source through a loaded module's export and runs it on a software timing engine.
 * StartTimeSource stores both in one static host, where StopTimeSource finds them again. The sntp
 * settings are read after the start, and here they only shape the outcome's text.
 */
#include "controller/TimeSourceRow.h"

#include "hosts/timesync/SoftwareTimingEngine.h"
#include "hosts/timesync/TimeSync.h"

#include <exception>
#include <memory>
#include <string>

namespace controller {
namespace {

constexpr int32_t kNoExport = -1;
constexpr int32_t kSourceFailed = -2;
// What the source itself falls back to when nothing is configured.
constexpr const char* kNoServer = "0.0.0.0";
constexpr int32_t kDefaultPort = 123;

// Members are destroyed in reverse order: the source first, then the engine, then the time base it
// was built on.
struct TimeSyncHost
{
    nQVTimeSync::tCounterTimeBase timeBase;
    std::unique_ptr<nQVTimeSync::tSoftwareTimingEngine> engine;
    boost::shared_ptr<nQVTimeSync::iTimeSource> source;
};

TimeSyncHost& Host()
{
    static TimeSyncHost host;
    return host;
}

} // namespace

Outcome StartTimeSource(const LoadedModule& module)
{
    const auto getSource =
        reinterpret_cast<nQVTimeSync::tGetTimeSourceFunction>(module.Find(nQVTimeSync::kSntpTimeSourceExport));
    if (!getSource)
        return {kNoExport, std::string("no ") + nQVTimeSync::kSntpTimeSourceExport};
    TimeSyncHost& host = Host();
    try {
        host.source = getSource();
    } catch (const std::exception& error) {
        return {kSourceFailed, std::string("the time source could not be made: ") + error.what()};
    }
    host.engine = std::make_unique<nQVTimeSync::tSoftwareTimingEngine>(
        host.timeBase, nQVTimeSync::tSoftwareTimingEngine::Settings{.globalTime = nQVTimeSync::MachineGlobalTime()});
    // The source gets a plain pointer while the host keeps ownership, so the engine has to stay
    // until the source has stopped.
    host.source->start(host.engine.get());

    // The server that the source asks, by the source's own reading: a host name is named with its address.
    const std::string address = nQVTimeSync::nConfigUtil::getConfigAddress("sntp", "address", kNoServer);
    if (address == kNoServer)
        return {0, "time source started; no SNTP server configured"};
    const std::string written = nQVTimeSync::nConfigUtil::getConfigString("sntp", "address", kNoServer);
    const std::string server = written == address ? address : written + " (" + address + ")";
    const int32_t port = nQVTimeSync::nConfigUtil::getConfigInt(
        "sntp", "port", kDefaultPort, nQVTimeSync::nConfigUtil::kFirstPort, nQVTimeSync::nConfigUtil::kLastPort);
    return {0, "time source started; SNTP server " + server + " port " + std::to_string(port)};
}

void StopTimeSource(const LoadedModule&)
{
    TimeSyncHost& host = Host();
    // Null when the export was not found or making the source threw.
    if (host.source)
        host.source->stop();
    // Dropped before the engine whose pointer it was given.
    host.source.reset();
    host.engine.reset();
}

} // namespace controller
