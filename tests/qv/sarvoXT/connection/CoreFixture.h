// A core's connection manager with an echo service and the owners that tests watch.
#pragma once

#include "qv/bxl/RefCounted.h"
#include "qv/bxl/SmartPtr.h"
#include "qv/sarvoXT/ISocket.h"
#include "qv/sarvoXT/ISocketOwner.h"
#include "qv/sarvoXT/qvsxtcor/connection/ConnectionManager.h"

#include "RawPeer.h"
#include "RecordingOwner.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fixture {

struct CoreOptions
{
    int heartbeatSeconds = 2;
    int absenceCount = 5;
    int maxBytesToEnqueue = 16777216;
    int authSeconds = 60;
    int workers = 1;
    uint16_t portBase = 0;
};

/// Loads the core's option table as "/qv-rt.ini" would, with the listening range reduced to one port.
void LoadOptions(const CoreOptions& options);

/// Grants "echo/test" with the requested version, each socket getting an echoing owner; knows no other service.
class EchoDirectory : public qv::sarvoXT::XTCore::ServiceDirectory
{
public:
    bool connectToService(const qv::bxl::WideString& serviceName, const SocketMaker& makeSocket,
                          uint8_t requestedVersion, uint8_t& serviceVersion, qv::bxl::StatusChain& status) override;
    std::vector<qv::bxl::SmartPtr<RecordingOwner>> owners();

private:
    std::mutex lock_;
    std::vector<qv::bxl::SmartPtr<RecordingOwner>> owners_;
};

/// Knows no machine and no user: every peer is refused.
class RefusingAuthenticator : public qv::sarvoXT::XTCore::SocketAuthenticator
{
public:
    void authenticate(qv::sarvoXT::XTCore::SarvoXTSocket&, const qv::bxl::SmartPtr<qv::security::ICredentials>&,
                      qv::bxl::StatusChain& status) override;
    void authenticateHost(qv::sarvoXT::XTCore::SarvoXTSocket&, uint32_t peerAddress,
                          qv::bxl::StatusChain& status) override;
    void cancelRequest(qv::sarvoXT::XTCore::SarvoXTSocket&) override { ++cancelled; }
    void readCredentials(qv::bxl::SmartPtr<qv::security::ICredentials>&, const unsigned char*&,
                         const unsigned char*) override;

    std::atomic<int> cancelled{0};
    std::atomic<uint32_t> lastPeerAddress{0};
};

class Core
{
public:
    /// Listens on `options.portBase` when it is not 0.
    explicit Core(const CoreOptions& options, qv::sarvoXT::XTCore::SocketAuthenticator* authenticator = nullptr);
    ~Core();

    qv::sarvoXT::XTCore::ConnectionManager& manager() { return *manager_; }
    EchoDirectory& directory() { return directory_; }
    /// Connects a new recording owner to "echo/test" on 127.0.0.1:port.
    qv::bxl::SmartPtr<RecordingOwner> connect(uint16_t port, qv::bxl::StatusChain& status);
    void release() { manager_.reset(); }

private:
    EchoDirectory directory_;
    std::unique_ptr<qv::sarvoXT::XTCore::ConnectionManager> manager_;
};

} // namespace fixture
