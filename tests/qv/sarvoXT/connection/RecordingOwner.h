// A socket owner that records what its socket reports, for tests to watch.
#pragma once

#include "qv/bxl/RefCounted.h"
#include "qv/bxl/SmartPtr.h"
#include "qv/sarvoXT/ISocket.h"
#include "qv/sarvoXT/ISocketOwner.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace fixture {

using Bytes = std::vector<uint8_t>;

/// What an owner was told about the peer's user.
struct Token
{
    bool nobody;
    std::u16string user;
    uint32_t machine;
    bool operator==(const Token&) const = default;
};

struct Received
{
    uint8_t type;
    uint8_t flags;
    Bytes body;
};

/// Records what its socket reports; answers each message in kind when it echoes; lets go of its socket on k_DEAD,
/// as every host must, since the core's release waits for all sockets.
class RecordingOwner
    : public qv::bxl::RefCountedImplementation<qv::sarvoXT::ISocketOwner, qv::bxl::RefCountedThreadSafePolicy>
{
public:
    explicit RecordingOwner(bool echo = false) : echo_(echo) {}

    void receive(uint8_t type, uint8_t flags, const qv::bxl::BufferWrapper& data, qv::bxl::StatusChain&) override;
    void status(uint32_t state, const qv::bxl::StatusChain& detail, qv::bxl::StatusChain&) override;
    /// Accepts every token.
    void onAccessTokenChange(const qv::bxl::SmartPtr<qv::security::IAccessToken>& token,
                             qv::bxl::StatusChain& status) override;

    void setSocket(const qv::bxl::SmartPtr<qv::sarvoXT::ISocket>& socket);
    qv::bxl::SmartPtr<qv::sarvoXT::ISocket> socket();
    std::vector<uint32_t> states();
    std::vector<Received> messages();
    int32_t lastDetail();
    std::vector<Token> tokens();

private:
    std::mutex lock_;
    bool echo_;
    qv::bxl::SmartPtr<qv::sarvoXT::ISocket> socket_;
    std::vector<uint32_t> states_;
    std::vector<Received> messages_;
    int32_t lastDetail_ = 0;
    std::vector<Token> tokens_;
};

} // namespace fixture
