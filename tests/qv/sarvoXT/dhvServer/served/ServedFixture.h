// The publish-subscribe module loaded as a host loads it, serving the real-time engine's item table, and clients that
// reach it over loopback with hand-made frames.
#pragma once

#include "../../connection/RawPeer.h"
#include "hosts/realtime/ControlEnvironment.h"
#include "platform/os/Loader.h"
#include "qv/sarvoXT/dhvServer/IDHVXT.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace served {

using fixture::Bytes;

inline constexpr uint8_t kSubscribe = 1;
inline constexpr uint8_t kModify = 2;
inline constexpr uint8_t kWrite = 3;
inline constexpr uint8_t kUnsubscribe = 4;
inline constexpr uint8_t kSubscribeReply = 101;
inline constexpr uint8_t kItemDetails = 102;
inline constexpr uint8_t kWriteReply = 103;
inline constexpr uint8_t kDataUpdate = 104;
inline constexpr uint8_t kServerStatus = 105;
inline constexpr uint8_t kUnsubscribeReply = 106;
inline constexpr uint8_t kUnknownMessage = 107;

/// Little-endian fields, as the payloads carry them.
Bytes U16(uint16_t value);
Bytes U32(uint32_t value);
Bytes Join(std::initializer_list<Bytes> parts);
/// A name in its compact form: the count, then one byte a character.
Bytes Name(const std::string& text);
/// A text value as a write carries it: its framed variant form.
Bytes TextValue(const std::string& text);

Bytes SubscribeBody(uint32_t handle, const std::string& name, uint16_t flags);
Bytes AddressBody(uint32_t pointId, uint32_t handle);

/// One message from the server: type, flags byte and payload.
struct Message
{
    uint8_t type = 0;
    uint8_t flags = 0;
    Bytes payload;
    uint32_t u32(size_t offset) const;
};

/// A client with its own stream and service socket.
class Client
{
public:
    /// Connects, authenticates and opens "Controller/CONTROLENV_REALTIME"; false when any step fails.
    bool open(uint16_t port, int receiveBuffer = 0);
    /// Connects, authenticates and asks for the service without waiting for the answer.
    bool askForService(uint16_t port, int receiveBuffer = 0);
    void send(uint8_t type, const Bytes& payload, uint8_t flags = 0);
    /// The next message of the service socket, or nothing when none comes in time.
    std::optional<Message> next();
    /// The subscribe reply's point id, after sending the subscribe.
    std::optional<uint32_t> subscribe(uint32_t handle, const std::string& name, uint16_t flags);

    fixture::RawPeer peer;
    uint8_t grantedVersion = 0;

private:
    uint16_t m_connection = 0;
    uint16_t m_coreSocket = 0;
};

struct Options
{
    int workers = 2;
    /// The core's limit on what waits to be sent on one connection; 0 keeps its default.
    uint32_t maxBytesToEnqueue = 0;
};

/// The module with a server registered under "Controller".
class Served : public ::testing::Test
{
protected:
    explicit Served(const Options& options = {});
    ~Served() override;

    qv::bxl::SmartPtr<qv::sarvoXT::dhvServer::IDHVXTServer> server;
    qv::bxl::SmartPtr<realtime::ControlEnvironment> environment{new realtime::ControlEnvironment};
    uint16_t port;

private:
    MODULE_HANDLE m_module = 0;
    qv::bxl::SmartPtr<qv::sarvoXT::dhvServer::IDHVXT> m_library;
};

} // namespace served
