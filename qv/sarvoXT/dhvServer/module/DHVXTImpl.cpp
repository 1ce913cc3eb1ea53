#include "qv/sarvoXT/dhvServer/module/DHVXTImpl.h"

#include "qv/sarvoXT/dhvServer/protocol/Messages.h"
#include "qv/sarvoXT/dhvServer/server/DHVXTServer.h"

#include <mutex>

namespace qv::sarvoXT::dhvServer {

DHVXTImpl* DHVXTImpl::theLibrary = nullptr;

bxl::osdep::CriticalSection& DHVXTImpl::csInstance()
{
    // Made on first use and kept until the module is unloaded.
    static bxl::osdep::CriticalSection lock;
    return lock;
}

DHVXTImpl::DHVXTImpl() : RefCountedImplementationEx(&csInstance()) {}

DHVXTImpl::~DHVXTImpl()
{
    theLibrary = nullptr;
}

DHVXTImpl* DHVXTImpl::instance()
{
    std::lock_guard guard(csInstance());
    if (!theLibrary)
        theLibrary = new DHVXTImpl;
    return theLibrary;
}

bxl::SmartPtr<IDHVXTServer>
DHVXTImpl::registerControlEnvironment(const char16_t* name, const char16_t* vendor, const char16_t* version,
                                      const bxl::SmartPtr<IDHVXTControlEnvironment>& environment,
                                      bxl::StatusChain& status)
{
    const bxl::SmartPtr<DHVXTServer> server = new DHVXTServer(environment);
    server->initialize(bxl::WideString(name ? name : u""), bxl::WideString(vendor ? vendor : u""),
                       bxl::WideString(version ? version : u""), status);
    if (status.failed())
        return nullptr;
    return bxl::SmartPtr<IDHVXTServer>(server.get());
}

IDHVXT* GetInterface(unsigned long version, bxl::StatusChain& status)
{
    status.clearChain();
    status.clearMessage();
    status.setCode(status::kFailure);
    if (version != k_DHVXT_INTERFACE_VERSION) {
        status.setCode(status::kBadInterfaceVersion);
        return nullptr;
    }
    status.reset();
    return DHVXTImpl::instance();
}

} // namespace qv::sarvoXT::dhvServer
