/*
 * Opens a session on the store, finds or makes the tagger root in it, and commits what the model
 * objects have changed. Store access starts before the first interface is opened and ends after
 * the last is released, an order kept by the guard member and the destructor. Calls that hand back
 * an interface have it adopted before the status is checked, so a failed call cannot leak it.
 * Low-level `CtqsException` failures are rethrown as `TQSException` with a source and line from
 * this file.
 */
#include "qv/rovova/plugin/tqs/model/Configuration.h"

#include "qv/bxl/OperationExceptions.h"
#include "qv/rovova/config/tqs/StoreCalls.h"
#include "qv/rovova/config/tqs/TQSAccess.h"
#include "qv/rovova/plugin/tqs/model/ClassIds.h"
#include "qv/rovova/plugin/tqs/model/Project.h"
#include "qv/rovova/plugin/tqs/model/Rovova.h"

namespace qv::tagger::config::tqs {

namespace {

constexpr const char* kSource = "qv/rovova/config/tqs/Configuration";
constexpr const char16_t* kDefaultProject = u"Default";
/// The arguments with which the store lists the objects of one class.
constexpr int32_t kQueryKind = 1;
constexpr int32_t kQueryOptions = 0;
constexpr uint32_t kCommitFlags = 0;

// Being noreturn, this lets `get` and `findRovova` end in a catch block without a value to return.
[[noreturn]] void RaiseStoreFailure(const CtqsException& e, uint32_t line)
{
    throw TQSException(e).at(kSource, line);
}

/// The storage face of the configuration that the store opened.
ItqsStoragePtr StorageOf(const ItqsConfiguration3Ptr& configuration)
{
    void* answer = nullptr;
    const int32_t status = configuration->QueryInterface(IID_ItqsStorage, &answer);
    ItqsStoragePtr storage = Adopt(static_cast<ItqsStorage*>(answer));
    // Both signs of failure count: a negative status, or a success status that came with no
    // interface.
    if (status < 0 || !storage)
        throw TQSException("Failed to get QEX Configuration interface", uint32_t(status)).at(kSource, __LINE__);
    return storage;
}

} // namespace

Configuration::AccessGuard::AccessGuard()
{
    TQSAccessInitialize();
}

Configuration::AccessGuard::~AccessGuard()
{
    TQSAccessFinalize();
}

Configuration::Configuration() : Configuration(bxl::WideString()) {}

Configuration::Configuration(const bxl::WideString& name)
{
    // `m_access` is already built when this body runs. If opening raises, the destructor of this
    // class does not run, but the guard's does, so store access is still ended.
    StorageInterfaces interfaces = openStorageInterfaces(name);
    m_storage = std::make_unique<ItqsStoragePtr>(StorageOf(*interfaces.configuration));
    m_sync = std::move(interfaces.synchronized);
}

Configuration::~Configuration()
{
    // Both resets run in the body, before any member is destroyed. `m_access` is declared first
    // and so goes last, which puts the end of store access after both releases.
    m_sync.reset();
    m_storage.reset();
}

void Configuration::commit()
{
    try {
        IUnknown* result = nullptr;
        const int32_t status = (*m_storage)->Commit(kCommitFlags, &result);
        // The returned object is not needed; adopting it into a temporary releases it at once,
        // also when the status below raises.
        Adopt(result);
        CheckStoreResult(status, "ItqsStorage::Commit", m_storage->get(), IID_ItqsStorage);
    } catch (const CtqsException& e) {
        RaiseStoreFailure(e, __LINE__);
    }
}

Object Configuration::get(const bxl::Guid& id)
{
    if (id.isNull())
        throw bxl::exception::NotFound2(kSource, __LINE__, "Storage Key");
    ItqsObjectPtr object;
    try {
        object = GetObject(*m_storage, id);
    } catch (const CtqsException& e) {
        RaiseStoreFailure(e, __LINE__);
    }
    return Object(object);
}

Rovova Configuration::findRovova()
{
    try {
        IUnknown* made = nullptr;
        int32_t status = (*m_storage)->CreateObjectQuery(TgrRovovaID, kQueryKind, kQueryOptions, &made);
        const IUnknownPtr query = Adopt(made);
        CheckStoreResult(status, "ItqsStorage::CreateObjectQuery", m_storage->get(), IID_ItqsStorage);

        ItqsEnumID* listed = nullptr;
        status = (*m_storage)->EnumObjects(query.get(), &listed);
        const ItqsEnumIDPtr ids = Adopt(listed);
        CheckStoreResult(status, "ItqsStorage::EnumObjects", m_storage->get(), IID_ItqsStorage);

        bxl::Guid first;
        uint32_t fetched = 0;
        // One id is asked for, so with several roots in the store the first one listed is used.
        CheckStoreResult(ids->Next(1, &first, &fetched), "ItqsEnumID::Next", ids.get(), IID_ItqsEnumID);
        // An empty listing gives fetched 0. This exception must leave unchanged through the catch
        // below, because `getRovova` makes a new root on this type alone.
        if (fetched != 1)
            throw TQSRovovaObjNotFound(kSource, __LINE__);
        return Rovova(GetObject(*m_storage, first));
    } catch (const CtqsException& e) {
        RaiseStoreFailure(e, __LINE__);
    }
}

Rovova Configuration::getRovova()
{
    // Only a store that answers and holds no root gets a new one: after a store failure a fresh root would hide the
    // real configuration once committed.
    try {
        return findRovova();
    } catch (const TQSRovovaObjNotFound&) {
    }
    Rovova root(*this);
    Project project(*this);
    project.setName(kDefaultProject);
    project.setEnabled(true);
    // The project is linked before the commit, so the root and its default project are stored by
    // the same commit.
    root.setProjects({project});
    commit();
    return root;
}

bool Configuration::isOwnSession(const bxl::Guid& session)
{
    // A null id means the store has not been asked yet.
    if (m_ownId.isNull()) {
        void* answer = nullptr;
        const int32_t status = (*m_storage)->QueryInterface(IID_ItqsConfiguration3, &answer);
        const ItqsConfiguration3Ptr configuration = Adopt(static_cast<ItqsConfiguration3*>(answer));
        if (status < 0 || !configuration)
            throw TQSException("Failed to get ItqsConfiguration3 interface.", uint32_t(status)).at(kSource, __LINE__);
        // Read into a local first: if the call fails, `m_ownId` stays null and the next call asks
        // again.
        bxl::Guid id;
        const int32_t read = configuration->GetSessionID(&id);
        if (read < 0)
            throw TQSException("Failed to get ItqsConfiguration3 interface.", uint32_t(read)).at(kSource, __LINE__);
        m_ownId = id;
    }
    return session == m_ownId;
}

} // namespace qv::tagger::config::tqs
