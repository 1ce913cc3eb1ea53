// The plug-in's connection to the store: starting the store library and opening a configuration with its lock.
#pragma once

#include "qv/rovova/config/tqs/StoreInterfaces.h"
#include "qv/rovova/config/tqs/TQSException.h"

#include <memory>

namespace qv::tagger::config::tqs {

/// Starts the store library (counted); a library that cannot start shows at the first store call.
void TQSAccessInitialize();
void TQSAccessFinalize();

/// What a configuration keeps for its lifetime.
struct StorageInterfaces
{
    std::unique_ptr<ItqsConfiguration3Ptr> configuration;
    std::unique_ptr<ItqsSynchronizedConfigurationPtr> synchronized;
};

/// The store configuration of `machineName`, the local one when empty, opened for the client group
/// `SharedLock::GroupName`. Raises `TQSException` and leaves no reference behind.
StorageInterfaces openStorageInterfaces(const bxl::WideString& machineName);

} // namespace qv::tagger::config::tqs
