#include "qv/sarvoXT/dhvServer/server/SXTService.h"

#include "qv/sarvoXT/dhvServer/protocol/Messages.h"
#include "qv/sarvoXT/dhvServer/server/Connection.h"
#include "qv/sarvoXT/dhvServer/server/DHVXTServer.h"

namespace qv::sarvoXT::dhvServer {

bxl::SmartPtr<ISocketOwner> SXTService::onServiceConnect(const bxl::SmartPtr<ISocket>& socket, uint8_t requestedVersion,
                                                         uint8_t& grantedVersion, bxl::StatusChain& status)
{
    grantedVersion = requestedVersion <= k_CURRENT_PROTOCOL_VERSION ? requestedVersion : k_CURRENT_PROTOCOL_VERSION;
    ServerCall server;
    {
        std::lock_guard request(m_link->requestLock);
        server.enter(*m_link);
    }
    if (!server) {
        status.setCode(status::kServerShutDown);
        return nullptr;
    }
    const bxl::SmartPtr<Connection> connection = server->createConnection(socket, grantedVersion, status);
    return connection ? bxl::SmartPtr<ISocketOwner>(connection.get()) : nullptr;
}

} // namespace qv::sarvoXT::dhvServer
