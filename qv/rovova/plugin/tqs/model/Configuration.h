// The plug-in's open session on the configuration store: every store object handle and every new store object is
// made through it, and it tells whether a batch of store notifications came from its own commits.
#pragma once

#include "qv/bxl/Guid.h"
#include "qv/bxl/StringBase.h"
#include "qv/rovova/config/tqs/StoreInterfaces.h"

#include <memory>

namespace qv::tagger::config::tqs {

class Object;
class Rovova;

class Configuration
{
public:
    /// Opens the store's default configuration. Raises `TQSException` when the store cannot be reached.
    Configuration();
    /// Opens the named configuration; an empty name opens the default one.
    explicit Configuration(const bxl::WideString& name);
    /// Releases both interfaces, then ends store access.
    ~Configuration();
    Configuration(const Configuration&) = delete;
    Configuration& operator=(const Configuration&) = delete;

    /// Commits the session's pending changes; a store failure raises `TQSException`.
    void commit();
    /// The object of that id; the null GUID raises `NotFound2` ("Storage Key") without a store call.
    Object get(const bxl::Guid& id);
    /// The tagger root, made with a "Default" project and committed when the store has none. Store failures raise.
    Rovova getRovova();
    /// The tagger root; `TQSRovovaObjNotFound` when the store has none, `TQSException` when a store call fails.
    Rovova findRovova();
    /// Whether `session` is this configuration's own session id. The own id is asked of the store once.
    bool isOwnSession(const bxl::Guid& session);

    const ItqsStoragePtr& getStorage() const { return *m_storage; }
    const ItqsSynchronizedConfigurationPtr& getSync() const { return *m_sync; }

private:
    /// Store access is started before the interfaces are opened and ended after they are released.
    struct AccessGuard
    {
        AccessGuard();
        ~AccessGuard();
        AccessGuard(const AccessGuard&) = delete;
        AccessGuard& operator=(const AccessGuard&) = delete;
    };

    AccessGuard m_access;
    std::unique_ptr<ItqsStoragePtr> m_storage;
    std::unique_ptr<ItqsSynchronizedConfigurationPtr> m_sync;
    bxl::Guid m_ownId;
};

} // namespace qv::tagger::config::tqs
