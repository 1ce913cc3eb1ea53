// The entry of the publish-subscribe module: a host registers its control environment and gets a server.
#pragma once

#include "platform/util/Export.h"
#include "qv/sarvoXT/dhvServer/IDHVXTServer.h"

namespace qv::sarvoXT::dhvServer {

/// The service type under which a control environment is offered on the network.
inline constexpr char16_t kControlEnvironmentServiceType[] = u"CONTROLENV_REALTIME";

class IDHVXT : public bxl::RefCountedInterface<IDHVXT>
{
public:
    /// A server bound to the messaging core and registered as a service under the three texts; null on failure.
    virtual bxl::SmartPtr<IDHVXTServer>
    registerControlEnvironment(const char16_t* name, const char16_t* vendor, const char16_t* version,
                               const bxl::SmartPtr<IDHVXTControlEnvironment>& environment,
                               bxl::StatusChain& status) = 0;
    ~IDHVXT() override = default;
};

/// The interface version that `GetInterface` serves.
inline constexpr unsigned long k_DHVXT_INTERFACE_VERSION = 3;
/// The export's name, by which a host finds it.
inline constexpr const char k_GetInterfaceSymbol[] = "_ZN2qv7sarvoXT9dhvServer12GetInterfaceEmRNS_3bxl11StatusChainE";

/// The module's library object, without a reference for the caller.
QV_EXPORT IDHVXT* GetInterface(unsigned long version, bxl::StatusChain& status);

} // namespace qv::sarvoXT::dhvServer
