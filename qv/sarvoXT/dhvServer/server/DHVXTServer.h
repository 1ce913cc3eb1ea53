// The server of one control environment: its points by name and id, its client connections, and the operations its
// host pushes data and details through.
#pragma once

#include "qv/sarvoXT/ISarvoXT.h"
#include "qv/sarvoXT/dhvServer/IDHVXTServer.h"
#include "qv/sarvoXT/dhvServer/binding/LoadSharedLibrary.h"
#include "qv/sarvoXT/dhvServer/points/Point.h"
#include "qv/sarvoXT/dhvServer/server/Connection.h"
#include "qv/sarvoXT/dhvServer/server/RevivableCount.h"
#include "qv/sarvoXT/dhvServer/server/ServerLink.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace qv::sarvoXT::dhvServer {

/// What the host gives for a new point while it is being looked up: its initial data and details.
struct PendingPointRecord
{
    explicit PendingPointRecord(int32_t id) : pointId(id) {}
    int32_t pointId;
    DataRecord data;
    ItemDetails details;
};

/// One lookup of a new point's item under way. A second subscriber to the same name waits for it and shares its
/// outcome.
struct PointLookup
{
    explicit PointLookup(Point* point) : point(point), record(point->pointId) {}
    Point* point;
    PendingPointRecord record;
    bool done = false;
    bxl::StatusChain result;
};

/// The service the server registers with the core; it outlives the server, which the core may not know yet.
class SXTService;

class DHVXTServer final : public IDHVXTServer, public RevivableCount, public PointServer
{
public:
    explicit DHVXTServer(const bxl::SmartPtr<IDHVXTControlEnvironment>& environment);
    ~DHVXTServer() override;

    void addRef() override { countUp(); }
    void release() override
    {
        countDown([this] { delete this; });
    }

    /// Loads the core and registers the service under the three texts; the outcome is in the status only.
    void initialize(const bxl::WideString& name, const bxl::WideString& vendor, const bxl::WideString& version,
                    bxl::StatusChain& status);

    void onDataChange(int32_t pointId, uint32_t mask, const VarData* value, uint64_t eventFlags,
                      const bxl::StatusChain* valueStatus, const bxl::AbsTime* timestamp,
                      bxl::StatusChain& status) override;
    void onAttributeChange(int32_t pointId, const ITEMDETAILS& details, bxl::StatusChain& status) override;
    void onAccessChange(int32_t pointId, bxl::StatusChain& status) override;
    void onServerErrorChange(const bxl::StatusChain& error, bxl::StatusChain& status) override;
    void setServerAttribute(int32_t attribute, const VarData& value, bxl::StatusChain& status) override;
    VarData getServerAttribute(int32_t attribute, bxl::StatusChain& status) override;
    void block(bxl::StatusChain& status) override;
    void flush(bxl::StatusChain& status) override;
    void shutdown(bxl::StatusChain& status) override;

    // For the service and the connections. Except `createConnection`, callers hold both locks.

    bxl::SmartPtr<Connection> createConnection(const bxl::SmartPtr<ISocket>& socket, uint8_t protocolVersion,
                                               bxl::StatusChain& status);
    void removeConnection(Connection* connection);
    PointPtr findPoint(const bxl::WideString& name) const;
    /// A new point with its first subscription, its item looked up from the host. On success `record` holds what
    /// the host pushed during the lookup.
    void createPoint(const bxl::WideString& name, uint32_t clientHandle, uint16_t flags, Connection* connection,
                     PointPtr& point, SubscriptionPtr& subscription, std::unique_ptr<PendingPointRecord>& record,
                     bxl::StatusChain& status);
    /// Drops the point from both maps and, when asked, releases the host's item. A point that has gained a
    /// subscription or left the maps meanwhile is kept.
    void releasePoint(Point* point, bool notifyHost, bxl::StatusChain& status);
    bool addPoint(const PointPtr& point, bxl::StatusChain& status);
    int32_t allocatePointId(bxl::StatusChain& status);
    /// The lookup under way for the point, or null.
    std::shared_ptr<PointLookup> lookupOf(const Point* point) const;
    /// Leaves both locks until the lookup has ended.
    void awaitLookup(const std::shared_ptr<PointLookup>& lookup);

