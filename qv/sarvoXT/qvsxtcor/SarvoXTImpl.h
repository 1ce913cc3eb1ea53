// The one core object that the module's export hands to hosts: connections, service registrations and timers.
#pragma once

#include "qv/sarvoXT/ISarvoXT.h"
#include "qv/sarvoXT/qvsxtcor/RefCountedACEMutexPolicy.h"

#include <memory>

namespace qv::sarvoXT::XTCore {

class ClientTimerManager;
class ConnectionManager;
class ServiceRegistry;
class SessionManager;
class UserAuthenticator;

/// Built by the first `GetInterface(5)` and torn down by the release that drops its count to 0, under
/// `instanceMutex`; the next `GetInterface(5)` builds a new one, reading the options and the trace configuration
/// again. A host lets go of its registrations, timers and sockets before its last release of the core.
class SarvoXTImpl final : public qv::bxl::RefCountedImplementationEx<ISarvoXT, RefCountedACEMutexPolicy>
{
public:
    static SarvoXTImpl* instance();

    /// A host's release, after it has let go of its sockets, timers and registrations: it waits, for a bounded time,
    /// until no core thread still runs or releases what they held of the host, so that the host may unload its
    /// module afterwards.
    void release() override;

    qv::bxl::SmartPtr<ISocket> connect(const ServiceInfo& service, uint8_t version,
                                       const ComPtr<ISarvoSession>& session,
                                       const qv::bxl::SmartPtr<ISocketOwner>& owner,
                                       qv::bxl::StatusChain& status) override;
    qv::bxl::SmartPtr<IServiceRegistration> registerService(const char16_t* name, const char16_t* type,
                                                            const char16_t* vendor, const char16_t* version,
                                                            const qv::bxl::BufferWrapper& data,
                                                            const qv::bxl::SmartPtr<IService>& service,
                                                            qv::bxl::StatusChain& status) override;
    qv::bxl::SmartPtr<ITimer> scheduleTimer(double period, bool repeat, bool startNow, uint32_t handle,
                                            const qv::bxl::SmartPtr<ITimerOwner>& owner,
                                            qv::bxl::StatusChain& status) override;

    /// Serialises the core's creation with its counting and its end.
    static RecursiveACEMutex instanceMutex;

private:
    SarvoXTImpl();
    ~SarvoXTImpl() override;

    static SarvoXTImpl* theLibrary;

    std::unique_ptr<ClientTimerManager> clientTimerManager_;
    std::unique_ptr<ConnectionManager> connectionManager_;
    // The connection manager's services; they outlive its connections and sockets.
    std::unique_ptr<ServiceRegistry> serviceRegistry_;
    std::unique_ptr<UserAuthenticator> userAuthenticator_;
    std::unique_ptr<SessionManager> sessionManager_;
};

} // namespace qv::sarvoXT::XTCore
