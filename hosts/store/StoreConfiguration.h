// A client's session on the store: what `tqsGetConfigurationEx` hands out. Each session has an id, sees the committed
// objects with its own uncommitted changes over them, and commits them all at once. The clients of one store share
// its transaction lock, which one client at a time holds from a granted `CanClientTransact` to its completion.
#pragma once

#include "hosts/store/Counted.h"
#include "hosts/store/Database.h"

#include <memory>
#include <string>
#include <string_view>

namespace store {

class Configuration final : public ItqsConfiguration3, public ItqsSynchronizedConfiguration, public ItqsStorage
{
public:
    Configuration(std::shared_ptr<Database> database, std::u16string machine, std::u16string group);

    int32_t QueryInterface(const qv::bxl::Guid& id, void** object) override;
    uint32_t AddRef() override { return m_count.Add(); }
    uint32_t Release() override { return m_count.Release(this); }

    int32_t GetSessionID(qv::bxl::Guid* id) override;

    int32_t CanClientTransact(int32_t* allowed) override;
    int32_t ClientTransactionComplete() override;

    int32_t CreateObjectQuery(qv::bxl::Guid classId, int32_t a, int32_t b, IUnknown** query) override;
    int32_t AddObserver(uint32_t flags, qv::bxl::Guid classId, IUnknown* observer) override;
    int32_t RemoveObserver(IUnknown* observer) override;
    int32_t Commit(uint32_t flags, IUnknown** result) override;
    int32_t CreateInstance(qv::bxl::Guid classId, int32_t flags, ItqsObject** object) override;
    int32_t RemoveObject(qv::bxl::Guid id, IUnknown** removed) override;
    int32_t GetObject(qv::bxl::Guid id, ItqsObject** object) override;
    int32_t EnumObjects(IUnknown* query, ItqsEnumID** ids) override;

    /// For one who found the session in a registry, where it may be going away: false when it is.
    bool TryAddRef() { return m_count.TryAdd(); }

    Database& database() { return *m_database; }
    /// Only under the database's lock.
    Overlay& overlay() { return m_overlay; }
    ItqsStorage* storage() { return this; }
    const std::u16string& group() const { return m_group; }
    /// Whether the session answers `call` with kFail: platform.ini's "[store] fail_call" names one call of
    /// CreateObjectQuery, EnumObjects, Next and an object's GetGuid, so that a client's tests can see a single store
    /// call fail.
    bool Fails(std::string_view call) const { return !m_failingCall.empty() && m_failingCall == call; }

private:
    friend class RefCount;
    ~Configuration();

    RefCount m_count;
    std::shared_ptr<Database> m_database;
    std::u16string m_machine;
    std::u16string m_group;
    qv::bxl::Guid m_id;
    Overlay m_overlay;
    std::string m_failingCall;
};

/// The session id of a commit that another process made to the file: the null id, no session of this one.
inline const qv::bxl::Guid& kOtherProcess = qv::bxl::Guid::k_null;

/// Tells every observer of the database what one commit changed, each in its own session; `source` is the id of the
/// committing session. The caller holds the database's delivery lock.
void DeliverChanges(Database& database, const qv::bxl::Guid& source, const Changes& changes);

} // namespace store
