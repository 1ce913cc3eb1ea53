#include "hosts/store/StoreConfiguration.h"

#include "hosts/store/Guarded.h"
#include "hosts/store/StoreObject.h"
#include "platform/os/PlatformSettings.h"

#include <mutex>

namespace store {

namespace {

using qv::bxl::Guid;
using namespace qv::tagger::config::tqs;

/// The store's one transaction lock. The holder is compared, never used.
struct TransactionLock
{
    std::mutex mutex;
    const Configuration* holder = nullptr;
};

TransactionLock& Lock()
{
    static TransactionLock lock;
    return lock;
}

/// Releases a store interface handed over by a client call; null is allowed.
template <typename T>
void Drop(T* handedOver)
{
    if (handedOver)
        handedOver->Release();
}

/// The calls that "[store] fail_call" may name.
constexpr std::string_view kFailableCalls[] = {"CreateObjectQuery", "EnumObjects", "Next", "GetGuid"};

/// The call that platform.ini makes every new session fail, or none.
std::string FailingCall()
{
    const auto call = os::ChoiceSetting(os::PlatformSettings(), "store", "fail_call", kFailableCalls, "no call fails");
    return std::string(call.value_or(""));
}

} // namespace

Configuration::Configuration(std::shared_ptr<Database> database, std::u16string machine, std::u16string group)
    : m_database(std::move(database)), m_machine(std::move(machine)), m_group(std::move(group)),
      m_id(qv::bxl::osdep::MakeGUID()), m_failingCall(FailingCall())
{}

Configuration::~Configuration()
{
    // A client that goes away ends its transaction and its observations; its uncommitted changes go with it.
    {
        TransactionLock& lock = Lock();
        std::lock_guard guard(lock.mutex);
        if (lock.holder == this)
            lock.holder = nullptr;
    }
    std::vector<Database::Registration> observers;
    {
        std::lock_guard guard(m_database->mutex());
        observers = m_database->TakeObservers(this);
    }
}

int32_t Configuration::QueryInterface(const Guid& id, void** object)
{
    if (!object)
        return result::kPointer;
    *object = nullptr;
    if (id == IID_IUnknown || id == IID_ItqsConfiguration3)
        *object = static_cast<ItqsConfiguration3*>(this);
    else if (id == IID_ItqsSynchronizedConfiguration)
        *object = static_cast<ItqsSynchronizedConfiguration*>(this);
    else if (id == IID_ItqsStorage)
        *object = static_cast<ItqsStorage*>(this);
    else
        return result::kNoInterface;
    AddRef();
    return result::kOk;
}

int32_t Configuration::GetSessionID(Guid* id)
{
    if (!id)
        return result::kPointer;
    *id = m_id;
    return result::kOk;
}

int32_t Configuration::CanClientTransact(int32_t* allowed)
{
    if (!allowed)
        return result::kPointer;
    TransactionLock& lock = Lock();
    std::lock_guard guard(lock.mutex);
    if (!lock.holder)
        lock.holder = this;
    *allowed = lock.holder == this ? 1 : 0;
    return result::kOk;
}

int32_t Configuration::ClientTransactionComplete()
{
    TransactionLock& lock = Lock();
    std::lock_guard guard(lock.mutex);
    if (lock.holder == this)
        lock.holder = nullptr;
    return result::kOk;
}

int32_t Configuration::CreateObjectQuery(Guid classId, int32_t, int32_t, IUnknown** query)
{
    return Guarded([&] {
        if (!query)
            return result::kPointer;
        *query = nullptr;
        if (Fails("CreateObjectQuery"))
            return result::kFail;
        *query = NewQuery(classId);
        return result::kOk;
    });
}

int32_t Configuration::EnumObjects(IUnknown* query, ItqsEnumID** ids)
{
    return Guarded([&] {
        if (!ids)
            return result::kPointer;
        *ids = nullptr;
        if (Fails("EnumObjects"))
            return result::kFail;
        Guid classId;
        if (!ClassOfQuery(query, classId))
            return result::kNoInterface;
        std::lock_guard guard(m_database->mutex());
        *ids = NewEnumeration(m_database->Enumerate(m_overlay, classId), Fails("Next"));
        return result::kOk;
    });
}

int32_t Configuration::CreateInstance(Guid classId, int32_t, ItqsObject** object)
{
    return Guarded([&] {
        if (!object)
            return result::kPointer;
        *object = nullptr;
        if (classId.isNull())
            return result::kFail;
        std::lock_guard guard(m_database->mutex());
        *object = NewObject(*this, m_database->Create(m_overlay, classId));
        return result::kOk;
    });
}

int32_t Configuration::RemoveObject(Guid id, IUnknown** removed)
{
    return Guarded([&] {
        if (removed)
            *removed = nullptr;
        std::lock_guard guard(m_database->mutex());
        if (!m_database->Exists(m_overlay, id))
            return result::kNotFound;
        m_database->Remove(m_overlay, id);
        return result::kOk;
    });
}

int32_t Configuration::GetObject(Guid id, ItqsObject** object)
{
    return Guarded([&] {
        if (!object)
            return result::kPointer;
        *object = nullptr;
        std::lock_guard guard(m_database->mutex());
        if (!m_database->Exists(m_overlay, id))
            return result::kNotFound;
        *object = NewObject(*this, id);
        return result::kOk;
    });
}

int32_t Configuration::AddObserver(uint32_t flags, Guid classId, IUnknown* observer)
{
    return Guarded([&] {
        if (!observer)
            return result::kPointer;
        void* found = nullptr;
        const int32_t status = observer->QueryInterface(IID_ItqsStorageObserver3, &found);
        if (status < 0 || !found)
            return result::kNoInterface;
        Database::Registration registration{this, observer, ComPtr<ItqsStorageObserver3>(), flags, classId};
        registration.observer = Adopt(static_cast<ItqsStorageObserver3*>(found));
        std::lock_guard guard(m_database->mutex());
        m_database->AddObserver(std::move(registration));
        return result::kOk;
    });
}

int32_t Configuration::RemoveObserver(IUnknown* observer)
{
    std::optional<Database::Registration> taken;
    {
        // Once this returns, no delivery to the observer is under way, so its owner may go.
        std::lock_guard delivery(m_database->deliveryMutex());
        std::lock_guard guard(m_database->mutex());
        taken = m_database->TakeObserver(this, observer);
    }
    return taken ? result::kOk : result::kNotFound;
}

int32_t Configuration::Commit(uint32_t, IUnknown** result)
{
    return Guarded([&] {
        if (result)
            *result = nullptr;
        Changes outside;
        Changes changes;
        // Deliveries follow the order of commits: the next commit's batch waits until this one is told.
        std::lock_guard delivery(m_database->deliveryMutex());
        int32_t status;
        {
            std::lock_guard guard(m_database->mutex());
            status = m_database->Commit(m_overlay, outside, changes);
        }
        // Another process's commit came first, so its batch does too, whether this one was made or not.
        if (!outside.empty())
            DeliverChanges(*m_database, kOtherProcess, outside);
        if (status < 0)
            return status;
        if (!changes.empty())
            DeliverChanges(*m_database, m_id, changes);
        return result::kOk;
    });
}

void DeliverChanges(Database& database, const Guid& source, const Changes& changes)
{
    // The sessions are referenced under the lock, so that none of them goes away during its delivery.
    std::vector<std::pair<Database::Registration, ComPtr<Configuration>>> observers;
    {
        std::lock_guard guard(database.mutex());
        for (Database::Registration& registration : database.Observers())
            if (registration.session->TryAddRef())
                observers.emplace_back(std::move(registration), Adopt(registration.session));
    }
    for (const auto& [registration, keep] : observers) {
        Configuration& session = *keep.get();
        ItqsStorageObserver3& observer = *registration.observer.get();
        const auto& observedClass = registration.classId;
        const auto wanted = [&](const Changes::Change& change) { return IsKindOf(change.classId, observedClass); };
        // Each object is handed out in the observer's own session, and only while that session still sees it.
        const auto object = [&](const Changes::Change& change) -> ComPtr<ItqsObject> {
            std::lock_guard guard(database.mutex());
            if (!database.Exists(session.overlay(), change.id))
                return {};
            return Adopt(NewObject(session, change.id));
        };

        // An observer that throws loses the rest of its batch, never the commit or the other observers.
        try {
            observer.BeginNotifications3(source);
            if (registration.flags & observe::kRemoved)
                for (const auto& change : changes.removed)
                    if (wanted(change))
                        observer.NotifyObjectRemoved(session.storage(), change.id, nullptr);
            if (registration.flags & observe::kAdded)
                for (const auto& change : changes.added)
                    if (const auto added = wanted(change) ? object(change) : ComPtr<ItqsObject>())
                        observer.NotifyObjectAdded(session.storage(), added.get());
            if (registration.flags & observe::kCommitted)
                for (const auto& change : changes.modified)
                    if (const auto modified = wanted(change) ? object(change) : ComPtr<ItqsObject>()) {
                        std::vector<uint32_t> properties = change.properties;
                        observer.NotifyObjectCommitted(session.storage(), modified.get(), uint32_t(properties.size()),
                                                       properties.data());
                    }
            observer.EndNotifications3(source);
        } catch (const std::exception&) {
        }
    }
}

} // namespace store
