// The services that hosts registered, by the key "name/type" that peers ask for, compared without regard to case.
// The first record starts the listener, and the last one to go stops it.
#pragma once

#include "qv/bxl/SmartPtr.h"
#include "qv/bxl/StatusChain.h"
#include "qv/bxl/StringBase.h"
#include "qv/sarvoXT/qvsxtcor/RefCountedACEMutexPolicy.h"
#include "qv/sarvoXT/qvsxtcor/connection/CoreServices.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace qv::sarvoXT::XTCore {

class ConnectionManager;
class ServiceRecord;
struct RefusedPort;

/// Each port tried with why it could not be opened, neighbours with the same error as one run ("ports 59110 to
/// 59111: Address already in use; port 59112: Permission denied"), and of a long range only the first and last runs
/// with the count of the ports between.
std::string RefusedPortsText(const std::vector<RefusedPort>& refused);

/// Its lock guards the map and is also the lock of every record's count, so that a lookup cannot meet a record's
/// last release: that release takes the record out of the map under it. Nothing else is taken under it, so that an
/// inbound connect may look a service up while its connection is being processed. The listener lock serialises the
/// changes between an empty and a filled map with starting and stopping the listener; it comes before the
/// registry's lock and before the connection manager's table lock.
class ServiceRegistry final : public ServiceDirectory
{
public:
    explicit ServiceRegistry(ConnectionManager* connectionManager);
    virtual ~ServiceRegistry();
    ServiceRegistry(const ServiceRegistry&) = delete;
    ServiceRegistry& operator=(const ServiceRegistry&) = delete;

    /// 0 when entered and listening; 0x80004005 for a key already registered; the listener's failure otherwise,
    /// whose message names, when no port could be opened, each port tried with the system's error.
    /// `port` receives the listening port.
    void RegisterServiceRecord(ServiceRecord* record, qv::bxl::StatusChain& status, int& port);
    void UnregisterServiceRecord(ServiceRecord* record);
    /// Under the registry's lock, in the release that ends the record: no lookup finds it afterwards.
    void forgetRecord(ServiceRecord* record);
    /// No reference is taken: the caller holds the lock while it uses the record, or takes one under it.
    void findServiceRecordByName(const qv::bxl::WideString& key, ServiceRecord*& record, qv::bxl::StatusChain& status);

    // ServiceDirectory: finds the service and offers it the socket, holding the record meanwhile.
    bool connectToService(const qv::bxl::WideString& serviceName, const SocketMaker& makeSocket,
                          uint8_t requestedVersion, uint8_t& serviceVersion, qv::bxl::StatusChain& status) override;

    RecursiveACEMutex& lock() { return lock_; }
    ConnectionManager* connectionManager() const { return connectionManager_; }

private:
    // WideString orders without regard to case.
    std::map<qv::bxl::WideString, ServiceRecord*> records_;
    RecursiveACEMutex lock_;
    std::mutex listenerLock_;
    ConnectionManager* connectionManager_;
};

} // namespace qv::sarvoXT::XTCore