    const bxl::StatusChain& serverError() const { return m_serverError; }
    bool isShutDown() const { return m_isShutDown.load(); }
    ISarvoXT* core() const { return m_core.interface.get(); }
    const std::shared_ptr<ServerLink>& link() const { return m_link; }

    bxl::SmartPtr<IDHVXTControlEnvironment> controlEnvironment() override;
    void outsideLocks(HostCallLocks locks, const std::function<void()>& call) override;

    size_t pointCount() const { return m_pointsById.size(); }

    /// Counts a call from the core in, unless the server is shut down; see `ServerCall`.
    bool enterCall();
    void leaveCall();

private:
    /// Refuses new work, drops the clients and takes their subscriptions out of the points without calling the
    /// host. Called with both locks held; answers what is to be released after they are left.
    void shutDownConnections(std::vector<bxl::SmartPtr<Connection>>& connections,
                             std::vector<Connection::CoreHolds>& holds);
    /// Refuses further calls from the core; answers whether it was the first to.
    bool refuseCalls();
    /// Until every call from the core has left, except those of the calling thread, for a bounded time. Without
    /// locks. A thread that is itself inside a call waits only `evenFromACall`, as the end does, which only the
    /// last release runs; a shutdown from inside a call would wait for others that may be shutting down too.
    void awaitCalls(bool evenFromACall);

    std::shared_ptr<ServerLink> m_link;
    bxl::SmartPtr<IDHVXTControlEnvironment> m_controlEnvironment;
    bxl::SharedLibraryInterface<ISarvoXT> m_core;
    bxl::SmartPtr<IServiceRegistration> m_registration;
    bxl::SmartPtr<SXTService> m_service;
    /// Counted, so that a connection lives until its teardown or the server's shutdown takes it out.
    std::map<Connection*, bxl::SmartPtr<Connection>> m_connections;
    /// Names compare without regard to the case of a-z, as the host's items do.
    std::map<bxl::WideString, PointPtr> m_pointsByName;
    std::map<int32_t, PointPtr> m_pointsById;
    bxl::StatusChain m_serverError;
    std::map<int32_t, std::shared_ptr<PointLookup>> m_lookups;
    std::mutex m_lookupMutex;
    std::condition_variable m_lookupEnded;
    int32_t m_lastPointId = 0;
    std::atomic<bool> m_isShutDown{false};
    std::mutex m_callsMutex;
    std::condition_variable m_callsLeft;
    // One entry for each call from the core that is inside the server, naming its thread: a shutdown from inside
    // one does not wait for itself. A member rather than a thread-local, so no thread keeps a slot of this module.
    std::multiset<std::thread::id> m_callers;
};

/// A call from the core's threads into a live server. It holds no reference: the server's shutdown and destruction
/// wait until every such call has left, so the host's last release ends the server, and unloads the core, on the
/// host's own thread rather than on one of the core's.
class ServerCall
{
public:
    ServerCall() = default;
    ServerCall(const ServerCall&) = delete;
    ServerCall& operator=(const ServerCall&) = delete;
    ~ServerCall()
    {
        if (m_server)
            m_server->leaveCall();
    }

    /// Under one of the link's locks. Afterwards false when the server is gone or shut down.
    void enter(const ServerLink& link)
    {
        if (!m_server && link.server && link.server->enterCall())
            m_server = link.server;
    }

    explicit operator bool() const { return m_server != nullptr; }
    DHVXTServer* operator->() const { return m_server; }
    DHVXTServer& operator*() const { return *m_server; }

private:
    DHVXTServer* m_server = nullptr;
};

} // namespace qv::sarvoXT::dhvServer
