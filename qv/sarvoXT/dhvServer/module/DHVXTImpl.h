// The module's library object: one per process, through which a host registers its control environment.
#pragma once

#include "qv/bxl/osdep/RecursiveMutex.h"
#include "qv/sarvoXT/dhvServer/IDHVXT.h"

namespace qv::sarvoXT::dhvServer {

/// Counted under the one lock that also guards `theLibrary`, so a release to 0 cannot race a new `GetInterface`.
class DHVXTImpl final : public bxl::RefCountedImplementationEx<IDHVXT, bxl::RefCountedCriticalSectionPolicy>
{
public:
    /// The singleton, made on first use, without a reference for the caller.
    static DHVXTImpl* instance();

    bxl::SmartPtr<IDHVXTServer> registerControlEnvironment(const char16_t* name, const char16_t* vendor,
                                                           const char16_t* version,
                                                           const bxl::SmartPtr<IDHVXTControlEnvironment>& environment,
                                                           bxl::StatusChain& status) override;
    ~DHVXTImpl() override;

private:
    DHVXTImpl();
    static bxl::osdep::CriticalSection& csInstance();
    static DHVXTImpl* theLibrary;
};

} // namespace qv::sarvoXT::dhvServer
