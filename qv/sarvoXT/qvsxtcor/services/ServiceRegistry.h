// The services that hosts registered, by the key "name/type" that peers ask for, compared without regard to case.
// The first record starts the listener, and the last one to go stops it.
#pragma once

#include "qv/bxl/SmartPtr.h"
#include "qv/bxl/StatusChain.h"
#include "qv/bxl/StringBase.h"
#include "qv/sarvoXT/qvsxtcor/RefCountedACEMutexPolicy.h"
#include "qv/sarvoXT/qvsxtcor/connection/CoreServices.h"

#include <map>

namespace qv::sarvoXT::XTCore {

class ConnectionManager;
class ServiceRecord;

/// Its lock is also the lock of every record's count, so that a lookup cannot meet a record's last release; the
/// last release deletes the record under it and unregisters it again on the same thread, hence recursive. It comes
/// before the connection manager's table lock.
class ServiceRegistry final : public ServiceDirectory
{
public:
    explicit ServiceRegistry(ConnectionManager* connectionManager);
    virtual ~ServiceRegistry();
    ServiceRegistry(const ServiceRegistry&) = delete;
    ServiceRegistry& operator=(const ServiceRegistry&) = delete;

    /// 0 when entered and listening; 0x80004005 for a key already registered; the listener's failure otherwise.
    /// `port` receives the listening port.
    void RegisterServiceRecord(ServiceRecord* record, qv::bxl::StatusChain& status, int& port);
    void UnregisterServiceRecord(ServiceRecord* record);
    /// No reference is taken: the caller holds the lock while it uses the record, or takes one under it.
    void findServiceRecordByName(const qv::bxl::WideString& key, ServiceRecord*& record, qv::bxl::StatusChain& status);

    // ServiceDirectory: finds the service and offers it the socket, holding the record meanwhile.
    qv::bxl::SmartPtr<ISocketOwner> connectToService(const qv::bxl::WideString& serviceName, SarvoXTSocket& socket,
                                                     uint8_t requestedVersion, uint8_t& serviceVersion,
                                                     qv::bxl::StatusChain& status) override;

    RecursiveACEMutex& lock() { return lock_; }
    ConnectionManager* connectionManager() const { return connectionManager_; }

private:
    // WideString orders without regard to case.
    std::map<qv::bxl::WideString, ServiceRecord*> records_;
    RecursiveACEMutex lock_;
    ConnectionManager* connectionManager_;
};

} // namespace qv::sarvoXT::XTCore
