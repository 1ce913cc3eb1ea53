// The real-time engine's control environment: a table of items that the publish-subscribe server publishes.
#pragma once

#include "qv/bxl/RefCounted.h"
#include "qv/sarvoXT/dhvServer/IDHVXTServer.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace realtime {

/// The name under which the controller registers the environment; clients reach it as
/// "Controller/CONTROLENV_REALTIME".
inline constexpr char16_t kControllerName[] = u"Controller";

/// An item is made on its first lookup and stays in the table; a written value is stored and, while the item has
/// subscribers, published. Every user with a token may read and write.
class QV_EXPORT ControlEnvironment final
    : public qv::bxl::RefCountedImplementation<qv::sarvoXT::dhvServer::IDHVXTControlEnvironment,
                                               qv::bxl::RefCountedThreadSafePolicy>
{
public:
    using WideString = qv::bxl::WideString;
    using StatusChain = qv::bxl::StatusChain;
    using Token = qv::bxl::SmartPtr<qv::security::IAccessToken>;

    /// How often the server called in, for those who watch it.
    struct Counters
    {
        uint32_t lookups = 0;
        uint32_t releases = 0;
        uint32_t writes = 0;
    };

    /// The server that values go to. The server holds the environment, so the host detaches (null) before it lets
    /// the server go.
    void attach(const qv::bxl::SmartPtr<qv::sarvoXT::dhvServer::IDHVXTServer>& server);
    /// A value set by the engine itself: stored with the current time, and published while subscribed.
    void setValue(const WideString& name, const VarData& value);
    /// The item's details, handed to the server at each lookup and at once while subscribed. Every item starts with
    /// the access field alone, to which the server adds each subscriber's rights. The text field is not kept.
    void setDetails(const WideString& name, const qv::sarvoXT::dhvServer::ITEMDETAILS& details);
    /// The server's point of the item while it is subscribed, else 0.
    int32_t pointOf(const WideString& name) const;
    std::optional<VarData> value(const WideString& name) const;
    /// The subscription flags the server last reported for the item, 0 for an unknown one.
    uint16_t subscriptionFlags(const WideString& name) const;
    Counters counters() const;

    uint32_t lookupItem(const WideString& itemName, int32_t pointId,
                        const qv::sarvoXT::dhvServer::SubscriptionOptions* options, StatusChain& status) override;
    void releaseItem(uint32_t item, StatusChain& status) override;
    void writeItem(uint32_t item, const VarData& value, const Token& token, StatusChain& status) override;
    void updateSubscriptionOptions(uint32_t item, const qv::sarvoXT::dhvServer::SubscriptionOptions& options,
                                   StatusChain& status) override;
    uint16_t getItemAccess(uint32_t item, const Token& token, StatusChain& status) override;

private:
    struct Item
    {
        WideString name;
        std::optional<VarData> value;
        qv::bxl::AbsTime timestamp;
        /// The server's point while the item is subscribed, else 0.
        int32_t pointId = 0;
        uint16_t flags = 0;
        qv::sarvoXT::dhvServer::ITEMDETAILS details = DefaultDetails();
    };
    struct Publication
    {
        qv::bxl::SmartPtr<qv::sarvoXT::dhvServer::IDHVXTServer> server;
        int32_t pointId = 0;
        VarData value;
        qv::bxl::AbsTime timestamp;
    };

    static qv::sarvoXT::dhvServer::ITEMDETAILS DefaultDetails();
    /// The item of a name, made when it is new; under the lock.
    Item& itemNamed(const WideString& name);
    /// The item of a handle, or null; under the lock.
    Item* find(uint32_t item);
    /// Stores the value and answers what is to be published; under the lock.
    Publication store(Item& item, const VarData& value);
    /// Outside the lock: the server may be working and call back.
    static void publish(const Publication& publication);

    mutable std::mutex m_lock;
    /// An item's handle is its place in the table plus one.
    std::vector<Item> m_items;
    /// Names compare without regard to case, as the server's points do.
    std::map<WideString, uint32_t> m_handles;
    qv::bxl::SmartPtr<qv::sarvoXT::dhvServer::IDHVXTServer> m_server;
    Counters m_counters;
};

} // namespace realtime
