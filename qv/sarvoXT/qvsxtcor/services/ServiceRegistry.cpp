#include "qv/sarvoXT/qvsxtcor/services/ServiceRegistry.h"

#include "platform/os/Log.h"
#include "qv/sarvoXT/Status.h"
#include "qv/sarvoXT/qvsxtcor/connection/ConnectionManager.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Options.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Trace.h"
#include "qv/sarvoXT/qvsxtcor/services/ServiceRecord.h"

#include <ace/Guard_T.h>

#include <string>
#include <vector>

namespace qv::sarvoXT::XTCore {

namespace {

using qv::bxl::StatusChain;
namespace st = qv::sarvoXT::status;
using Guard = ACE_Guard<RecursiveACEMutex>;

/// Runs of refused ports named at each end of a range that had more: the line stays bounded whatever the range.
constexpr size_t k_RunsShownAtEachEnd = 3;

std::string PortsText(int first, int last)
{
    return first == last ? "port " + std::to_string(first)
                         : "ports " + std::to_string(first) + " to " + std::to_string(last);
}

} // namespace

std::string RefusedPortsText(const std::vector<RefusedPort>& refused)
{
    if (refused.empty()) {
        const int count = Options::integer(Option::SarvoXT_NumPortsToCheck);
        return count <= 0 ? "no port was tried: SarvoXT_NumPortsToCheck is " + std::to_string(count)
                          : "no port was tried: the listener could not be made";
    }
    struct Run
    {
        int first;
        int last;
        std::error_code error;
    };
    std::vector<Run> runs;
    for (const RefusedPort& port : refused) {
        if (!runs.empty() && runs.back().error == port.error && runs.back().last + 1 == port.port)
            runs.back().last = port.port;
        else
            runs.push_back({port.port, port.port, port.error});
    }
    std::string text;
    const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : "; ") + part; };
    const auto addRun = [&add](const Run& run) { add(PortsText(run.first, run.last) + ": " + run.error.message()); };
    // Leaving out fewer than two runs would say no less.
    if (runs.size() <= 2 * k_RunsShownAtEachEnd + 1) {
        for (const Run& run : runs)
            addRun(run);
        return text;
    }
    const size_t tail = runs.size() - k_RunsShownAtEachEnd;
    int64_t hidden = 0;
    for (size_t i = k_RunsShownAtEachEnd; i < tail; ++i)
        hidden += int64_t(runs[i].last) - runs[i].first + 1;
    for (size_t i = 0; i < k_RunsShownAtEachEnd; ++i)
        addRun(runs[i]);
    add(std::to_string(hidden) + " more ports");
    for (size_t i = tail; i < runs.size(); ++i)
        addRun(runs[i]);
    return text + " (" + std::to_string(refused.size()) + " ports in all)";
}

ServiceRegistry::ServiceRegistry(ConnectionManager* connectionManager) : connectionManager_(connectionManager) {}

ServiceRegistry::~ServiceRegistry() = default;

void ServiceRegistry::RegisterServiceRecord(ServiceRecord* record, StatusChain& status, int& port)
{
    FunctionTrace trace(k_TagServiceRegistryFn, "ServiceRegistry::RegisterServiceRecord");
    std::lock_guard listener(listenerLock_);
    status.setCode(st::k_GenericFailure);
    bool entered = false;
    {
        Guard guard(lock_);
        entered = records_.try_emplace(record->key(), record).second;
    }
    if (entered) {
        status.setCode(st::k_Success);
        // Whenever a record is entered and nothing listens, also after a first attempt that failed: a record must
        // never be advertised on a port that nobody serves.
        if (!connectionManager_->listening()) {
            int opened = 0;
            std::vector<RefusedPort> refused;
            const int32_t result = connectionManager_->startListening(opened, refused);
            // The host hears of every port tried and why none could be had. A good status stays as callers know
            // it, so a listener that started after ports it could not open says why in the log.
            if (result == st::k_NoListeningPort)
                status.setStatus(result, qv::bxl::AnsiToWide(RefusedPortsText(refused).c_str()));
            else
                status.setCode(result);
            if (result == st::k_Success && !refused.empty())
                logMsg("qvsxtcor: listens on port %d; not on %s\n", opened, RefusedPortsText(refused).c_str());
        }
    }
    port = connectionManager_->listenPort();
}

void ServiceRegistry::forgetRecord(ServiceRecord* record)
{
    Guard guard(lock_);
    const auto found = records_.find(record->key());
    // A record refused as a duplicate leaves the one registered under its key alone.
    if (found != records_.end() && found->second == record)
        records_.erase(found);
}

void ServiceRegistry::UnregisterServiceRecord(ServiceRecord* record)
{
    FunctionTrace trace(k_TagServiceRegistryFn, "ServiceRegistry::UnregisterServiceRecord");
    std::lock_guard listener(listenerLock_);
    forgetRecord(record);
    bool empty = false;
    {
        Guard guard(lock_);
        empty = records_.empty();
    }
    if (traceEnabled(k_TagServiceRegistry))
        TraceLog(k_TagServiceRegistry, "ServiceRegistry::UnregisterServiceRecord",
                 "Unregistering service record for %s", qv::bxl::WideToAnsi(record->key()).c_str());
    if (empty && connectionManager_->listening()) {
        TraceLog(k_TagServiceRegistry, "ServiceRegistry::UnregisterServiceRecord",
                 "Last service record gone -- closing acceptor to stop listening");
        connectionManager_->stopListening();
    }
}

void ServiceRegistry::findServiceRecordByName(const qv::bxl::WideString& key, ServiceRecord*& record,
                                              StatusChain& status)
{
    FunctionTrace trace(k_TagServiceRegistryFn, "ServiceRegistry::findServiceRecordByName");
    status.setCode(st::k_GenericFailure);
    Guard guard(lock_);
    const auto found = records_.find(key);
    if (found == records_.end())
        return;
    record = found->second;
    status.setCode(st::k_Success);
}

bool ServiceRegistry::connectToService(const qv::bxl::WideString& serviceName, const SocketMaker& makeSocket,
                                       uint8_t requestedVersion, uint8_t& serviceVersion, StatusChain& status)
{
    // The host may release its registration meanwhile on another thread: the core's reference, taken under the lock
    // under which the host's last release takes the record out of the map, keeps the record until the service has
    // answered, though not the service.
    RecordPtr record;
    {
        Guard guard(lock_);
        ServiceRecord* found = nullptr;
        findServiceRecordByName(serviceName, found, status);
        if (status.failed())
            return false;
        record = found;
    }
    SarvoXTSocket* socket = makeSocket(status);
    if (!socket)
        return false;
    return record->connectToService(*socket, requestedVersion, serviceVersion, status);
}

} // namespace qv::sarvoXT::XTCore
