// The plug-in's listener on the store: it gathers the callbacks of one store batch into one net change per object
// and posts the result onto a queue of the tag engine, which delivers it on the engine's thread to the receiver.
// Batches caused by the plug-in's own session are dropped.
#pragma once

#include "hosts/tags/MessageInterfaces.h"
#include "qv/rovova/config/tqs/StoreInterfaces.h"
#include "qv/rovova/plugin/tqs/model/Object.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>

namespace qv::tagger::config::tqs {

class Configuration;

/// The number of a changed property for an object type; 0 for a property that is none of the type's attributes.
using Attribute = int32_t;

/// Where the changes of a batch go, on the engine's thread.
class ObserverRx
{
public:
    virtual void notifyObjectAdded(const Object& object) = 0;
    virtual void notifyObjectRemoved(const bxl::Guid& id) = 0;
    virtual void notifyObjectModified(const Object& object, const std::set<Attribute>& attributes) = 0;
    virtual void notifyBeginObservation() = 0;
    virtual void notifyEndObservation() = 0;
    virtual ~ObserverRx() = default;
};

class ObserverImpl final : public ItqsStorageObserver3, public message::IReceiver
{
public:
    /// What a batch does to one object.
    enum Action : uint32_t
    {
        k_Added = 2,
        k_Modified = 3,
    };

    struct CommittedData
    {
        Object object;
        std::set<Attribute> attributes;
        uint32_t action;
    };

    /// Added, committed and removed objects.
    static constexpr uint32_t kObservedChanges = 11;

    /// Makes a listener with one reference, and the engine queue that it posts onto.
    static void create(ObserverImpl*& out, ObserverRx* receiver, message::IQueueFactory* factory, uint32_t context,
                       Configuration* configuration);

    /// Registers with the store; a refusal raises `CtqsException` "ItqsStorage::AddObserver".
    void AddObserver();
    /// Unregisters from the store and destroys the queue; a refusal raises `CtqsException`
    /// "ItqsStorage::RemoveObserver" and changes nothing.
    void RemoveObserver();

    int32_t QueryInterface(const bxl::Guid& id, void** object) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    int32_t BeginNotifications(uint32_t flags) override;
    int32_t EndNotifications(uint32_t flags) override;
    int32_t NotifyStorageCommitted(ItqsStorage* storage) override;
    int32_t NotifyObjectAdded(ItqsStorage* storage, ItqsObject* object) override;
    int32_t NotifyObjectRemoved(ItqsStorage* storage, bxl::Guid id, ItqsEnumID* ids) override;
    int32_t NotifyObjectCommitted(ItqsStorage* storage, ItqsObject* object, uint32_t count,
                                  uint32_t* properties) override;
    int32_t NotifyClassNotFound(ItqsStorage* storage, bxl::Guid classId, ItqsClass** found) override;
    int32_t NotifyObjectRemoving(ItqsStorage* storage, ItqsObject* object) override;
    int32_t NotifyClassesUpgraded(ItqsStorage* storage, uint32_t from, uint32_t to) override;
    int32_t BeginNotifications3(bxl::Guid source) override;
    int32_t EndNotifications3(bxl::Guid source) override;

    int32_t receive(const message::IMessage* message) override;

    /// The batch gathered so far; for the store's thread only.
    const std::map<bxl::Guid, CommittedData>& pending() const { return m_pending; }
    const std::set<bxl::Guid>& removed() const { return m_removed; }

private:
    friend void detachObserver(ObserverImpl*& observer) noexcept;

    ObserverImpl(ObserverRx* receiver, message::IQueueFactory* factory, uint32_t context, Configuration* configuration);
    ~ObserverImpl() override;

    /// Runs one store callback: nothing once detached, and no exception reaches the store.
    template <typename Body>
    int32_t Callback(Body&& body) noexcept;
    void DestroyQueue();
    void Post(const message::IMessage& message);

    std::atomic<int32_t> m_count{1};
    ObserverRx* m_receiver;
    message::IQueueFactory* m_factory;
    Configuration* m_configuration;
    uint32_t m_queue = 0;
    message::IPoster* m_poster = nullptr;
    std::map<bxl::Guid, CommittedData> m_pending;
    std::set<bxl::Guid> m_removed;
    bool m_suppressed = false;
    /// Serialises the store's callbacks with detaching, after which no callback touches receiver or configuration.
    std::mutex m_callbackLock;
    bool m_detached = false;
};

/// Registers the listener with the store; a refusal raises `CtqsException`.
void attachObserver(ObserverImpl*& observer);
/// Unregisters the listener, destroys its queue and releases the owner's reference, whatever the store answers; the
/// pointer is null afterwards. Store callbacks that still arrive answer 0 and touch nothing.
void detachObserver(ObserverImpl*& observer) noexcept;

} // namespace qv::tagger::config::tqs
