// A raw TCP peer that speaks the wire protocol byte by byte without any of the core's code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fixture {

using Bytes = std::vector<uint8_t>;

/// The 14-byte header, big-endian, then the body.
Bytes Frame(uint8_t type, uint16_t source, uint16_t destination, const Bytes& body = {}, uint16_t flags = 0);
/// The body of a SERVICE_CONNECT without credentials.
Bytes ServiceConnectBody(const std::string& name, uint16_t socketId, uint8_t version);
Bytes Text(const std::string& text);

class RawPeer
{
public:
    RawPeer() = default;
    explicit RawPeer(int descriptor) : fd_(descriptor) {}
    ~RawPeer();
    RawPeer(RawPeer&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    /// Closes the stream held before.
    RawPeer& operator=(RawPeer&& other) noexcept;

    /// A receive buffer of `receiveBuffer` bytes when it is not 0, so that little of what the core sends waits in
    /// the kernel.
    bool connect(uint16_t port, int receiveBuffer = 0);
    void send(const Bytes& bytes);
    /// Writes in pieces of the given sizes, in turn.
    void sendFragmented(const Bytes& bytes, const std::vector<size_t>& pieces);
    /// Exactly `count` bytes, or nothing when the stream ends or nothing comes in time.
    std::optional<Bytes> read(size_t count);
    /// One whole message; heartbeats are skipped when asked.
    std::optional<Bytes> readMessage(bool skipHeartbeats = true);
    /// True when the peer closed the stream in time.
    bool waitForClose();
    int descriptor() const { return fd_; }

private:
    int fd_ = -1;
};

/// A listening socket on loopback that the test drives by hand.
class RawListener
{
public:
    explicit RawListener(uint16_t port);
    ~RawListener();
    RawPeer accept();

private:
    int fd_ = -1;
};

/// The AUTH and service connect exchange of a raw peer with a core: answers the local socket id that was granted.
std::optional<uint16_t> Handshake(RawPeer& peer, uint16_t rawConnectionId, uint16_t rawSocketId);

} // namespace fixture
