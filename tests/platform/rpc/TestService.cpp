#include "tests/platform/rpc/TestService.h"

#include "tests/support/Environment.h"

#include <algorithm>
#include <stdexcept>

namespace rpctest {

const rpc::SyntaxId& TestSyntax()
{
    static const rpc::SyntaxId syntax{*rpc::Uuid::Parse("6d2c6f88-3a8e-4c1f-9d5b-2f0e8a7c4b11"), 1, 0};
    return syntax;
}

TestService::TestService()
{
    m_interface.id = TestSyntax();
    m_interface.procedures = {
        [](rpc::NdrReader& in, rpc::NdrWriter& out) {
            const auto first = in.Read<int32_t>();
            const auto second = in.Read<int32_t>();
            rpc::RequireComplete(in);
            out.Write<int32_t>(first + second);
        },
        [](rpc::NdrReader& in, rpc::NdrWriter& out) {
            const auto size = in.Read<uint32_t>();
            const auto count = in.Read<uint32_t>();
            const auto bytes = in.ReadBytes(count);
            if (count != size)
                in.Fail();
            rpc::RequireComplete(in);
            out.Write<uint32_t>(size);
            out.Write<uint32_t>(count);
            out.WriteBytes(bytes);
            out.Write<int32_t>(0);
        },
        [](rpc::NdrReader& in, rpc::NdrWriter& out) {
            const auto name = in.ReadString();
            rpc::RequireComplete(in);
            out.WriteString("hello, " + name);
            out.Write<int32_t>(0);
        },
        [this](rpc::NdrReader& in, rpc::NdrWriter& out) {
            const auto count = in.Read<uint32_t>();
            rpc::RequireComplete(in);
            out.Write<int32_t>(Gather(count));
        },
        [](rpc::NdrReader&, rpc::NdrWriter&) { throw std::runtime_error("manager failed"); },
        [this](rpc::NdrReader&, rpc::NdrWriter& out) {
            Hold();
            out.Write<int32_t>(0);
        },
    };
}

int32_t TestService::Gather(uint32_t count)
{
    std::unique_lock lock(m_mutex);
    m_peak = std::max(m_peak, ++m_inside);
    m_changed.notify_all();
    const bool gathered = m_changed.wait_for(lock, test::kPatience, [&] { return m_peak >= static_cast<int>(count); });
    --m_inside;
    return gathered ? 0 : 1;
}

void TestService::Hold()
{
    std::unique_lock lock(m_mutex);
    ++m_held;
    m_changed.wait_for(lock, test::kPatience, [&] { return m_released; });
    --m_held;
}

void TestService::Release()
{
    const std::lock_guard lock(m_mutex);
    m_released = true;
    m_changed.notify_all();
}

int TestService::Held()
{
    const std::lock_guard lock(m_mutex);
    return m_held;
}

} // namespace rpctest

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

namespace rpctest {

RawPeer::RawPeer(uint16_t port) : m_socket(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    const sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(INADDR_LOOPBACK)}};
    if (connect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot connect");
    const timeval patience{.tv_sec = test::kPatience.count()};
    setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
}

RawPeer::~RawPeer()
{
    close(m_socket);
}

void RawPeer::Send(std::span<const uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t sent = send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0)
            throw std::runtime_error("cannot send");
        bytes = bytes.subspan(static_cast<size_t>(sent));
    }
}

bool RawPeer::ReceiveExactly(uint8_t* bytes, size_t count)
{
    while (count > 0) {
        const ssize_t received = recv(m_socket, bytes, count, 0);
        if (received <= 0)
            return false;
        bytes += received;
        count -= static_cast<size_t>(received);
    }
    return true;
}

std::vector<uint8_t> RawPeer::ReceivePdu()
{
    std::vector<uint8_t> bytes(16);
    if (!ReceiveExactly(bytes.data(), bytes.size()))
        return {};
    const bool little = (bytes[4] & 0xf0) != 0;
    const size_t length = little ? bytes[8] | bytes[9] << 8 : bytes[9] | bytes[8] << 8;
    bytes.resize(std::max<size_t>(length, 16));
    if (!ReceiveExactly(bytes.data() + 16, bytes.size() - 16))
        return {};
    return bytes;
}

bool RawPeer::Closed()
{
    uint8_t byte;
    return recv(m_socket, &byte, 1, 0) == 0;
}

std::string PortHex(uint16_t port)
{
    std::string hex;
    for (const char digit : std::to_string(port)) {
        char text[4];
        std::snprintf(text, sizeof text, "%02x ", digit);
        hex += text;
    }
    return hex;
}

} // namespace rpctest
