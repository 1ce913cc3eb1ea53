#include "qv/bxl/osdep/CachedHostName.h"

#include "qv/bxl/osdep/Atomic.h"
#include "qv/bxl/osdep/HostInfo.h"
#include "qv/bxl/osdep/RecursiveMutex.h"

#include <mutex>

namespace qv::bxl::osdep {

namespace {

struct CachedName
{
    WideString s_HOSTNAME;
    CriticalSection s_critSection;
    int32_t s_initFlag = 0;
};

CachedName& Cache()
{
    static CachedName cache;
    return cache;
}

} // namespace

const WideString& GetCachedHostName()
{
    CachedName& cache = Cache();
    // The flag is set only after the name is stored, so a reader that sees it needs no lock.
    if (AtomicGet(&cache.s_initFlag) == 0) {
        const std::scoped_lock guard(cache.s_critSection);
        if (AtomicGet(&cache.s_initFlag) == 0) {
            GetLocalHostName(cache.s_HOSTNAME, true);
            AtomicSet(&cache.s_initFlag, 1);
        }
    }
    return cache.s_HOSTNAME;
}

} // namespace qv::bxl::osdep
