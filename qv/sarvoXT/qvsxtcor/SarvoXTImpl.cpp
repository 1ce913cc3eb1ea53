#include "qv/sarvoXT/qvsxtcor/SarvoXTImpl.h"

#include "qv/sarvoXT/Status.h"
#include "qv/sarvoXT/qvsxtcor/ClientTimerManager.h"
#include "qv/sarvoXT/qvsxtcor/OwnerGate.h"
#include "qv/sarvoXT/qvsxtcor/TraceTagManagerImp.h"
#include "qv/sarvoXT/qvsxtcor/connection/ConnectionManager.h"
#include "qv/sarvoXT/qvsxtcor/services/ServiceRecord.h"
#include "qv/sarvoXT/qvsxtcor/services/ServiceRegistry.h"
#include "qv/sarvoXT/qvsxtcor/services/SessionManager.h"
#include "qv/sarvoXT/qvsxtcor/services/UserAuthenticator.h"

#include <ace/Guard_T.h>
#include <ace/Init_ACE.h>

namespace qv::sarvoXT::XTCore {

RecursiveACEMutex SarvoXTImpl::instanceMutex;
SarvoXTImpl* SarvoXTImpl::theLibrary = nullptr;

SarvoXTImpl* SarvoXTImpl::instance()
{
    ACE_Guard<RecursiveACEMutex> guard(instanceMutex);
    if (!theLibrary)
        theLibrary = new SarvoXTImpl;
    return theLibrary;
}

SarvoXTImpl::SarvoXTImpl() : RefCountedImplementationEx(&instanceMutex)
{
    ACE::init();
    // The logger's first use loads the options. Failures show in the trace and in later statuses.
    TraceTagManagerImp::instance()->Initialize(TraceTagManagerImp::k_ConfigurationFile);
    connectionManager_ = std::make_unique<ConnectionManager>();
    pConnectionManagerInstance = connectionManager_.get();
    serviceRegistry_ = std::make_unique<ServiceRegistry>(connectionManager_.get());
    userAuthenticator_ = std::make_unique<UserAuthenticator>(*connectionManager_);
    sessionManager_ = std::make_unique<SessionManager>(*connectionManager_);
    connectionManager_->setServices(serviceRegistry_.get(), userAuthenticator_.get(), sessionManager_.get());
    connectionManager_->init();
    clientTimerManager_ = std::make_unique<ClientTimerManager>(connectionManager_->reactor());
}

void SarvoXTImpl::release()
{
    // Outside instanceMutex, which a call under way may take through the core's interface. A reactor thread never
    // waits here: it would wait for the others while one of them may be waiting for it.
    if (!onReactorThread())
        host_calls::awaitLetGo();
    RefCountedImplementationEx::release();
}

SarvoXTImpl::~SarvoXTImpl()
{
    // Runs under instanceMutex, in the release that dropped the count to 0.
    theLibrary = nullptr;
    clientTimerManager_.reset();
    connectionManager_->fini();
    pConnectionManagerInstance = nullptr;
    // Every socket is gone now, so nothing asks the services any more.
    connectionManager_->setServices(nullptr, nullptr, nullptr);
    sessionManager_.reset();
    userAuthenticator_.reset();
    serviceRegistry_.reset();
    connectionManager_.reset();
    TraceTagManagerImp::instance()->Finalize();
    ACE::fini();
}

qv::bxl::SmartPtr<ISocket> SarvoXTImpl::connect(const ServiceInfo& service, uint8_t version,
                                                const ComPtr<ISarvoSession>& session,
                                                const qv::bxl::SmartPtr<ISocketOwner>& owner,
                                                qv::bxl::StatusChain& status)
{
    qv::bxl::SmartPtr<ISocket> socket;
    connectionManager_->connectToRemoteService(service, version, session, owner, socket, status);
    return socket;
}

qv::bxl::SmartPtr<IServiceRegistration> SarvoXTImpl::registerService(const char16_t* name, const char16_t* type,
                                                                     const char16_t* vendor, const char16_t* version,
                                                                     const qv::bxl::BufferWrapper&,
                                                                     const qv::bxl::SmartPtr<IService>& service,
                                                                     qv::bxl::StatusChain& status)
{
    // The record registers and advertises itself; the host gets it whatever the status says.
    return ServiceRecord::adopt(
        new ServiceRecord(serviceRegistry_.get(), name, type, vendor, version, service, status));
}

qv::bxl::SmartPtr<ITimer> SarvoXTImpl::scheduleTimer(double period, bool repeat, bool startNow, uint32_t handle,
                                                     const qv::bxl::SmartPtr<ITimerOwner>& owner,
                                                     qv::bxl::StatusChain& status)
{
    return clientTimerManager_->scheduleTimer(period, repeat, startNow, handle, owner, status);
}

ISarvoXT* GetInterface(unsigned long version, qv::bxl::StatusChain& status)
{
    status.setCode(status::k_GenericFailure);
    if (version != k_InterfaceVersion) {
        status.setCode(status::k_UnsupportedVersion);
        return nullptr;
    }
    status.setCode(status::k_Success);
    // No reference for the caller: its holder takes one at once.
    return SarvoXTImpl::instance();
}

} // namespace qv::sarvoXT::XTCore
