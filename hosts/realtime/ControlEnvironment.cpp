#include "hosts/realtime/ControlEnvironment.h"

#include <chrono>

using qv::sarvoXT::dhvServer::SubscriptionOptions;
namespace item_access = qv::sarvoXT::dhvServer::item_access;
namespace change = qv::sarvoXT::dhvServer::change_bit;

namespace realtime {

namespace {

constexpr int32_t kSuccess = 0;
/// An item handle the table never gave out.
constexpr int32_t kUnknownItem = int32_t(0x80004005);
/// A write without a user.
constexpr int32_t kWriteRefused = int32_t(0x80070005);

/// The time of a value: seconds since 1904, as the engine counts them.
qv::bxl::AbsTime Now()
{
    const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::floor<std::chrono::seconds>(since1970);
    const double fraction = std::chrono::duration<double>(since1970 - seconds).count();
    return qv::bxl::AbsTime(double(seconds.count() + qv::bxl::kSeconds1904To1970), fraction);
}

} // namespace

void ControlEnvironment::attach(const qv::bxl::SmartPtr<qv::sarvoXT::dhvServer::IDHVXTServer>& server)
{
    qv::bxl::SmartPtr<qv::sarvoXT::dhvServer::IDHVXTServer> old;
    {
        std::lock_guard guard(m_lock);
        old = std::exchange(m_server, server);
    }
    // `old` lets go outside the lock: the last reference destroys the server.
}

ControlEnvironment::Item* ControlEnvironment::find(uint32_t item)
{
    return item >= 1 && item <= m_items.size() ? &m_items[item - 1] : nullptr;
}

ControlEnvironment::Publication ControlEnvironment::store(Item& item, const VarData& value)
{
    item.value = value;
    item.timestamp = Now();
    Publication publication;
    if (item.pointId != 0)
        publication = {m_server, item.pointId, value, item.timestamp};
    return publication;
}

void ControlEnvironment::publish(const Publication& publication)
{
    if (!publication.server)
        return;
    const StatusChain good;
    StatusChain status;
    publication.server->onDataChange(publication.pointId, change::kValue | change::kTimestamp | change::kStatus,
                                     &publication.value, 0, &good, &publication.timestamp, status);
}

qv::sarvoXT::dhvServer::ITEMDETAILS ControlEnvironment::DefaultDetails()
{
    qv::sarvoXT::dhvServer::ITEMDETAILS details;
    details.mask = qv::sarvoXT::dhvServer::details_bit::k0004;
    return details;
}

ControlEnvironment::Item& ControlEnvironment::itemNamed(const WideString& name)
{
    const auto found = m_handles.find(name);
    if (found != m_handles.end())
        return *find(found->second);
    m_items.push_back(Item{name});
    m_handles.emplace(name, uint32_t(m_items.size()));
    return m_items.back();
}

void ControlEnvironment::setValue(const WideString& name, const VarData& value)
{
    Publication publication;
    {
        std::lock_guard guard(m_lock);
        publication = store(itemNamed(name), value);
    }
    publish(publication);
}

void ControlEnvironment::setDetails(const WideString& name, const qv::sarvoXT::dhvServer::ITEMDETAILS& details)
{
    qv::bxl::SmartPtr<qv::sarvoXT::dhvServer::IDHVXTServer> server;
    int32_t pointId = 0;
    qv::sarvoXT::dhvServer::ITEMDETAILS kept = details;
    kept.text0080 = nullptr;
    {
        std::lock_guard guard(m_lock);
        Item& item = itemNamed(name);
        item.details = kept;
        pointId = item.pointId;
        if (pointId != 0)
            server = m_server;
    }
    if (!server)
        return;
    StatusChain status;
    server->onAttributeChange(pointId, kept, status);
}

int32_t ControlEnvironment::pointOf(const WideString& name) const
{
    std::lock_guard guard(m_lock);
    const auto found = m_handles.find(name);
    return found == m_handles.end() ? 0 : m_items[found->second - 1].pointId;
}

std::optional<VarData> ControlEnvironment::value(const WideString& name) const
{
    std::lock_guard guard(m_lock);
    const auto found = m_handles.find(name);
    return found == m_handles.end() ? std::nullopt : m_items[found->second - 1].value;
}

uint16_t ControlEnvironment::subscriptionFlags(const WideString& name) const
{
    std::lock_guard guard(m_lock);
    const auto found = m_handles.find(name);
    return found == m_handles.end() ? 0 : m_items[found->second - 1].flags;
}

ControlEnvironment::Counters ControlEnvironment::counters() const
{
    std::lock_guard guard(m_lock);
    return m_counters;
}

uint32_t ControlEnvironment::lookupItem(const WideString& itemName, int32_t pointId, const SubscriptionOptions* options,
                                        StatusChain& status)
{
    uint32_t handle = 0;
    Publication initial;
    qv::sarvoXT::dhvServer::ITEMDETAILS details;
    {
        std::lock_guard guard(m_lock);
        ++m_counters.lookups;
        const auto found = m_handles.find(itemName);
        if (found == m_handles.end()) {
            m_items.push_back(Item{itemName});
            handle = uint32_t(m_items.size());
            m_handles.emplace(itemName, handle);
        } else {
            handle = found->second;
        }
        Item& item = *find(handle);
        item.pointId = pointId;
        if (options && (options->mask & qv::sarvoXT::dhvServer::options_bit::kFlags))
            item.flags = options->flags;
        if (item.value)
            initial = {m_server, pointId, *item.value, item.timestamp};
        else
            initial.server = m_server;
        details = item.details;
    }
    // The item's details and its value, when it has one, are the point's initial data.
    if (initial.server) {
        StatusChain ignored;
        initial.server->onAttributeChange(pointId, details, ignored);
    }
    if (initial.pointId != 0)
        publish(initial);
    status.setCode(kSuccess);
    return handle;
}

void ControlEnvironment::releaseItem(uint32_t item, StatusChain& status)
{
    std::lock_guard guard(m_lock);
    ++m_counters.releases;
    Item* found = find(item);
    if (!found)
        return status.setCode(kUnknownItem);
    found->pointId = 0;
    found->flags = 0;
    status.setCode(kSuccess);
}

void ControlEnvironment::writeItem(uint32_t item, const VarData& value, const Token& token, StatusChain& status)
{
    if (!token)
        return status.setCode(kWriteRefused);
    Publication publication;
    {
        std::lock_guard guard(m_lock);
        ++m_counters.writes;
        Item* found = find(item);
        if (!found)
            return status.setCode(kUnknownItem);
        publication = store(*found, value);
    }
    publish(publication);
    status.setCode(kSuccess);
}

void ControlEnvironment::updateSubscriptionOptions(uint32_t item, const SubscriptionOptions& options,
                                                   StatusChain& status)
{
    std::lock_guard guard(m_lock);
    Item* found = find(item);
    if (!found)
        return status.setCode(kUnknownItem);
    if (options.mask & qv::sarvoXT::dhvServer::options_bit::kFlags)
        found->flags = options.flags;
    status.setCode(kSuccess);
}

uint16_t ControlEnvironment::getItemAccess(uint32_t item, const Token& token, StatusChain& status)
{
    std::lock_guard guard(m_lock);
    if (!find(item)) {
        status.setCode(kUnknownItem);
        return 0;
    }
    status.setCode(kSuccess);
    return token ? item_access::kRead | item_access::kWrite : 0;
}

} // namespace realtime
