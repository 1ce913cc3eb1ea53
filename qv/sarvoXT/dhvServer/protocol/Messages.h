// The publish-subscribe message set: types, flags, status codes and the payload layouts on a service socket.
#pragma once

#include "qv/bxl/AutoBuffer.h"
#include "qv/bxl/StatusChain.h"
#include "qv/bxl/StringBase.h"
#include "qv/bxl/VarData.h"
#include "qv/sarvoXT/dhvServer/protocol/DataRecord.h"
#include "qv/sarvoXT/dhvServer/protocol/ItemDetails.h"

#include <cstdint>
#include <vector>

namespace qv::sarvoXT::dhvServer {

/// Clients send 1 to 4, the server 101 to 107.
enum class MessageType : uint8_t
{
    SUBSCRIBE = 1,
    MODIFY_SUBSCRIPTION = 2,
    WRITE = 3,
    UNSUBSCRIBE = 4,
    SUBSCRIBE_REPLY = 101,
    ITEM_DETAILS = 102,
    WRITE_REPLY = 103,
    DATA_UPDATE = 104,
    SERVER_STATUS = 105,
    UNSUBSCRIBE_REPLY = 106,
    UNKNOWN_MESSAGE = 107,
};

/// Subscription flags, sent in SUBSCRIBE and changed by MODIFY_SUBSCRIPTION.
namespace subscription_flag {
inline constexpr uint16_t kValues = 0x0001; ///< setting it can make the current value owed
inline constexpr uint16_t k0002 = 0x0002;
inline constexpr uint16_t k0004 = 0x0004;
inline constexpr uint16_t kWriterClaim = 0x0008;  ///< the first holder is the item's writer
inline constexpr uint16_t kWriteReplies = 0x0010; ///< writes carry a request id and are answered
inline constexpr uint16_t kPrivileged = 0x0020;   ///< effective only with access right `kAllowPrivileged`
} // namespace subscription_flag

/// Access rights of a subscription, as the host grants them.
namespace access_right {
inline constexpr uint16_t kRead = 0x0001;
inline constexpr uint16_t kWrite = 0x0002;
inline constexpr uint16_t kAllowPrivileged = 0x0010;
} // namespace access_right

/// Flags byte of DATA_UPDATE: which parts follow the client handle.
namespace update_flag {
inline constexpr uint8_t kEventFlags = 0x01;
inline constexpr uint8_t kStatus = 0x02;
inline constexpr uint8_t kTimestamp = 0x04;
inline constexpr uint8_t kValue = 0x08;
} // namespace update_flag

/// Flags byte of SUBSCRIBE_REPLY when the subscribe succeeded and the point id follows.
inline constexpr uint8_t kSubscribeReplySucceeded = 1;

/// Low four bits of WRITE's flags byte.
inline constexpr uint8_t kWriteEncodingMask = 0x0F;
enum class WriteEncoding : uint8_t
{
    Variant = 0,  ///< count-prefixed variants
    FlexData = 1, ///< the host's flexible-data form
};

namespace status {
inline constexpr int32_t kSuccess = 0;
inline constexpr int32_t kFailure = int32_t(0x80004005);
inline constexpr int32_t kAccessDenied = int32_t(0x80070005);
inline constexpr int32_t kLowMemory = int32_t(0x8ABC5001);
inline constexpr int32_t kNoMoreSubscriptions = int32_t(0x8ABC5002);
inline constexpr int32_t kSendQueueFull = int32_t(0x8ABC5004);
inline constexpr int32_t kUnknownMessage = int32_t(0x8ABC5005);
inline constexpr int32_t kServerShutDown = int32_t(0x8ABC5007);
inline constexpr int32_t kBadWriteEncoding = int32_t(0x8ABC5009);
inline constexpr int32_t kBadInterfaceVersion = int32_t(0x8ABC7001);
inline constexpr int32_t kTruncatedMessage = int32_t(0x8ABC7014);
/// A data update that did not go out: a warning, so the caller goes on.
inline constexpr int32_t kUpdateNotSent = int32_t(0x0ABC7005);
} // namespace status

/// The status every operation starts with, which the operation must overwrite.
inline bxl::StatusChain StartingStatus()
{
    bxl::StatusChain starting;
    starting.setCode(status::kFailure);
    return starting;
}

// Server messages. Each writer appends the payload to a cleared buffer and answers the flags byte.

uint8_t WriteSubscribeReply(bxl::AutoBuffer& buffer, uint32_t clientHandle, uint32_t pointId,
                            const bxl::StatusChain& status);
uint8_t WriteItemDetails(bxl::AutoBuffer& buffer, uint32_t clientHandle, const ItemDetails& details);
uint8_t WriteWriteReply(bxl::AutoBuffer& buffer, uint32_t clientHandle, uint32_t requestId,
                        const bxl::StatusChain& status);
/// Writes exactly the parts whose presence bits are in `mask`; the value comes last.
uint8_t WriteDataUpdate(bxl::AutoBuffer& buffer, uint32_t clientHandle, uint32_t mask, const DataRecord& data);
uint8_t WriteServerStatus(bxl::AutoBuffer& buffer, const bxl::StatusChain& status);
uint8_t WriteUnsubscribeReply(bxl::AutoBuffer& buffer, uint32_t clientHandle, const bxl::StatusChain& status);
uint8_t WriteUnknownMessage(bxl::AutoBuffer& buffer, uint8_t type);

// Client messages. Readers raise `DeserializationError` when a field runs past the end; bytes after the last
// field are ignored.

struct SubscribeRequest
{
    uint32_t clientHandle = 0;
    bxl::WideString itemName;
    uint16_t flags = 0;
};
SubscribeRequest ReadSubscribe(const char*& cursor, const char* end);

/// The pair that addresses one subscription in messages 2, 3 and 4.
struct SubscriptionAddress
{
    int32_t pointId = 0;
    int32_t clientHandle = 0;
};
SubscriptionAddress ReadAddress(const char*& cursor, const char* end);

struct FlagChanges
{
    uint8_t mask0 = 0;
    uint8_t mask1 = 0;
    /// Sets each selected flag to the value bit beside its select bit.
    uint16_t applyTo(uint16_t flags) const;
};
FlagChanges ReadFlagChanges(const char*& cursor, const char* end);

/// Reads the value count and the values of a WRITE in an encoding of 0 or 1, which the caller has checked.
std::vector<VarData> ReadWriteValues(WriteEncoding encoding, const char*& cursor, const char* end);

} // namespace qv::sarvoXT::dhvServer
