#include "platform/rpc/Socket.h"

#include "platform/util/ScopeExit.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace rpc {
namespace {

constexpr int kBacklog = 64;

/// Waits for `events` on the socket until the deadline; false when it passed.
bool AwaitReady(const Socket& socket, short events, Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd entry{.fd = socket.Descriptor(), .events = events};
        const int ready = poll(&entry, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return true; // the next send or receive reports the error
    }
}

} // namespace

Socket& Socket::operator=(Socket&& other) noexcept
{
    if (this != &other) {
        Close();
        m_descriptor = std::exchange(other.m_descriptor, -1);
    }
    return *this;
}

void Socket::Close()
{
    if (m_descriptor >= 0)
        ::close(std::exchange(m_descriptor, -1));
}

Socket Listen(const std::string& address, uint16_t port, Status& status, int* systemError)
{
    const auto fail = [&](Status failure) {
        if (systemError)
            *systemError = errno;
        status = failure;
        return Socket();
    };
    addrinfo hints{.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE, .ai_socktype = SOCK_STREAM};
    addrinfo* found = nullptr;
    if (getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        status = status::kInvalidNetworkAddress;
        return {};
    }
    const util::ScopeExit release([found] { freeaddrinfo(found); });

    Socket socket(::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket)
        return fail(status::kOutOfResources);
    const int on = 1;
    setsockopt(socket.Descriptor(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(socket.Descriptor(), found->ai_addr, found->ai_addrlen) != 0)
        return fail(errno == EADDRINUSE ? status::kDuplicateEndpoint : status::kCannotCreateEndpoint);
    if (listen(socket.Descriptor(), kBacklog) != 0)
        return fail(status::kCannotCreateEndpoint);
    status = status::kOk;
    return socket;
}

uint16_t LocalPort(const Socket& socket)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(socket.Descriptor(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
}

void PrepareConnection(const Socket& socket)
{
    const int flags = fcntl(socket.Descriptor(), F_GETFL);
    fcntl(socket.Descriptor(), F_SETFL, flags | O_NONBLOCK);
    const int on = 1;
    setsockopt(socket.Descriptor(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

Socket Connect(const std::string& host, uint16_t port, Clock::time_point deadline, Status& status)
{
    status = status::kServerUnavailable;
    addrinfo hints{.ai_flags = AI_NUMERICSERV, .ai_socktype = SOCK_STREAM};
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return {};
    const util::ScopeExit release([found] { freeaddrinfo(found); });

    for (const addrinfo* candidate = found; candidate; candidate = candidate->ai_next) {
        Socket socket(::socket(candidate->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (!socket)
            continue;
        PrepareConnection(socket);
        if (connect(socket.Descriptor(), candidate->ai_addr, candidate->ai_addrlen) != 0) {
            if (errno != EINPROGRESS)
                continue;
            if (!AwaitReady(socket, POLLOUT, deadline)) {
                status = status::kCallTimedOut;
                return {};
            }
            int error = 0;
            socklen_t length = sizeof error;
            if (getsockopt(socket.Descriptor(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
                continue;
        }
        status = status::kOk;
        return socket;
    }
    return {};
}

Status SendAll(const Socket& socket, std::span<const uint8_t> bytes, Clock::time_point deadline)
{
    while (!bytes.empty()) {
        const ssize_t sent = send(socket.Descriptor(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            bytes = bytes.subspan(static_cast<size_t>(sent));
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (!AwaitReady(socket, POLLOUT, deadline))
                return status::kCallTimedOut;
        } else {
            return status::kServerUnavailable;
        }
    }
    return status::kOk;
}

Status ReceiveSome(const Socket& socket, std::span<uint8_t> bytes, Clock::time_point deadline, size_t& received)
{
    received = 0;
    for (;;) {
        const ssize_t count = recv(socket.Descriptor(), bytes.data(), bytes.size(), 0);
        if (count > 0) {
            received = static_cast<size_t>(count);
            return status::kOk;
        }
        if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return status::kServerUnavailable;
        if (!AwaitReady(socket, POLLIN, deadline))
            return status::kCallTimedOut;
    }
}

} // namespace rpc
