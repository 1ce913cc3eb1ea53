/*
 * Carries data, details and errors from the host to the points and connections of one server, and
 * item lookups and releases back to the host. A push finds its point by id or, while the point's
 * item is still being looked up, goes into that lookup's record. The link's request lock and data
 * lock guard the shared maps; outsideLocks leaves them during a host call so that the host can
 * push back in. Calls from the core are counted under a separate mutex, so that shutdown and the
 * destructor can refuse new ones and wait for the rest.
 */
#include "qv/sarvoXT/dhvServer/server/DHVXTServer.h"

#include "platform/os/Log.h"
#include "qv/sarvoXT/dhvServer/IDHVXT.h"
#include "qv/sarvoXT/dhvServer/protocol/Messages.h"
#include "qv/sarvoXT/dhvServer/server/Connection.h"
#include "qv/sarvoXT/dhvServer/server/MessageRetryTimer.h"
#include "qv/sarvoXT/dhvServer/server/SXTService.h"

#include <chrono>

namespace qv::sarvoXT::dhvServer {

namespace {

using bxl::error::kInvalidArgument;
using bxl::error::kNotImplemented;
/// No point has the id that the host gave.
constexpr int32_t kUnknownPoint = bxl::error::kNonexistent;
constexpr int32_t kNotBoolean = int32_t(0x8ABC7033);
/// Point ids are positive 31-bit numbers; after the largest the count goes on at 0.
constexpr int32_t kPointIdMask = 0x7FFFFFFF;

/// The module of the messaging core and its getter.
constexpr char16_t kCoreModule[] = u"qvsxtcor";
// The getter is found by its mangled C++ name, which spells out its parameter types, so a change
// to its signature in the core changes this text too.
constexpr char16_t kCoreGetter[] = u"_ZN2qv7sarvoXT6XTCore12GetInterfaceEmRNS_3bxl11StatusChainE";
constexpr uint32_t kCoreInterfaceVersion = 5;
/// How long the server's shutdown and end wait for the core's threads to leave it.
constexpr std::chrono::seconds kCallsWaitBound{20};

} // namespace

// The link comes first because the service is built from it. It points back to the server without
// a reference, so the destructor has to clear that pointer.
DHVXTServer::DHVXTServer(const bxl::SmartPtr<IDHVXTControlEnvironment>& environment)
    : m_link(std::make_shared<ServerLink>()), m_controlEnvironment(environment), m_service(new SXTService(m_link))
{
    m_link->server = this;
}

DHVXTServer::~DHVXTServer()
{
    // True only if no shutdown came before; otherwise the connections were already taken out and
    // createConnection has let in no new ones.
    const bool wasRunning = refuseCalls();
    awaitCalls(true);
    std::vector<ConnectionPtr> connections;
    std::vector<Connection::CoreHolds> holds;
    bxl::SmartPtr<IServiceRegistration> registration;
    bxl::SmartPtr<IDHVXTControlEnvironment> environment;
    {
        BothLocks locks(*m_link);
        // From here on no connection, service or timer reaches this object.
        m_link->server = nullptr;
        environment = std::move(m_controlEnvironment);
        if (wasRunning)
            shutDownConnections(connections, holds);
        registration = std::move(m_registration);
        m_lookups.clear();
        m_pointsByName.clear();
        m_pointsById.clear();
        m_connections.clear();
    }
    // What the core or the host may call back from goes outside the locks, the core before its module.
    holds.clear();
    connections.clear();
    registration.reset();
    m_service.reset();
    m_core.reset();
}

// On failure the environment, the registration and the core are all dropped, the registration
// before the module it came from.
void DHVXTServer::initialize(const bxl::WideString& name, const bxl::WideString& vendor, const bxl::WideString& version,
                             bxl::StatusChain& status)
{
    bxl::LoadSharedLibrary(bxl::WideString(kCoreModule), kCoreInterfaceVersion, bxl::WideString(kCoreGetter), m_core,
                           status);
    // A getter that gave something other than the core leaves the pair empty with a good status.
    if (!status.failed() && !m_core.interface)
        status.setCode(status::kFailure);
    if (!status.failed()) {
        // Preset to failure, so the registration counts only if the core itself sets a good
        // status.
        status.setCode(status::kFailure);
        m_registration = m_core.interface->registerService(name.c_str(), kControlEnvironmentServiceType, vendor.c_str(),
                                                           version.c_str(), bxl::BufferWrapper(),
                                                           bxl::SmartPtr<IService>(m_service.get()), status);
        if (!status.failed())
            return;
    }
    m_controlEnvironment.reset();
    m_registration.reset();
    m_core.reset();
}

void DHVXTServer::onDataChange(int32_t pointId, uint32_t mask, const VarData* value, uint64_t eventFlags,
                               const bxl::StatusChain* valueStatus, const bxl::AbsTime* timestamp,
                               bxl::StatusChain& status)
{
    // A mask without a known change bit is refused before anything is stored.
    if (!(mask & change_bit::kAny))
        return status.setCode(kInvalidArgument);
    DataRecord record;
    record.mask = mask;
    status.reset();
    // A bit stays in the record's mask only if its argument came with it. With the value and
    // timestamp bits set, a null value and a given timestamp, only the timestamp bit is left.
    if ((mask & change_bit::kValue) && value && value->typeCode() != k_vtMarker0 && value->typeCode() != k_vtEmpty)
        record.value = *value;
    else
        record.mask &= ~change_bit::kValue;
    record.eventFlags = eventFlags;
    if ((mask & change_bit::kStatus) && valueStatus)
        record.status = *valueStatus;
    else
        record.mask &= ~change_bit::kStatus;
    if ((mask & change_bit::kTimestamp) && timestamp)
        record.timestamp = *timestamp;
    else
        record.mask &= ~change_bit::kTimestamp;

    // The data lock alone is enough to read both maps here, because they are changed with both
    // locks held.
    std::lock_guard data(m_link->dataLock);
    if (const auto lookup = m_lookups.find(pointId); lookup != m_lookups.end()) {
        // The point is not ready for data yet. The record replaces what an earlier push left,
        // whereas details pushed during a lookup are merged.
        lookup->second->record.data = std::move(record);
        return;
    }
    const auto found = m_pointsById.find(pointId);
    if (found == m_pointsById.end())
        return status.setCode(kUnknownPoint);
    // This reference keeps the point alive through both calls, whatever happens to its map entry.
    const PointPtr point = found->second;
    point->onDataChange(std::move(record), status);
    point->flush();
}

void DHVXTServer::onAttributeChange(int32_t pointId, const ITEMDETAILS& details, bxl::StatusChain& status)
{
    const ItemDetails changes(details);
    BothLocks locks(*m_link);
    if (const auto lookup = m_lookups.find(pointId); lookup != m_lookups.end()) {
        lookup->second->record.details.merge(changes);
        return status.reset();
    }
    const auto found = m_pointsById.find(pointId);
    if (found == m_pointsById.end())
        return status.setCode(kUnknownPoint);
    const PointPtr point = found->second;
    point->setItemDetails(changes, status);
    point->flush();
    // The host gets a good status here, whatever the point answered for the details.
    status.reset();
}

void DHVXTServer::onAccessChange(int32_t pointId, bxl::StatusChain& status)
{
    const bxl::SmartPtr<DHVXTServer> self(this);
    BothLocks locks(*m_link);
    std::vector<PointPtr> points;
    // Id 0 stands for all points. They are copied with references first, so the loop below does
    // not walk a map that could change if a refresh leaves the locks.
    if (pointId == 0) {
        points.reserve(m_pointsByName.size());
        for (const auto& [name, point] : m_pointsByName)
            points.push_back(point);
    } else {
        const auto found = m_pointsById.find(pointId);
        if (found == m_pointsById.end())
            return status.setCode(kUnknownPoint);
        points.push_back(found->second);
    }
    for (const PointPtr& point : points) {
        point->refreshAllSubscriptions();
        point->flush();
    }
    status.reset();
}

void DHVXTServer::onServerErrorChange(const bxl::StatusChain& error, bxl::StatusChain& status)
{
    status.reset();
    std::lock_guard data(m_link->dataLock);
    // Only the codes are compared: an error with the same code but other details is stored without
    // a message to the clients.
    const bool changed = error.code() != m_serverError.code();
    m_serverError = error;
    if (!changed)
        return;
    for (const auto& [address, connection] : m_connections)
        connection->sendServerStatus();
}

void DHVXTServer::setServerAttribute(int32_t attribute, const VarData& value, bxl::StatusChain& status)
{
    std::lock_guard data(m_link->dataLock);
    if (attribute != kServerAttributeRetryTestMode)
        return status.setCode(kInvalidArgument);
    if (value.typeCode() != k_vtBoolean)
        return status.setCode(kNotBoolean);
    // The switch is static, so it acts on the timers of every server in the process that shares
    // this module, not just this one.
    MessageRetryTimer::enableTestMode_ = value.toBool();
    status.reset();
}

VarData DHVXTServer::getServerAttribute(int32_t, bxl::StatusChain& status)
{
    status.setCode(kInvalidArgument);
    return VarData();
}

void DHVXTServer::block(bxl::StatusChain& status)
{
    status.setCode(kNotImplemented);
}

void DHVXTServer::flush(bxl::StatusChain& status)
{
    status.setCode(kNotImplemented);
}

void DHVXTServer::shutdown(bxl::StatusChain& status)
{
    // Set before the locks are taken: a connection made before that is in the map and gets shut
    // down below, and a later one is refused under the same locks. A second shutdown finds the
    // members empty and does no harm.
    refuseCalls();
    std::vector<ConnectionPtr> connections;
    std::vector<Connection::CoreHolds> holds;
    bxl::SmartPtr<IServiceRegistration> registration;
    bxl::SmartPtr<IDHVXTControlEnvironment> environment;
    {
        BothLocks locks(*m_link);
        environment = std::move(m_controlEnvironment);
        shutDownConnections(connections, holds);
        registration = std::move(m_registration);
    }
    holds.clear();
    connections.clear();
    registration.reset();
    environment.reset();
    // Waits with no lock held, since the calls still inside may need the locks to finish. The core
    // stays loaded until the destructor.
    awaitCalls(false);
    status.reset();
}

bool DHVXTServer::refuseCalls()
{
    std::lock_guard guard(m_callsMutex);
    // Changed under the mutex that enterCall holds while it checks and counts, so a call is either
    // refused or already counted when awaitCalls looks.
    return !m_isShutDown.exchange(true);
}

bool DHVXTServer::enterCall()
{
    std::lock_guard guard(m_callsMutex);
    if (m_isShutDown)
        return false;
    m_callers.insert(std::this_thread::get_id());
    return true;
}

void DHVXTServer::leaveCall()
{
    std::lock_guard guard(m_callsMutex);
    // Erases one entry rather than all of the thread's: a thread that is inside twice has two
    // entries and must still count once after the first leave.
    if (const auto mine = m_callers.find(std::this_thread::get_id()); mine != m_callers.end())
        m_callers.erase(mine);
    // Notified under the mutex, so a waiter cannot go on to destroy the condition variable before
    // this call is done.
    m_callsLeft.notify_all();
}

void DHVXTServer::awaitCalls(bool evenFromACall)
{
    std::unique_lock guard(m_callsMutex);
    const std::thread::id self = std::this_thread::get_id();
    // A shutdown from inside a call would wait for the others while one of them may be shutting down too.
    if (!evenFromACall && m_callers.count(self) > 0)
        return;
    // Done when only the caller's own entries are left: with 3 entries, 2 of them its own, it
    // waits for one more to leave. After the time limit it logs and returns, and the teardown goes
    // on.
    if (m_callsLeft.wait_for(guard, kCallsWaitBound, [&] { return m_callers.size() <= m_callers.count(self); }))
        return;
    logMsg("qvdhvxts: the server's end gave up after %d s waiting for %d calls of the core's threads still in it\n",
           int(kCallsWaitBound.count()), int(m_callers.size() - m_callers.count(self)));
}

void DHVXTServer::shutDownConnections(std::vector<ConnectionPtr>& connections,
                                      std::vector<Connection::CoreHolds>& holds)
{
    for (auto& [address, connection] : m_connections)
        connections.push_back(std::move(connection));
    // Emptied before the connections shut down, so a removeConnection on the way finds nothing to
    // erase. The caller's vector keeps them alive until the locks are left.
    m_connections.clear();
    for (const ConnectionPtr& connection : connections)
        holds.push_back(connection->shutdown());
}

ConnectionPtr DHVXTServer::createConnection(const bxl::SmartPtr<ISocket>& socket, uint8_t protocolVersion,
                                            bxl::StatusChain& status)
{
    BothLocks locks(*m_link);
    if (m_isShutDown) {
        status.setCode(status::kServerShutDown);
        return nullptr;
    }
    ConnectionPtr connection = new Connection(m_link, socket, protocolVersion, status);
    if (status.failed())
        return nullptr;
    // Only a connection whose constructor succeeded gets here. The map's reference keeps it alive
    // until removeConnection or a shutdown.
    m_connections.emplace(connection.get(), connection);
    return connection;
}

void DHVXTServer::removeConnection(Connection* connection)
{
    // The caller holds its own reference, so the connection does not end here, under the locks.
    m_connections.erase(connection);
}

// Also finds a point whose item is still being looked up; lookupOf tells the two cases apart.
PointPtr DHVXTServer::findPoint(const bxl::WideString& name) const
{
    const auto found = m_pointsByName.find(name);
    return found == m_pointsByName.end() ? nullptr : found->second;
}

void DHVXTServer::createPoint(const bxl::WideString& name, uint32_t clientHandle, uint16_t flags,
                              Connection* connection, PointPtr& point, SubscriptionPtr& subscription,
                              std::unique_ptr<PendingPointRecord>& record, bxl::StatusChain& status)
{
    if (m_isShutDown)
        return status.setCode(status::kServerShutDown);
    const int32_t pointId = allocatePointId(status);
    if (status.failed())
        return;
    point = new Point(this, name, pointId);
    // Entered before the host is asked, so a second subscriber to the name finds this point and
    // can wait for its lookup instead of starting another.
    addPoint(point, status);
    subscription = new Subscription(clientHandle, flags, point.get(), connection);
    point->addFirstSubscription(subscription.get(), subscription->effectiveFlags);

    // Shared, because waiting threads still read the outcome after the entry has left m_lookups.
    const auto lookup = std::make_shared<PointLookup>(point.get());
    m_lookups[pointId] = lookup;
    uint32_t itemHandle = 0;
    // Without a host there is no item to serve.
    status.setCode(status::kFailure);
    // A local reference, since a shutdown can move the member away while the locks are left.
    if (const bxl::SmartPtr<IDHVXTControlEnvironment> environment = m_controlEnvironment) {
        const SubscriptionOptions options{options_bit::kLookup, subscription->effectiveFlags, 0, 0, 0};
        // The host may push data for the new id before it returns. Those pushes take the locks, so
        // holding them here could block the lookup for good.
        outsideLocks(HostCallLocks::Both,
                     [&] { itemHandle = environment->lookupItem(name, pointId, &options, status); });
    }
    // From here on, pushes for this id go to the point itself, as the locks are held again.
    m_lookups.erase(pointId);

    if (!status.failed()) {
        point->itemHandle = itemHandle;
        point->addSubscription(subscription.get());
        record = std::make_unique<PendingPointRecord>(std::move(lookup->record));
    } else {
        // releasePoint sets a success of its own; the separate status keeps the lookup's failure
        // for the caller and the waiters. The host is not notified, as it gave no item.
        bxl::StatusChain local;
        releasePoint(point.get(), false, local);
    }
    {
        // Waiters hold neither of the link's locks, so the outcome needs this mutex.
        std::lock_guard guard(m_lookupMutex);
        lookup->result = status;
        lookup->done = true;
    }
    m_lookupEnded.notify_all();
}

std::shared_ptr<PointLookup> DHVXTServer::lookupOf(const Point* point) const
{
    for (const auto& [pointId, lookup] : m_lookups)
        if (lookup->point == point)
            return lookup;
    return nullptr;
}

void DHVXTServer::awaitLookup(const std::shared_ptr<PointLookup>& lookup)
{
    // createPoint needs both locks to finish, so waiting with them held would never end. The inner
    // guard is gone before they are retaken, which matters because createPoint takes this mutex
    // while holding them. One condition serves all lookups, so each waiter checks its own flag.
    outsideLocks(HostCallLocks::Both, [&] {
        std::unique_lock guard(m_lookupMutex);
        m_lookupEnded.wait(guard, [&] { return lookup->done; });
    });
}

void DHVXTServer::releasePoint(Point* point, bool notifyHost, bxl::StatusChain& status)
{
    // The maps may hold the last references, and the point is still read below.
    const PointPtr keep = point;
    // The entry goes only if it is this very point, so another one that has since taken the name
    // or id stays.
    if (const auto byName = m_pointsByName.find(point->name);
        byName != m_pointsByName.end() && byName->second.get() == point)
        m_pointsByName.erase(byName);
    if (const auto byId = m_pointsById.find(point->pointId); byId != m_pointsById.end() && byId->second.get() == point)
        m_pointsById.erase(byId);
    status.setCode(status::kSuccess);
    if (!notifyHost)
        return;
    if (const bxl::SmartPtr<IDHVXTControlEnvironment> environment = m_controlEnvironment) {
        const uint32_t item = point->itemHandle;
        outsideLocks(HostCallLocks::Both, [&] { environment->releaseItem(item, status); });
    }
}

bool DHVXTServer::addPoint(const PointPtr& point, bxl::StatusChain& status)
{
    // emplace does not replace an entry, so the name and the id must be free beforehand;
    // allocatePointId sees to the id.
    m_pointsByName.emplace(point->name, point);
    m_pointsById.emplace(point->pointId, point);
    status.setCode(status::kSuccess);
    return true;
}

int32_t DHVXTServer::allocatePointId(bxl::StatusChain& status)
{
    for (uint32_t tries = 0; tries <= uint32_t(kPointIdMask); ++tries) {
        // Starts at 1 and counts on from the last id, so a freed id comes back only after a full
        // round. The sum is unsigned because 0x7FFFFFFF + 1 would overflow an int32_t; masked, it
        // gives 0.
        m_lastPointId = int32_t((uint32_t(m_lastPointId) + 1) & uint32_t(kPointIdMask));
        if (!m_pointsById.contains(m_lastPointId)) {
            status.setCode(status::kSuccess);
            return m_lastPointId;
        }
    }
    status.setCode(status::kNoMoreSubscriptions);
    return 0;
}

// Null after a shutdown or a failed initialize, so callers have to check it.
bxl::SmartPtr<IDHVXTControlEnvironment> DHVXTServer::controlEnvironment()
{
    return m_controlEnvironment;
}

// The caller must hold the locks named, and must not rely afterwards on what it read from the maps
// before, since other threads may have changed them.
void DHVXTServer::outsideLocks(HostCallLocks locks, const std::function<void()>& call)
{
    ServerLink& link = *m_link;
    if (locks == HostCallLocks::Both)
        link.dataLock.unlock();
    link.requestLock.unlock();
    struct Retake
    {
        ServerLink& link;
        HostCallLocks locks;
        // Retakes the locks even if the call throws, the request lock first, the reverse of the
        // order in which they were left.
        ~Retake()
        {
            link.requestLock.lock();
            if (locks == HostCallLocks::Both)
                link.dataLock.lock();
        }
    } retake{link, locks};
    call();
}

} // namespace qv::sarvoXT::dhvServer
