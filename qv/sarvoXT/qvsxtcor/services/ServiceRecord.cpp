#include "qv/sarvoXT/qvsxtcor/services/ServiceRecord.h"

#include "platform/os/TestPoint.h"
#include "qv/sarvoXT/Status.h"
#include "qv/sarvoXT/qvsxtcor/connection/SarvoXTSocket.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Options.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Trace.h"
#include "qv/sarvoXT/qvsxtcor/services/ServiceRegistry.h"

#include <ace/Guard_T.h>

#include <exception>

namespace qv::sarvoXT::XTCore {

namespace {

using qv::bxl::StatusChain;
using qv::bxl::WideString;
namespace st = qv::sarvoXT::status;

WideString Text(const char16_t* text)
{
    return WideString(text ? text : u"");
}

WideString Key(const char16_t* name, const char16_t* type)
{
    WideString key = Text(name);
    key.append(u"/");
    key.append(type);
    return key;
}

} // namespace

ServiceRecord::ServiceRecord(ServiceRegistry* registry, const char16_t* name, const char16_t* type,
                             const char16_t* vendor, const char16_t* version,
                             const qv::bxl::SmartPtr<IService>& service, StatusChain& status)
    : RefCountedImplementationEx(&registry->lock()), key_(Key(name, type)), vendor_(Text(vendor)),
      version_(Text(version)), service_(service), registry_(registry),
      advertisement_(uint16_t(Options::integer(Option::SarvoXT_PortBase)))
{
    FunctionTrace trace(k_TagServiceRecordFn, "ServiceRecord::ServiceRecord");
    addRef(); // the construction's reference, handed to the host by adopt
    int port = 0;
    registry_->RegisterServiceRecord(this, status, port);
    if (status.failed())
        return;
    advertisement_.registerServiceWithQJAds(uint16_t(port), name, type, vendor, version, status);
}

qv::bxl::SmartPtr<IServiceRegistration> ServiceRecord::adopt(ServiceRecord* record)
{
    qv::bxl::SmartPtr<IServiceRegistration> held(record);
    record->release();
    return held;
}

void ServiceRecord::addRef()
{
    ACE_Guard<RecursiveACEMutex> guard(registry_->lock());
    ++hostHolds_;
    ++count;
}

void ServiceRecord::release()
{
    bool last = false;
    {
        ACE_Guard<RecursiveACEMutex> guard(registry_->lock());
        if (--hostHolds_ == 0) {
            registry_->forgetRecord(this);
            last = true;
        }
    }
    // Before the count goes down: a connect under way may keep the record, but neither the service nor the
    // registration.
    if (last) {
        service_.letGo();
        endRegistration();
    }
    releaseByCore();
}

void ServiceRecord::releaseByCore()
{
    RecursiveACEMutex& lock = registry_->lock();
    bool last = false;
    lock.lock();
    if (--count == 0) {
        registry_->forgetRecord(this);
        last = true;
    }
    lock.unlock();
    if (last)
        delete this;
}

void ServiceRecord::endRegistration()
{
    // No lookup finds the record any more. On the host's thread, which holds no lock of the core's: a connect under
    // way holds the record on a reactor thread, under its connection's locks, which come after the listener's.
    FunctionTrace trace(k_TagServiceRecordFn, "ServiceRecord::~ServiceRecord");
    advertisement_.unregisterServiceWithQJAds();
    registry_->UnregisterServiceRecord(this);
    if (traceEnabled(k_TagServiceRecord))
        TraceLog(k_TagServiceRecord, "ServiceRecord::~ServiceRecord", "Destroying servicerecord for %s",
                 qv::bxl::WideToAnsi(key_).c_str());
}

ServiceRecord::~ServiceRecord()
{
    std::lock_guard guard(socketsLock_);
    sockets_.clear();
}

void ServiceRecord::getSockets(qv::bxl::Vector<qv::bxl::SmartPtr<ISocket>>&, StatusChain&) {}

void ServiceRecord::getClients(qv::bxl::Vector<uint32_t>&, StatusChain&) {}

void ServiceRecord::unregisterService(StatusChain&) {}

bool ServiceRecord::connectToService(SarvoXTSocket& socket, uint8_t requestedVersion, uint8_t& grantedVersion,
                                     StatusChain& status)
{
    static constexpr const char k_Name[] = "ServiceRecord::connectToService";
    FunctionTrace trace(k_TagServiceRecordFn, k_Name);
    os::TestPoint(k_Name);
    bool taken = false;
    const bool called = service_.call(k_Name, [&](IService& service) {
        // The host's objects that the core holds for the call go before it ends: the offered socket's hold, which
        // may be the last of the host's and let go of the owner, and the owner's reference, which the socket takes.
        qv::bxl::SmartPtr<ISocket> offered(&socket);
        qv::bxl::SmartPtr<ISocketOwner> owner;
        // The service is the host's code: what it throws is a refusal, and goes no further than here.
        try {
            owner = service.onServiceConnect(offered, requestedVersion, grantedVersion, status);
        } catch (const std::exception& error) {
            TraceError(k_Name, "The service raised: %s", error.what());
            owner.reset();
            status.setCode(st::k_GenericFailure);
        } catch (...) {
            TraceError(k_Name, "The service raised an unknown exception");
            owner.reset();
            status.setCode(st::k_GenericFailure);
        }
        if (status.failed() || !owner)
            return;
        socket.owner(owner);
        taken = true;
    });
    if (!called) {
        // Registered without a service, or its host has let go of it: nobody can take the socket.
        status.setCode(st::k_GenericFailure);
        return false;
    }
    if (taken)
        addSocket(socket);
    return taken;
}

void ServiceRecord::addSocket(SarvoXTSocket& socket)
{
    FunctionTrace trace(k_TagServiceRecordFn, "ServiceRecord::addSocket");
    {
        std::lock_guard guard(socketsLock_);
        sockets_.try_emplace(socket.localSocketID(), &socket);
    }
    socket.setServiceRecord(this);
}

void ServiceRecord::removeSocket(uint16_t socketId)
{
    std::lock_guard guard(socketsLock_);
    sockets_.erase(socketId);
}

} // namespace qv::sarvoXT::XTCore
