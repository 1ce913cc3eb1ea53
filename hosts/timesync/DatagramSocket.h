// The socket class library of the time sources: IPv4 addresses, an owning BSD socket and a datagram socket over it.
#pragma once

#include "platform/os/Network.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

/// An IPv4 socket address in its 16 bytes. The default is the wildcard address with any port.
class ip_address
{
public:
    ip_address() = default;
    /// A dotted address such as "10.0.0.5"; text that is not one gives 0.0.0.0, to which nothing can be sent.
    ip_address(const char* dotted, uint16_t port);
    explicit ip_address(const os::InetSocketAddress& address) : m_address(address) {}

    uint32_t address() const { return m_address.Address(); }
    uint16_t port() const { return m_address.Port(); }
    const os::InetSocketAddress& raw() const { return m_address; }
    static constexpr int kLength = sizeof(os::InetSocketAddress);

    friend bool operator==(const ip_address& left, const ip_address& right)
    {
        return left.address() == right.address() && left.port() == right.port();
    }

private:
    os::InetSocketAddress m_address;
};

/// A failed socket call. The error is the system's (errno) or the library's own, such as kTimedOut.
class socket_error : public std::runtime_error
{
public:
    /// The library's error: a wait ended without data.
    static constexpr int kTimedOut = 10;

    /// `result` is what the failed call answered; `fromSystem` takes the system's error of this thread, else the
    /// library's last error.
    socket_error(int result, bool fromSystem);

    int result() const noexcept { return m_result; }
    int error() const noexcept { return m_error; }

    /// Records `error` as this thread's last library error, and throws it when `raise` is set.
    static void SetLastError(int error, bool raise);
    static int LastError();

private:
    int m_result;
    int m_error;
};

/// Owns one socket descriptor and closes it. Calls answer -1 on failure, as the BSD calls do.
class BsdSockBase
{
public:
    /// The controller's numbers, which the BSD calls share.
    static constexpr int kDomainInet = 2;
    static constexpr int kTypeDatagram = 2;

    /// A descriptor of -1 when the system refuses; every later call then fails.
    BsdSockBase(int domain, int type, int protocol);
    virtual ~BsdSockBase();
    BsdSockBase(const BsdSockBase&) = delete;
    BsdSockBase& operator=(const BsdSockBase&) = delete;

    int get_handle() const { return m_descriptor; }

protected:
    int Bind(const os::InetSocketAddress& address);
    /// Refuses the address 0.0.0.0 at once, which the system would take for its own loopback.
    int SendTo(const void* data, size_t length, int flags, const os::InetSocketAddress& to);
    /// True when a datagram can be read within the time-out; a negative time-out waits without limit.
    bool WaitReadable(int seconds, int microseconds);
    int ReceiveFrom(void* buffer, size_t length, int flags, os::InetSocketAddress& from, int& fromLength);

private:
    int m_descriptor;
};

/// A datagram socket whose addresses are of type `Address`.
template <typename Address>
class dgram_sock : public BsdSockBase
{
public:
    dgram_sock() : BsdSockBase(kDomainInet, kTypeDatagram, 0) {}

    int bind(const Address& local) { return Bind(local.raw()); }
    /// The bytes sent, or -1.
    int sendto(const void* data, size_t length, int flags, const Address& to)
    {
        return SendTo(data, length, flags, to.raw());
    }
    /// False when nothing can be read in `seconds` plus `microseconds`.
    bool wait_readable(int seconds, int microseconds) { return WaitReadable(seconds, microseconds); }
    /// The bytes of one datagram, cut to `length`, or -1. `fromLength` is the room for the address, then its length.
    int recvfrom(void* buffer, size_t length, int flags, Address& from, int& fromLength)
    {
        os::InetSocketAddress raw;
        const int received = ReceiveFrom(buffer, length, flags, raw, fromLength);
        if (received >= 0)
            from = Address(raw);
        return received;
    }
};
