// The publish-subscribe server as its host sees it, and the host's control environment as the server calls it.
#pragma once

#include "qv/bxl/AbsTime.h"
#include "qv/bxl/RefCounted.h"
#include "qv/bxl/SmartPtr.h"
#include "qv/bxl/StatusChain.h"
#include "qv/bxl/StringBase.h"
#include "qv/bxl/VarData.h"
#include "qv/sarvoXT/dhvServer/ITEMDETAILS.h"

#include <cstdint>

namespace qv::security {
class IAccessToken;
}

namespace qv::sarvoXT::dhvServer {

/// What the server tells the host about an item's subscribers. Built on the caller's stack.
struct SubscriptionOptions
{
    uint32_t mask = 0;
    uint16_t flags = 0; ///< mask bit 0: the aggregate of the subscriptions' flags
    uint16_t value2 = 0;
    uint32_t value4 = 0;
    uint32_t value8 = 0;
};

namespace options_bit {
inline constexpr uint32_t kFlags = 0x1;
/// What a lookup carries: every field, of which only the flags are filled.
inline constexpr uint32_t kLookup = 0xF;
} // namespace options_bit

/// Presence bits of `IDHVXTServer::onDataChange`; higher bits travel unchanged.
namespace change_bit {
inline constexpr uint32_t kValue = 0x1;
inline constexpr uint32_t kEventFlags = 0x2;
inline constexpr uint32_t kTimestamp = 0x4;
inline constexpr uint32_t kStatus = 0x8;
inline constexpr uint32_t kAny = 0xF;
} // namespace change_bit

/// Server attributes of `setServerAttribute`.
inline constexpr int32_t kServerAttributeRetryTestMode = -2;

/// Access rights the host grants a subscriber on an item.
namespace item_access {
inline constexpr uint16_t kRead = 0x0001;
inline constexpr uint16_t kWrite = 0x0002;
inline constexpr uint16_t kAllowPrivileged = 0x0010;
} // namespace item_access

class IDHVXTServer : public bxl::RefCountedInterface<IDHVXTServer>
{
public:
    /// New data of one point: each of value, event flags, timestamp and value status where its mask bit is set.
    virtual void onDataChange(int32_t pointId, uint32_t mask, const VarData* value, uint64_t eventFlags,
                              const bxl::StatusChain* valueStatus, const bxl::AbsTime* timestamp,
                              bxl::StatusChain& status) = 0;
    virtual void onAttributeChange(int32_t pointId, const ITEMDETAILS& details, bxl::StatusChain& status) = 0;
    /// The access rules of one point changed, or of every point for id 0.
    virtual void onAccessChange(int32_t pointId, bxl::StatusChain& status) = 0;
    virtual void onServerErrorChange(const bxl::StatusChain& error, bxl::StatusChain& status) = 0;
    virtual void setServerAttribute(int32_t attribute, const VarData& value, bxl::StatusChain& status) = 0;
    virtual VarData getServerAttribute(int32_t attribute, bxl::StatusChain& status) = 0;
    virtual void block(bxl::StatusChain& status) = 0;
    virtual void flush(bxl::StatusChain& status) = 0;
    /// Refuses new clients and points and drops the clients' sockets; pushed data is still accepted.
    virtual void shutdown(bxl::StatusChain& status) = 0;
    ~IDHVXTServer() override = default;
};

/// Implemented by the host. The server calls it with none of its locks held, so the host may call the server back
/// from inside, on any thread.
class IDHVXTControlEnvironment : public bxl::RefCountedInterface<IDHVXTControlEnvironment>
{
public:
    /// The host's handle of the item; a failure status refuses the point. The host may push the point's initial
    /// data and details for `pointId` before it returns.
    virtual uint32_t lookupItem(const bxl::WideString& itemName, int32_t pointId, const SubscriptionOptions* options,
                                bxl::StatusChain& status) = 0;
    /// The item has no subscriber left.
    virtual void releaseItem(uint32_t item, bxl::StatusChain& status) = 0;
    /// A client's write; the token may be null.
    virtual void writeItem(uint32_t item, const VarData& value, const bxl::SmartPtr<security::IAccessToken>& token,
                           bxl::StatusChain& status) = 0;
    virtual void updateSubscriptionOptions(uint32_t item, const SubscriptionOptions& options,
                                           bxl::StatusChain& status) = 0;
    /// The `item_access` rights of the token's user.
    virtual uint16_t getItemAccess(uint32_t item, const bxl::SmartPtr<security::IAccessToken>& token,
                                   bxl::StatusChain& status) = 0;
    ~IDHVXTControlEnvironment() override = default;
};

} // namespace qv::sarvoXT::dhvServer
