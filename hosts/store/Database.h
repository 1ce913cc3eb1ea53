// The store's objects as committed, shared by every session, and what each session changed and has not committed.
// One lock covers both; observers are called outside it. Processes on one state folder share the file: each commits
// under the file's lock, which is taken last (after the delivery lock and the data lock).
#pragma once

#include "hosts/store/Value.h"
#include "qv/rovova/config/tqs/StoreInterfaces.h"

#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace store {

class Configuration;

/// A session's uncommitted changes: the properties it wrote, the objects it made and the ones it removed.
struct Overlay
{
    struct Delta
    {
        qv::bxl::Guid classId;
        uint64_t order = 0;
        bool created = false;
        Properties properties;
    };
    std::map<qv::bxl::Guid, Delta> changes;
    std::set<qv::bxl::Guid> removed;
};

/// What one commit changed, for the observers.
struct Changes
{
    struct Change
    {
        qv::bxl::Guid id;
        qv::bxl::Guid classId;
        std::vector<uint32_t> properties;
    };
    std::vector<Change> added;
    std::vector<Change> modified;
    std::vector<Change> removed;
    bool empty() const { return added.empty() && modified.empty() && removed.empty(); }
};

/// What an observer asked to be told, as the bits of `AddObserver`'s flags.
namespace observe {
inline constexpr uint32_t kAdded = 0x1;
inline constexpr uint32_t kCommitted = 0x2;
inline constexpr uint32_t kRemoved = 0x8;
} // namespace observe

class Database
{
public:
    /// The one database of the process, read from its file when nobody holds it. `result` is 0, or `kDamaged` when
    /// the file does not read back: such a database is never written.
    static std::shared_ptr<Database> Acquire(int32_t& result);
    /// Keeps the database while the store is started, so that its sessions come and go without rereading it.
    static void Hold(bool held);

    std::recursive_mutex& mutex() const { return m_mutex; }

    bool Exists(const Overlay& overlay, const qv::bxl::Guid& id) const;
    /// Null when the object does not exist for the session.
    const qv::bxl::Guid* ClassOf(const Overlay& overlay, const qv::bxl::Guid& id) const;
    /// Null for a property never written.
    const Value* Read(const Overlay& overlay, const qv::bxl::Guid& id, uint32_t property) const;
    void Write(Overlay& overlay, const qv::bxl::Guid& id, uint32_t property, Value value);
    qv::bxl::Guid Create(Overlay& overlay, const qv::bxl::Guid& classId);
    void Remove(Overlay& overlay, const qv::bxl::Guid& id);
    /// The objects of the class or of one derived from it, in the order of their creation.
    std::vector<qv::bxl::Guid> Enumerate(const Overlay& overlay, const qv::bxl::Guid& classId) const;

    /// Makes the session's changes durable and visible to all, or nothing of them: on failure the overlay stays.
    /// Other processes share the file: what they committed since this one last read it is taken in first, under the
    /// file's lock, and `outside` says what that was.
    int32_t Commit(Overlay& overlay, Changes& outside, Changes& changes);
    /// Takes in what other processes committed to the file since this one last read or wrote it; `changes` says
    /// what that was. A file that is gone or cannot be read changes nothing; a damaged one is never written over.
    void Refresh(Changes& changes);

    struct Registration
    {
        Configuration* session;
        IUnknown* key;
        ComPtr<ItqsStorageObserver3> observer;
        uint32_t flags;
        qv::bxl::Guid classId;
    };
    void AddObserver(Registration registration);
    /// The registrations leave under the lock and are released by the caller after it, since releasing an observer
    /// may run its owner's code. Empty when the session has no such observer.
    std::optional<Registration> TakeObserver(const Configuration* session, const IUnknown* key);
    std::vector<Registration> TakeObservers(const Configuration* session);
    std::vector<Registration> Observers() const;

    /// Serialises deliveries, so that every observer is told one batch at a time and batches in commit order.
    std::recursive_mutex& deliveryMutex() { return m_delivery; }

private:
    int32_t Load();
    /// Takes `bytes`, read from the file, as the stored state when they parse; false when they do not.
    bool Take(const std::string& bytes, Records& records, std::string& reason);

    mutable std::recursive_mutex m_mutex;
    std::recursive_mutex m_delivery;
    Records m_records;
    uint64_t m_nextOrder = 0;
    bool m_damaged = false;
    /// The file as this process last read or wrote it, to tell when another process has replaced it.
    std::string m_fileBytes;
    std::vector<Registration> m_observers;
};

} // namespace store
