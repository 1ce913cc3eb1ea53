// What points and subscriptions need of a client's connection and of their server.
#pragma once

#include "qv/bxl/SmartPtr.h"
#include "qv/bxl/StatusChain.h"
#include "qv/sarvoXT/dhvServer/IDHVXTServer.h"
#include "qv/sarvoXT/dhvServer/protocol/DataRecord.h"
#include "qv/sarvoXT/dhvServer/protocol/ItemDetails.h"
#include "qv/security/IAccessToken.h"

#include <functional>

namespace qv::sarvoXT::dhvServer {

/// What became of a message handed to the connection.
enum class SendResult
{
    Sent,
    /// Refused by a full send queue and kept for the retry timer: it will go out, so it counts as given.
    Stored,
    /// Not built (the connection holds back or is shut down) or lost.
    NotSent,
};

/// A client's connection, as its subscriptions send through it. Called under the server's data lock.
class ClientChannel
{
public:
    virtual SendResult sendSubscribeReply(uint32_t clientHandle, uint32_t pointId, const bxl::StatusChain& status) = 0;
    virtual SendResult sendItemDetails(uint32_t clientHandle, const ItemDetails& details) = 0;
    virtual SendResult sendWriteReply(uint32_t clientHandle, uint32_t requestId, const bxl::StatusChain& status) = 0;
    virtual SendResult sendDataUpdate(uint32_t clientHandle, uint32_t mask, const DataRecord& data) = 0;
    /// True while nothing new may be built: a message waits for the retry timer outside its tick, or the connection
    /// is shut down.
    virtual bool holdsBack() const = 0;
    virtual bxl::SmartPtr<security::IAccessToken> accessToken() const = 0;

protected:
    ~ClientChannel() = default;
};

/// Which of the server's locks a call into the host leaves.
enum class HostCallLocks
{
    Both,        ///< the data lock, then the request lock; taken again in lock order
    RequestOnly, ///< a caller that holds only the request lock
};

/// The server, as its points call the host.
class PointServer
{
public:
    /// The host's interface, or null after shutdown.
    virtual bxl::SmartPtr<IDHVXTControlEnvironment> controlEnvironment() = 0;
    /// Runs `call` with the given locks left; the caller must expect the server's state to have changed.
    virtual void outsideLocks(HostCallLocks locks, const std::function<void()>& call) = 0;

protected:
    ~PointServer() = default;
};

} // namespace qv::sarvoXT::dhvServer
