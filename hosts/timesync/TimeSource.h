// What the time-synchronisation framework knows of a clock source, and the observer it tells of a source's changes.
#pragma once

#include "hosts/timesync/TimingEngine.h"

#include <boost/shared_ptr.hpp>

#include <mutex>

namespace nQVTimeSync {

class iTimeSource;

class iTimeSourceObserver
{
public:
    virtual ~iTimeSourceObserver();
    /// The source's state changed; ask it what it is now. Called on the source's own thread.
    virtual void timeSourceChanged(iTimeSource& source) = 0;
};

class iTimeSource
{
public:
    virtual ~iTimeSource();

    /// Starts steering `engine`; the engine must live until `stop` returns.
    virtual void start(iWBusTimingEngine* engine) = 0;
    /// After it returns the source no longer touches the engine.
    virtual void stop() = 0;
    virtual bool isRunning() = 0;
    /// True while the source's reference answers.
    virtual bool isOnline() = 0;
    virtual void setObserver(iTimeSourceObserver* observer) = 0;
    virtual iTimeSourceObserver* getObserver() = 0;
};

/// The base of the sources: keeps the observer and notifies it.
class tTimeSourceImpl : public iTimeSource
{
public:
    /// Once it returns, the previous observer is no longer called.
    void setObserver(iTimeSourceObserver* observer) override;
    iTimeSourceObserver* getObserver() override;

protected:
    tTimeSourceImpl();
    ~tTimeSourceImpl() override;

    /// Tells the observer, if there is one, that the source changed. An observer's exception is logged and dropped.
    void trigger();

private:
    // Held while the observer runs, so that setObserver waits for a notification in progress. Recursive, so that the
    // observer may ask for or change itself.
    std::recursive_mutex m_observerLock;
    iTimeSourceObserver* m_observer = nullptr;
};

/// The export through which the framework obtains a module's time source, and its name in the SNTP module.
using tGetTimeSourceFunction = boost::shared_ptr<iTimeSource> (*)();
inline constexpr const char* kSntpTimeSourceExport = "ts_sntp_getTimeSource";

} // namespace nQVTimeSync
