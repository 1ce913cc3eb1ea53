// The messaging core as its hosts see it: connections to remote services, registration of local services, timers.
// The module's one export hands out the core.
#pragma once

#include "platform/util/Export.h"
#include "qv/bxl/BufferWrapper.h"
#include "qv/bxl/RefCounted.h"
#include "qv/bxl/SmartPtr.h"
#include "qv/bxl/StatusChain.h"
#include "qv/sarvoXT/ISarvoSession.h"
#include "qv/sarvoXT/IService.h"
#include "qv/sarvoXT/IServiceRegistration.h"
#include "qv/sarvoXT/ISocket.h"
#include "qv/sarvoXT/ISocketOwner.h"
#include "qv/sarvoXT/ITimer.h"
#include "qv/sarvoXT/ITimerOwner.h"
#include "qv/sarvoXT/ServiceInfo.h"

#include <cstdint>

namespace qv::sarvoXT {

class ISarvoXT : public qv::bxl::RefCountedInterface<ISarvoXT>
{
public:
    /// `version` is the service protocol version that the host asks for; `session` may be empty.
    virtual qv::bxl::SmartPtr<ISocket> connect(const ServiceInfo& service, uint8_t version,
                                               const ComPtr<ISarvoSession>& session,
                                               const qv::bxl::SmartPtr<ISocketOwner>& owner,
                                               qv::bxl::StatusChain& status) = 0;
    /// Peers reach the service by name and type, compared without regard to case. The record comes back even when
    /// the status tells that the registration failed; the registration ends when the host releases it.
    virtual qv::bxl::SmartPtr<IServiceRegistration> registerService(const char16_t* name, const char16_t* type,
                                                                    const char16_t* vendor, const char16_t* version,
                                                                    const qv::bxl::BufferWrapper& data,
                                                                    const qv::bxl::SmartPtr<IService>& service,
                                                                    qv::bxl::StatusChain& status) = 0;
    /// `period` in seconds; `handle` comes back in every tick.
    virtual qv::bxl::SmartPtr<ITimer> scheduleTimer(double period, bool repeat, bool startNow, uint32_t handle,
                                                    const qv::bxl::SmartPtr<ITimerOwner>& owner,
                                                    qv::bxl::StatusChain& status) = 0;
    ~ISarvoXT() override = default;
};

namespace XTCore {

/// The interface version that `GetInterface` serves.
inline constexpr unsigned long k_InterfaceVersion = 5;
/// The export's symbol name, by which hosts find it in the loaded module.
inline constexpr const char k_GetInterfaceSymbol[] = "_ZN2qv7sarvoXT6XTCore12GetInterfaceEmRNS_3bxl11StatusChainE";

/// Answers the one core, built on first use, without adding a reference for the caller; null for another version.
/// The argument stays `unsigned long`, since hosts find the export by its mangled name.
QV_EXPORT ISarvoXT* GetInterface(unsigned long version, qv::bxl::StatusChain& status);

} // namespace XTCore
} // namespace qv::sarvoXT
