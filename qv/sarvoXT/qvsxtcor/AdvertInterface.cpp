#include "qv/sarvoXT/qvsxtcor/AdvertInterface.h"

#include "platform/os/SymbolTable.h"
#include "qv/bxl/osdep/Atomic.h"
#include "qv/sarvoXT/Status.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Trace.h"

namespace qv::sarvoXT::XTCore {

namespace {

constexpr uint8_t k_Reserved[8] = {};
constexpr uint32_t k_AdvertisementKind = 2;

/// The advertising service, as the system's symbol table names it; null when it is not loaded.
AdvertiseNonSarvoServiceFunction* FindAdvertiser()
{
    char* address = nullptr;
    if (symFindByName(sysSymTbl, k_AdvertiseNonSarvoServiceSymbol, &address, nullptr) != OK)
        return nullptr;
    return reinterpret_cast<AdvertiseNonSarvoServiceFunction*>(address);
}

const char* Narrow(const char16_t* text, qv::bxl::NarrowString& keep)
{
    keep = qv::bxl::WideToAnsi(text ? text : u"");
    return keep.c_str();
}

} // namespace

AdvertInterface::AdvertInterface(uint16_t port) : port_(port)
{
    qv::bxl::osdep::AtomicSet(&count_, 1);
}

AdvertInterface::~AdvertInterface()
{
    qv::bxl::osdep::AtomicDestroy(&count_);
}

int32_t AdvertInterface::QueryInterface(const qv::bxl::Guid& id, void** object)
{
    if (!object)
        return status::k_NullPointer;
    *object = nullptr;
    if (id != IID_IUnknown && id != IID_ISARVOPUBLISHER)
        return status::k_NoInterface;
    *object = static_cast<ISarvoPublisher*>(this);
    AddRef();
    return status::k_Success;
}

uint32_t AdvertInterface::AddRef()
{
    return uint32_t(qv::bxl::osdep::AtomicIncrement(&count_));
}

uint32_t AdvertInterface::Release()
{
    const int32_t count = qv::bxl::osdep::AtomicDecrement(&count_);
    if (count == 0)
        delete this;
    return uint32_t(count);
}

int32_t AdvertInterface::Subscribe(ISarvoSocket*, ISarvoSocketReceiver*&)
{
    return status::k_Success;
}

int32_t AdvertInterface::OnConnectionChange(IHosts*)
{
    return status::k_Success;
}

void AdvertInterface::registerServiceWithQJAds(uint16_t port, const char16_t* name, const char16_t* type,
                                               const char16_t* vendor, const char16_t* version,
                                               qv::bxl::StatusChain& status)
{
    static constexpr const char* k_Function = "AdvertInterface::registerServiceWithQJAds";
    FunctionTrace trace(k_TagAdvertisingFn, k_Function);
    status.setCode(status::k_GenericFailure);
    port_ = port;
    AdvertiseNonSarvoServiceFunction* advertise = FindAdvertiser();
    if (!advertise) {
        TraceError(k_Function, "no advertising service is loaded");
        return;
    }
    const int32_t result =
        advertise(name, type, vendor, version, k_Reserved, k_AdvertisementKind, port, publisher(), &advertisement_);
    if (traceEnabled(k_TagAdvertising)) {
        qv::bxl::NarrowString n, t, vd, vs;
        TraceLog(k_TagAdvertising, k_Function,
                 "Register Service '%s', type '%s', vendor '%s', version '%s', succeeded '%s', ad '%p'",
                 Narrow(name, n), Narrow(type, t), Narrow(vendor, vd), Narrow(version, vs), result >= 0 ? "yes" : "no",
                 static_cast<void*>(advertisement_));
    }
    if (result < 0) {
        // A failed announcement hands nothing back.
        advertisement_ = nullptr;
        return status.setCode(result);
    }
    status.setCode(status::k_Success);
}

void AdvertInterface::unregisterServiceWithQJAds()
{
    FunctionTrace trace(k_TagAdvertisingFn, "AdvertInterface::unregisterServiceWithQJAds");
    TraceLog(k_TagAdvertising, "AdvertInterface::unregisterServiceWithQJAds", "Unregister Service ad='%p'",
             static_cast<void*>(advertisement_));
    if (advertisement_) {
        advertisement_->Release();
        advertisement_ = nullptr;
    }
}

} // namespace qv::sarvoXT::XTCore
