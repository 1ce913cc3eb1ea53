#include "qv/sarvoXT/qvsxtcor/services/ServiceRegistry.h"

#include "qv/sarvoXT/Status.h"
#include "qv/sarvoXT/qvsxtcor/connection/ConnectionManager.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Trace.h"
#include "qv/sarvoXT/qvsxtcor/services/ServiceRecord.h"

#include <ace/Guard_T.h>

namespace qv::sarvoXT::XTCore {

namespace {

using qv::bxl::StatusChain;
namespace st = qv::sarvoXT::status;
using Guard = ACE_Guard<RecursiveACEMutex>;

} // namespace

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
            status.setCode(connectionManager_->startListening(opened));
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

qv::bxl::SmartPtr<ISocketOwner> ServiceRegistry::connectToService(const qv::bxl::WideString& serviceName,
                                                                  const SocketMaker& makeSocket,
                                                                  uint8_t requestedVersion, uint8_t& serviceVersion,
                                                                  StatusChain& status)
{
    // The host may release its registration meanwhile on another thread: the reference, taken under the lock under
    // which the last release takes the record out of the map, keeps the record until the service has answered.
    qv::bxl::SmartPtr<ServiceRecord> record;
    {
        Guard guard(lock_);
        ServiceRecord* found = nullptr;
        findServiceRecordByName(serviceName, found, status);
        if (status.failed())
            return {};
        record = found;
    }
    SarvoXTSocket* socket = makeSocket(status);
    if (!socket)
        return {};
    qv::bxl::SmartPtr<ISocketOwner> owner;
    record->connectToService(*socket, requestedVersion, serviceVersion, owner, status);
    return owner;
}

} // namespace qv::sarvoXT::XTCore
