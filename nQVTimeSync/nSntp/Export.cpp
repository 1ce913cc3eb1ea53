// The module's one export: the single SNTP time source, made on first demand.
#include "platform/util/Export.h"
#include "nQVTimeSync/nSntp/SntpSource.h"

#include <boost/shared_ptr.hpp>

#include <mutex>

namespace nQVTimeSync::nSntp {
namespace {

// Released by the module's static destruction; the source goes with the last pointer to it.
boost::shared_ptr<tSntpSource> s_sntpSourcePtr;
std::mutex s_creation;

} // namespace
} // namespace nQVTimeSync::nSntp

extern "C" QV_EXPORT boost::shared_ptr<nQVTimeSync::iTimeSource> ts_sntp_getTimeSource()
{
    using namespace nQVTimeSync::nSntp;
    const std::lock_guard guard(s_creation);
    // A constructor that throws leaves the pointer empty, so that a later call tries again.
    if (!s_sntpSourcePtr)
        s_sntpSourcePtr.reset(new tSntpSource);
    return s_sntpSourcePtr;
}
