#include "RawPeer.h"

#include "tests/support/Environment.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace fixture {

Bytes Frame(uint8_t type, uint16_t source, uint16_t destination, const Bytes& body, uint16_t flags)
{
    const uint32_t length = uint32_t(body.size());
    Bytes frame = {0x43,
                   0x37,
                   uint8_t(length >> 24),
                   uint8_t(length >> 16),
                   uint8_t(length >> 8),
                   uint8_t(length),
                   uint8_t(flags >> 8),
                   uint8_t(flags),
                   type,
                   0x01,
                   uint8_t(source >> 8),
                   uint8_t(source),
                   uint8_t(destination >> 8),
                   uint8_t(destination)};
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}

Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

Bytes ServiceConnectBody(const std::string& name, uint16_t socketId, uint8_t version)
{
    const uint32_t n = uint32_t(name.size());
    Bytes body = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    body.insert(body.end(), name.begin(), name.end());
    body.push_back(uint8_t(socketId));
    body.push_back(uint8_t(socketId >> 8));
    body.push_back(version);
    return body;
}

RawPeer::~RawPeer()
{
    if (fd_ >= 0)
        ::close(fd_);
}

RawPeer& RawPeer::operator=(RawPeer&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool RawPeer::connect(uint16_t port, int receiveBuffer)
{
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (receiveBuffer > 0)
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

void RawPeer::send(const Bytes& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (count <= 0)
            return;
        done += size_t(count);
    }
}

void RawPeer::sendFragmented(const Bytes& bytes, const std::vector<size_t>& pieces)
{
    size_t done = 0;
    for (size_t i = 0; done < bytes.size(); ++i) {
        const size_t piece = std::min(pieces[i % pieces.size()], bytes.size() - done);
        send(Bytes(bytes.begin() + std::ptrdiff_t(done), bytes.begin() + std::ptrdiff_t(done + piece)));
        done += piece;
    }
}

std::optional<Bytes> RawPeer::read(size_t count)
{
    Bytes bytes(count);
    size_t done = 0;
    const auto deadline = std::chrono::steady_clock::now() + test::kPatience;
    while (done < count) {
        pollfd ready{fd_, POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || ::poll(&ready, 1, int(left.count())) <= 0)
            return std::nullopt;
        const ssize_t got = ::recv(fd_, bytes.data() + done, count - done, 0);
        if (got <= 0)
            return std::nullopt;
        done += size_t(got);
    }
    return bytes;
}

std::optional<Bytes> RawPeer::readMessage(bool skipHeartbeats)
{
    while (true) {
        std::optional<Bytes> header = read(14);
        if (!header)
            return std::nullopt;
        const uint32_t length = uint32_t((*header)[2]) << 24 | uint32_t((*header)[3]) << 16 |
                                uint32_t((*header)[4]) << 8 | uint32_t((*header)[5]);
        std::optional<Bytes> body = length ? read(length) : Bytes();
        if (!body)
            return std::nullopt;
        if (skipHeartbeats && (*header)[8] == 0xDF)
            continue;
        header->insert(header->end(), body->begin(), body->end());
        return header;
    }
}

bool RawPeer::waitForClose()
{
    const auto deadline = std::chrono::steady_clock::now() + test::kPatience;
    char scratch[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0)
            continue;
        const ssize_t got = ::recv(fd_, scratch, sizeof scratch, 0);
        if (got <= 0)
            return true;
    }
    return false;
}

RawListener::RawListener(uint16_t port)
{
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 8);
}

RawListener::~RawListener()
{
    ::close(fd_);
}

RawPeer RawListener::accept()
{
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, int(std::chrono::milliseconds(test::kPatience).count())) <= 0)
        return RawPeer();
    return RawPeer(::accept(fd_, nullptr, nullptr));
}

std::optional<uint16_t> Handshake(RawPeer& peer, uint16_t rawConnectionId, uint16_t rawSocketId)
{
    peer.send(Frame(0xE0, rawConnectionId, 0));
    std::optional<Bytes> response = peer.readMessage();
    if (!response || (*response)[8] != 0xE1)
        return std::nullopt;
    const uint16_t coreId = uint16_t((*response)[10] << 8 | (*response)[11]);
    peer.send(Frame(0xE3, rawConnectionId, coreId, ServiceConnectBody("echo/test", rawSocketId, 1)));
    std::optional<Bytes> grant = peer.readMessage();
    if (!grant || grant->size() != 23 || (*grant)[8] != 0xE4 || (*grant)[14] != 0 || (*grant)[15] != 0)
        return std::nullopt;
    return uint16_t((*grant)[20] | (*grant)[21] << 8);
}

} // namespace fixture
