// The message types of the wire protocol; the type byte alone decides where a received message goes.
#pragma once

#include <cstdint>

namespace qv::sarvoXT::XTCore {

enum MessageType : uint8_t
{
    NIL_MESSAGE = 0,
    k_FirstServiceType = 1,
    k_LastServiceType = 222,
    MSGTYPE_HEARTBEAT = 223,
    AUTH = 224,
    AUTH_RESPONSE = 225,
    SERVICE_CONNECT = 227,
    SERVICE_CONNECT_RESPONSE = 228,
    SERVICE_DISCONNECT = 229,
    USER_CHANGE_NOTIFICATION = 230,
    /// Service data as well.
    k_ServiceType255 = 255,
};

constexpr bool IsServiceType(uint8_t type)
{
    return (type >= k_FirstServiceType && type <= k_LastServiceType) || type == k_ServiceType255;
}

/// The header's flags of a SERVICE_CONNECT that carries credentials.
inline constexpr uint16_t k_FlagCredentials = 1;

} // namespace qv::sarvoXT::XTCore
