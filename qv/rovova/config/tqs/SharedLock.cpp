#include "qv/rovova/config/tqs/SharedLock.h"

#include "qv/bxl/OperationExceptions.h"
#include "qv/bxl/osdep/HostLookup.h"
#include "qv/rovova/config/tqs/StoreCalls.h"
#include "qv/rovova/config/tqs/TQSException.h"

namespace qv::tagger::config::tqs {

namespace {
constexpr const char* kSource = "qv/rovova/config/tqs/SharedLock";
constexpr uint32_t kStoreFailureLine = 36;
constexpr uint32_t kTimeoutLine = 44;
constexpr int32_t kPollMs = 10;
} // namespace

const char16_t* const SharedLock::GroupName = u"QV Tesselvar";

SharedLock::SharedLock(const ItqsSynchronizedConfigurationPtr& configuration, int32_t timeoutMs)
    : m_configuration(configuration)
{
    int32_t remaining = timeoutMs;
    do {
        try {
            if (CanClientTransact(m_configuration) != 0)
                return;
        } catch (const CtqsException& e) {
            throw TQSException(e).at(kSource, kStoreFailureLine);
        }
        bxl::osdep::SleepMilliseconds(kPollMs);
        remaining -= kPollMs;
    } while (remaining > 0);
    throw bxl::exception::Timeout(kSource, kTimeoutLine);
}

SharedLock::~SharedLock()
{
    try {
        ClientTransactionComplete(m_configuration);
    } catch (const CtqsException&) {
        // The transaction counts as ended.
    }
}

} // namespace qv::tagger::config::tqs
