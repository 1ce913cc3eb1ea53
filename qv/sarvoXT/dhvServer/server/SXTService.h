// The service that the server registers with the core: each socket a client opens to it gets a connection.
#pragma once

#include "qv/sarvoXT/IService.h"
#include "qv/sarvoXT/dhvServer/server/ServerLink.h"

#include <cstdint>
#include <memory>

namespace qv::sarvoXT::dhvServer {

/// The newest protocol version the server speaks; a client asking for a newer one gets this.
inline constexpr uint8_t k_CURRENT_PROTOCOL_VERSION = 1;

/// Counted on its own: the core may still offer a socket while the server goes, and the server is then gone.
class SXTService final : public bxl::RefCountedImplementation<IService, bxl::RefCountedThreadSafePolicy>
{
public:
    explicit SXTService(std::shared_ptr<ServerLink> link) : m_link(std::move(link)) {}

    bxl::SmartPtr<ISocketOwner> onServiceConnect(const bxl::SmartPtr<ISocket>& socket, uint8_t requestedVersion,
                                                 uint8_t& grantedVersion, bxl::StatusChain& status) override;

private:
    std::shared_ptr<ServerLink> m_link;
};

} // namespace qv::sarvoXT::dhvServer
