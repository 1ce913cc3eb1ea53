#include "hosts/timesync/DatagramSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr uint32_t kAnyAddress = 0;
constexpr uint32_t kBroadcast = 0xFFFFFFFF;
constexpr int kMillisecondsPerSecond = 1000;
constexpr int kMicrosecondsPerMillisecond = 1000;

thread_local int t_lastError = 0;

sockaddr_in ToSystem(const os::InetSocketAddress& address)
{
    sockaddr_in system{};
    system.sin_family = AF_INET;
    system.sin_port = htons(address.Port());
    system.sin_addr.s_addr = htonl(address.Address());
    return system;
}

std::string Describe(int result, int error)
{
    return "socket call answered " + std::to_string(result) + ", error " + std::to_string(error);
}

} // namespace

ip_address::ip_address(const char* dotted, uint16_t port)
{
    uint32_t address = dotted ? os::inet_addr(dotted) : kAnyAddress;
    // inet_addr answers the broadcast address for text that is not an address.
    if (address == kBroadcast && std::strcmp(dotted, "255.255.255.255") != 0)
        address = kAnyAddress;
    m_address = os::InetSocketAddress::Make(address, port);
}

socket_error::socket_error(int result, bool fromSystem)
    : std::runtime_error(Describe(result, fromSystem ? errno : t_lastError)), m_result(result),
      m_error(fromSystem ? errno : t_lastError)
{}

void socket_error::SetLastError(int error, bool raise)
{
    t_lastError = error;
    if (raise)
        throw socket_error(-1, false);
}

int socket_error::LastError()
{
    return t_lastError;
}

BsdSockBase::BsdSockBase(int domain, int type, int protocol) : m_descriptor(-1)
{
    // The library has only IPv4 datagram sockets.
    if (domain != kDomainInet || type != kTypeDatagram) {
        errno = EAFNOSUPPORT;
        return;
    }
    m_descriptor = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, protocol);
}

BsdSockBase::~BsdSockBase()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

int BsdSockBase::Bind(const os::InetSocketAddress& address)
{
    const sockaddr_in system = ToSystem(address);
    return ::bind(m_descriptor, reinterpret_cast<const sockaddr*>(&system), sizeof system) == 0 ? 0 : -1;
}

int BsdSockBase::SendTo(const void* data, size_t length, int flags, const os::InetSocketAddress& to)
{
    if (to.Address() == kAnyAddress) {
        errno = EDESTADDRREQ;
        return -1;
    }
    const sockaddr_in system = ToSystem(to);
    const ssize_t sent =
        ::sendto(m_descriptor, data, length, flags, reinterpret_cast<const sockaddr*>(&system), sizeof system);
    return sent < 0 ? -1 : int(sent);
}

bool BsdSockBase::WaitReadable(int seconds, int microseconds)
{
    const int milliseconds =
        seconds < 0 ? -1 : seconds * kMillisecondsPerSecond + microseconds / kMicrosecondsPerMillisecond;
    pollfd entry{m_descriptor, POLLIN, 0};
    int ready = 0;
    do
        ready = ::poll(&entry, 1, milliseconds);
    while (ready < 0 && errno == EINTR);
    return ready > 0 && (entry.revents & POLLIN);
}

int BsdSockBase::ReceiveFrom(void* buffer, size_t length, int flags, os::InetSocketAddress& from, int& fromLength)
{
    sockaddr_in system{};
    socklen_t size = sizeof system;
    const ssize_t received =
        ::recvfrom(m_descriptor, buffer, length, flags, reinterpret_cast<sockaddr*>(&system), &size);
    if (received < 0)
        return -1;
    from = os::InetSocketAddress::Make(ntohl(system.sin_addr.s_addr), ntohs(system.sin_port));
    fromLength = ip_address::kLength;
    return int(received);
}
