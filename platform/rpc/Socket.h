// The TCP sockets beneath the runtime: an owning descriptor, listening, connecting within a deadline.
#pragma once

#include "platform/rpc/Status.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

namespace rpc {

using Clock = std::chrono::steady_clock;

class Socket
{
public:
    Socket() = default;
    explicit Socket(int descriptor) : m_descriptor(descriptor) {}
    ~Socket() { Close(); }
    Socket(Socket&& other) noexcept : m_descriptor(std::exchange(other.m_descriptor, -1)) {}
    Socket& operator=(Socket&& other) noexcept;

    int Descriptor() const { return m_descriptor; }
    explicit operator bool() const { return m_descriptor >= 0; }
    void Close();

private:
    int m_descriptor = -1;
};

/// A non-blocking socket listening on `address` (a numeric IPv4 or IPv6 address) and `port`, 0 for any free one.
/// `systemError`, when given, gets the errno of the socket call that failed.
Socket Listen(const std::string& address, uint16_t port, Status& status, int* systemError = nullptr);
/// The local port of a bound socket.
uint16_t LocalPort(const Socket& socket);

/// A non-blocking connected socket with TCP_NODELAY, or an empty one when `deadline` passed first (kCallTimedOut)
/// or the server cannot be reached (kServerUnavailable).
Socket Connect(const std::string& host, uint16_t port, Clock::time_point deadline, Status& status);

/// Makes a new connection non-blocking and sends each PDU at once.
void PrepareConnection(const Socket& socket);

/// Sends all of `bytes` before the deadline; kCallTimedOut or kServerUnavailable when it cannot.
Status SendAll(const Socket& socket, std::span<const uint8_t> bytes, Clock::time_point deadline);
/// Receives at least one byte, at most `bytes.size()`, before the deadline; `received` says how many.
Status ReceiveSome(const Socket& socket, std::span<uint8_t> bytes, Clock::time_point deadline, size_t& received);

} // namespace rpc
