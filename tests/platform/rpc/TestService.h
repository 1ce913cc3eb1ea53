// A small interface for the tests: numbers, strings, byte blocks, calls that wait for each other, one that throws.
#pragma once

#include "platform/rpc/Interface.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace rpctest {

/// Operation numbers of the test interface.
enum Operation : uint16_t
{
    kAdd,    // [in] long, [in] long -> long
    kEcho,   // [in] unsigned long size, [in, size_is(size)] byte*; [out] the same, -> long 0
    kGreet,  // [in, string] char* -> [out, string] "hello, " + name, -> long 0
    kGather, // [in] unsigned long n -> long: 0 once n calls are inside at once, 1 when they never were
    kThrow,  // -> an exception in the manager
    kHold,   // -> long 0 once Release is called
};

const rpc::SyntaxId& TestSyntax();

class TestService
{
public:
    TestService();
    const rpc::ServerInterface& Interface() const { return m_interface; }

    void Release();
    /// Calls of kHold that are running now.
    int Held();

private:
    int32_t Gather(uint32_t count);
    void Hold();

    rpc::ServerInterface m_interface;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_inside = 0;
    int m_peak = 0; // the most calls of kGather inside at once
    int m_held = 0;
    bool m_released = false;
};

} // namespace rpctest

namespace rpctest {

/// A peer that speaks raw bytes to a port on 127.0.0.1, to check the server against literal PDUs.
class RawPeer
{
public:
    explicit RawPeer(uint16_t port);
    ~RawPeer();
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    void Send(std::span<const uint8_t> bytes);
    /// One whole PDU, or nothing when the connection ends first.
    std::vector<uint8_t> ReceivePdu();
    /// True when the server has closed the connection.
    bool Closed();

private:
    bool ReceiveExactly(uint8_t* bytes, size_t count);
    int m_socket = -1;
};

/// The hex text of a port's digits, as the secondary address of a bind_ack carries them.
std::string PortHex(uint16_t port);

} // namespace rpctest
