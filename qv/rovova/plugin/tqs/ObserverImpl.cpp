#include "qv/rovova/plugin/tqs/ObserverImpl.h"

#include "qv/bxl/osdep/ReleaseAssert.h"
#include "qv/rovova/config/tqs/PropertyAccess.h"
#include "qv/rovova/config/tqs/TQSException.h"
#include "qv/rovova/plugin/tqs/Message.h"
#include "qv/rovova/plugin/tqs/model/ClassIds.h"
#include "qv/rovova/plugin/tqs/model/Configuration.h"

namespace qv::tagger::config::tqs {

namespace {

constexpr const char* kSource = "qv/rovova/config/tqs/Observer";

using message::Message;
using message::StoreMessageKind;
using RemovedMessage = Message<bxl::Guid, true>;
using AddedMessage = Message<Object, true>;
using ModifiedMessage = Message<ObserverImpl::CommittedData, true>;
using BracketMessage = Message<bool, true>;

/// The object's id, or false when the store cannot give it.
bool ReadId(ItqsObject* object, bxl::Guid& id)
{
    return object && object->GetID(&id) >= 0;
}

template <typename M>
const M* As(const message::IMessage* message)
{
    return dynamic_cast<const M*>(message);
}

} // namespace

void ObserverImpl::create(ObserverImpl*& out, ObserverRx* receiver, message::IQueueFactory* factory, uint32_t context,
                          Configuration* configuration)
{
    out = new ObserverImpl(receiver, factory, context, configuration);
}

ObserverImpl::ObserverImpl(ObserverRx* receiver, message::IQueueFactory* factory, uint32_t context,
                           Configuration* configuration)
    : m_receiver(receiver), m_factory(factory), m_configuration(configuration)
{
    m_queue = m_factory->createQueue(context, this);
    m_poster = m_factory->getPoster(m_queue);
}

ObserverImpl::~ObserverImpl()
{
    if (m_poster)
        std::exchange(m_poster, nullptr)->release();
}

void ObserverImpl::AddObserver()
{
    const ItqsStoragePtr& storage = m_configuration->getStorage();
    CheckStoreResult(storage->AddObserver(kObservedChanges, TgrRovovaBaseID, static_cast<ItqsStorageObserver3*>(this)),
                     "ItqsStorage::AddObserver", storage.get(), IID_ItqsStorage);
}

void ObserverImpl::RemoveObserver()
{
    const ItqsStoragePtr& storage = m_configuration->getStorage();
    CheckStoreResult(storage->RemoveObserver(static_cast<ItqsStorageObserver3*>(this)), "ItqsStorage::RemoveObserver",
                     storage.get(), IID_ItqsStorage);
    DestroyQueue();
}

void ObserverImpl::DestroyQueue()
{
    if (m_factory)
        std::exchange(m_factory, nullptr)->destroyQueue(m_queue);
}

int32_t ObserverImpl::QueryInterface(const bxl::Guid& id, void** object)
{
    if (!object)
        return result::kFail;
    *object = nullptr;
    if (id != IID_IUnknown && id != IID_ItqsStorageObserver && id != IID_ItqsStorageObserver2 &&
        id != IID_ItqsStorageObserver3)
        return result::kNoInterface;
    *object = static_cast<ItqsStorageObserver3*>(this);
    AddRef();
    return result::kOk;
}

uint32_t ObserverImpl::AddRef()
{
    return uint32_t(++m_count);
}

uint32_t ObserverImpl::Release()
{
    const int32_t count = --m_count;
    if (count == 0)
        delete this;
    return uint32_t(count);
}

template <typename Body>
int32_t ObserverImpl::Callback(Body&& body) noexcept
{
    try {
        std::lock_guard guard(m_callbackLock);
        if (m_detached)
            return result::kOk;
        body();
    } catch (const std::exception& e) {
        bxl::osdep::ReportUnexpectedException(&e, kSource, __LINE__);
    } catch (...) {
        bxl::osdep::ReportUnexpectedException(nullptr, kSource, __LINE__);
    }
    return result::kOk;
}

int32_t ObserverImpl::BeginNotifications(uint32_t)
{
    return result::kOk;
}

int32_t ObserverImpl::EndNotifications(uint32_t)
{
    return result::kOk;
}

int32_t ObserverImpl::NotifyStorageCommitted(ItqsStorage*)
{
    return result::kOk;
}

int32_t ObserverImpl::NotifyClassNotFound(ItqsStorage*, bxl::Guid, ItqsClass**)
{
    return result::kOk;
}

int32_t ObserverImpl::NotifyClassesUpgraded(ItqsStorage*, uint32_t, uint32_t)
{
    return result::kOk;
}

int32_t ObserverImpl::BeginNotifications3(bxl::Guid source)
{
    return Callback([&] {
        if (m_configuration->isOwnSession(source))
            m_suppressed = true;
    });
}

int32_t ObserverImpl::NotifyObjectAdded(ItqsStorage*, ItqsObject* object)
{
    return Callback([&] {
        if (m_suppressed)
            return;
        try {
            Object added(object);
            if (added.getType() == Object::k_Error)
                return;
            bxl::Guid id;
            if (!ReadId(object, id))
                return;
            auto [entry, inserted] = m_pending.try_emplace(id, CommittedData{added, {}, k_Added});
            if (!inserted && entry->second.action != k_Added)
                entry->second = CommittedData{added, {}, k_Added};
        } catch (const TQSException& e) {
            bxl::osdep::ReportUnexpectedException(&e, kSource, __LINE__);
        }
    });
}

int32_t ObserverImpl::NotifyObjectCommitted(ItqsStorage*, ItqsObject* object, uint32_t count, uint32_t* properties)
{
    return Callback([&] {
        if (m_suppressed)
            return;
        try {
            Object committed(object);
            const Object::Type type = committed.getType();
            if (type == Object::k_Error)
                return;
            const bxl::Guid& id = committed.getID();
            auto entry = m_pending.find(id);
            if ((entry != m_pending.end() && entry->second.action != k_Modified) || m_removed.count(id))
                return;
            if (entry == m_pending.end())
                entry = m_pending.emplace(id, CommittedData{committed, {}, k_Modified}).first;
            for (uint32_t i = 0; properties && i < count; ++i)
                entry->second.attributes.insert(Attribute(attributeForProperty(uint32_t(type), properties[i])));
        } catch (const TQSException& e) {
            bxl::osdep::ReportUnexpectedException(&e, kSource, __LINE__);
        }
    });
}

int32_t ObserverImpl::NotifyObjectRemoving(ItqsStorage*, ItqsObject* object)
{
    return Callback([&] {
        if (m_suppressed)
            return;
        bxl::Guid id;
        if (!ReadId(object, id))
            return;
        m_pending.erase(id);
        m_removed.insert(id);
    });
}

int32_t ObserverImpl::NotifyObjectRemoved(ItqsStorage*, bxl::Guid id, ItqsEnumID*)
{
    return Callback([&] {
        if (!m_suppressed)
            m_removed.insert(id);
    });
}

int32_t ObserverImpl::EndNotifications3(bxl::Guid)
{
    return Callback([&] {
        if (std::exchange(m_suppressed, false))
            return;
        Post(BracketMessage(StoreMessageKind::BeginObservation, true));
        for (const bxl::Guid& id : m_removed)
            Post(RemovedMessage(StoreMessageKind::ObjectRemoved, id));
        m_removed.clear();
        for (const auto& [id, entry] : m_pending) {
            if (entry.action == k_Added)
                Post(AddedMessage(StoreMessageKind::ObjectAdded, entry.object));
            else
                Post(ModifiedMessage(StoreMessageKind::ObjectModified, entry));
        }
        m_pending.clear();
        Post(BracketMessage(StoreMessageKind::EndObservation, true));
    });
}

void ObserverImpl::Post(const message::IMessage& message)
{
    if (m_poster)
        m_poster->post(&message);
}

int32_t ObserverImpl::receive(const message::IMessage* message)
{
    if (!message || !m_receiver)
        return result::kOk;
    switch (StoreMessageKind(message->what())) {
    case StoreMessageKind::ObjectRemoved:
        if (const auto* removed = As<RemovedMessage>(message))
            m_receiver->notifyObjectRemoved(removed->payload());
        break;
    case StoreMessageKind::ObjectAdded:
        if (const auto* added = As<AddedMessage>(message))
            m_receiver->notifyObjectAdded(added->payload());
        break;
    case StoreMessageKind::ObjectModified:
        if (const auto* modified = As<ModifiedMessage>(message))
            m_receiver->notifyObjectModified(modified->payload().object, modified->payload().attributes);
        break;
    case StoreMessageKind::EndObservation: m_receiver->notifyEndObservation(); break;
    case StoreMessageKind::BeginObservation: m_receiver->notifyBeginObservation(); break;
    default: break;
    }
    return result::kOk;
}

void attachObserver(ObserverImpl*& observer)
{
    observer->AddObserver();
}

void detachObserver(ObserverImpl*& observer) noexcept
{
    if (!observer)
        return;
    {
        // A callback that runs now finishes first; any later one finds the listener detached.
        std::lock_guard guard(observer->m_callbackLock);
        observer->m_detached = true;
    }
    try {
        observer->RemoveObserver();
    } catch (const std::exception&) {
        // A store that keeps the listener may still call it; it answers without acting.
    }
    try {
        observer->DestroyQueue();
    } catch (const std::exception& e) {
        bxl::osdep::ReportUnexpectedException(&e, kSource, __LINE__);
    }
    observer->m_receiver = nullptr;
    std::exchange(observer, nullptr)->Release();
}

} // namespace qv::tagger::config::tqs
