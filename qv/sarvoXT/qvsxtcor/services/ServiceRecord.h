// One registered service as its host holds it: registered and advertised while it lives.
#pragma once

#include "qv/bxl/SmartPtr.h"
#include "qv/bxl/StatusChain.h"
#include "qv/bxl/StringBase.h"
#include "qv/sarvoXT/IService.h"
#include "qv/sarvoXT/IServiceRegistration.h"
#include "qv/sarvoXT/qvsxtcor/AdvertInterface.h"
#include "qv/sarvoXT/qvsxtcor/CoreHold.h"
#include "qv/sarvoXT/qvsxtcor/OwnerGate.h"
#include "qv/sarvoXT/qvsxtcor/RefCountedACEMutexPolicy.h"

#include <cstdint>
#include <map>
#include <mutex>

namespace qv::sarvoXT::XTCore {

class SarvoXTSocket;
class ServiceRegistry;

/// Counted under the registry's lock, the host's holds apart from the core's. Nothing in the core holds a reference
/// for longer than one inbound connect; the host's last release ends the registration and lets go of the service:
/// no connect reaches it afterwards, whatever the core still holds of the record.
class ServiceRecord final : public qv::bxl::RefCountedImplementationEx<IServiceRegistration, RefCountedACEMutexPolicy>
{
public:
    /// Registers and advertises the record; `status` tells how that went. The record comes with one reference,
    /// which `adopt` hands to the host, so that no lookup can see it at count 0 before the host holds it.
    ServiceRecord(ServiceRegistry* registry, const char16_t* name, const char16_t* type, const char16_t* vendor,
                  const char16_t* version, const qv::bxl::SmartPtr<IService>& service, qv::bxl::StatusChain& status);
    /// The host's holder of the record, taking over the construction's reference.
    static qv::bxl::SmartPtr<IServiceRegistration> adopt(ServiceRecord* record);

    /// A host's hold. The last one takes the record out of the registry under the count's lock and lets go of the
    /// service.
    void addRef() override;
    void release() override;
    /// The core's holds, through `RecordPtr`. The last release frees the record; the host's last has ended it.
    void holdByCore() { countUp(); }
    void releaseByCore();

    // IServiceRegistration: nothing is kept for these to report; they leave their arguments as they are.
    void getSockets(qv::bxl::Vector<qv::bxl::SmartPtr<ISocket>>& sockets, qv::bxl::StatusChain& status) override;
    void getClients(qv::bxl::Vector<uint32_t>& clients, qv::bxl::StatusChain& status) override;
    void unregisterService(qv::bxl::StatusChain& status) override;

    /// Offers an inbound socket to the host's service; true when the service took it, and the socket then has the
    /// owner that the service gave. The service's code runs without any lock of the core, and what the core holds of
    /// the host's objects for it is let go of before the call through the gate ends.
    bool connectToService(SarvoXTSocket& socket, uint8_t requestedVersion, uint8_t& grantedVersion,
                          qv::bxl::StatusChain& status);
    void addSocket(SarvoXTSocket& socket);
    void removeSocket(uint16_t socketId);

    const qv::bxl::WideString& key() const { return key_; }
    const AdvertInterface& advertisement() const { return advertisement_; }

private:
    ~ServiceRecord() override;
    /// Withdraws the advertisement and leaves the registry, which may stop the listener: without the count's lock.
    void endRegistration();

    qv::bxl::WideString key_;
    qv::bxl::WideString vendor_;
    qv::bxl::WideString version_;
    OwnerGate<IService> service_;
    ServiceRegistry* registry_;
    AdvertInterface advertisement_;
    // Plain pointers, read by nothing.
    std::mutex socketsLock_;
    std::map<uint16_t, SarvoXTSocket*> sockets_;
    /// Under the registry's lock.
    uint32_t hostHolds_ = 0;
};

/// The core's own hold of a record, counted apart from the host's.
using RecordPtr = CoreHeld<ServiceRecord>;

} // namespace qv::sarvoXT::XTCore
