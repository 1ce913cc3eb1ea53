// The store's client transaction, held for a scope: taken by polling the store, ended when the scope ends.
#pragma once

#include "qv/rovova/config/tqs/StoreInterfaces.h"

namespace qv::tagger::config::tqs {

class SharedLock
{
public:
    /// The client group under which the plug-in opens the store configuration.
    static const char16_t* const GroupName;

    /// Asks every 10 ms until the store grants the transaction; at least once, also for a time-out of 0 or less.
    /// Raises `Timeout` (0x8ABC7003) when not granted in time and `TQSException` when the store fails. The holder is
    /// the configuration's and must outlive the lock.
    SharedLock(const ItqsSynchronizedConfigurationPtr& configuration, int32_t timeoutMs);
    /// Ends the transaction; a store failure here is dropped.
    ~SharedLock();
    SharedLock(const SharedLock&) = delete;
    SharedLock& operator=(const SharedLock&) = delete;

private:
    const ItqsSynchronizedConfigurationPtr& m_configuration;
};

} // namespace qv::tagger::config::tqs
