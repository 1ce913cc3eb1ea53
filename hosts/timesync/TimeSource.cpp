#include "hosts/timesync/TimeSource.h"

#include "platform/os/Log.h"

#include <exception>

iWBusTimingEngine::~iWBusTimingEngine() = default;

namespace nQVTimeSync {

iTimeSourceObserver::~iTimeSourceObserver() = default;
iTimeSource::~iTimeSource() = default;

tTimeSourceImpl::tTimeSourceImpl() = default;
tTimeSourceImpl::~tTimeSourceImpl() = default;

void tTimeSourceImpl::setObserver(iTimeSourceObserver* observer)
{
    const std::lock_guard guard(m_observerLock);
    m_observer = observer;
}

iTimeSourceObserver* tTimeSourceImpl::getObserver()
{
    const std::lock_guard guard(m_observerLock);
    return m_observer;
}

void tTimeSourceImpl::trigger()
{
    const std::lock_guard guard(m_observerLock);
    if (!m_observer)
        return;
    try {
        m_observer->timeSourceChanged(*this);
    } catch (const std::exception& error) {
        logMsg("time source observer failed: %s\n", error.what());
    } catch (...) {
        logMsg("time source observer failed\n");
    }
}

} // namespace nQVTimeSync
