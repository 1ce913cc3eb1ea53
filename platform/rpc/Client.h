// The client side of the runtime: a binding to one server endpoint, over which calls of any thread run at once.
#pragma once

#include "platform/rpc/Ndr.h"
#include "platform/rpc/Status.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace rpc {

/// The reply of a call: its stub data, in the byte order the server chose.
struct Reply
{
    std::vector<uint8_t> stub;
    util::ByteOrder order = util::ByteOrder::little;

    NdrReader Reader() const { return NdrReader(stub, order); }
};

/// Calls keep one connection each while they run and give it back for the next call. A connection that timed out, or
/// that the server closed, is never used again.
class Binding
{
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{10000};

    Binding(std::string host, uint16_t port);
    ~Binding();
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;

    /// How long one call may take, from connecting to its last reply byte.
    void SetTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds Timeout() const;

    /// Runs operation `operation` of `interface` with the request stub data, written little-endian. Throws CallFailed.
    Reply Call(const SyntaxId& interface, uint16_t operation, std::span<const uint8_t> stub);

    const std::string& Host() const { return m_host; }
    uint16_t Port() const { return m_port; }

private:
    class Connection;

    std::unique_ptr<Connection> TakeConnection(const SyntaxId& interface,
                                               std::chrono::steady_clock::time_point deadline);
    void GiveBack(std::unique_ptr<Connection> connection);

    std::string m_host;
    uint16_t m_port;
    mutable std::mutex m_mutex;
    std::chrono::milliseconds m_timeout = kDefaultTimeout;
    std::vector<std::unique_ptr<Connection>> m_idle;
};

} // namespace rpc
