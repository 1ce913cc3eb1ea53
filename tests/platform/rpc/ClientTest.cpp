#include "platform/rpc/Client.h"
#include "platform/rpc/Pdu.h"
#include "platform/rpc/Server.h"
#include "tests/platform/rpc/TestService.h"
#include "tests/support/Environment.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

using namespace rpctest;
using test::Hex;
namespace pdu = rpc::pdu;

namespace {

/// A server that answers from a script of literal PDUs, for one connection.
class ScriptedServer
{
public:
    ScriptedServer() : m_listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(m_listener, 4);
        socklen_t length = sizeof address;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~ScriptedServer()
    {
        if (m_thread.joinable())
            m_thread.join();
        close(m_listener);
    }

    uint16_t Port() const { return m_port; }

    /// For each answer, reads one PDU and records it, then sends the answer.
    void Serve(std::vector<std::vector<uint8_t>> answers)
    {
        m_thread = std::thread([this, answers = std::move(answers)] {
            const int connection = accept(m_listener, nullptr, nullptr);
            for (const auto& answer : answers) {
                std::vector<uint8_t> header(16);
                if (recv(connection, header.data(), header.size(), MSG_WAITALL) != 16)
                    break;
                std::vector<uint8_t> body(header[8] | header[9] << 8);
                body.resize(body.size() - 16);
                recv(connection, body.data(), body.size(), MSG_WAITALL);
                header.insert(header.end(), body.begin(), body.end());
                received.push_back(header);
                send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
            }
            close(connection);
        });
    }

    void Join() { m_thread.join(); }

    std::vector<std::vector<uint8_t>> received;

private:
    int m_listener;
    uint16_t m_port = 0;
    std::thread m_thread;
};

const char* const kBigEndianAck = "05 00 0c 03 00 00 00 00 00 3c 00 00 00 00 00 01 10 b8 10 b8 00 00 00 07"
                                  "00 06 31 32 33 34 35 00 01 00 00 00 00 00 00 00"
                                  "8a 88 5d 04 1c eb 11 c9 9f e8 08 00 2b 10 48 60 00 00 00 02";

rpc::NdrWriter AddStub(int32_t first, int32_t second)
{
    rpc::NdrWriter stub;
    stub.Write<int32_t>(first);
    stub.Write<int32_t>(second);
    return stub;
}

TEST(Client, SpeaksLiteralPdusAndReadsABigEndianReplyInFragments)
{
    ScriptedServer server;
    server.Serve(
        {Hex(kBigEndianAck), Hex("05 00 02 01 00 00 00 00 00 1a 00 00 00 00 00 02 00 00 00 04 00 00 00 00 00 00"
                                 "05 00 02 02 00 00 00 00 00 1a 00 00 00 00 00 02 00 00 00 02 00 00 00 00 00 05")});
    rpc::Binding binding("127.0.0.1", server.Port());
    const auto reply = binding.Call(TestSyntax(), kAdd, AddStub(2, 3).Bytes());
    server.Join();

    EXPECT_EQ(reply.order, util::ByteOrder::big);
    EXPECT_EQ(reply.stub, Hex("00 00 00 05"));
    ASSERT_EQ(server.received.size(), 2u);
    EXPECT_EQ(server.received[0], Hex("05 00 0b 03 10 00 00 00 48 00 00 00 01 00 00 00 d0 16 d0 16 00 00 00 00"
                                      "01 00 00 00 00 00 01 00 88 6f 2c 6d 8e 3a 1f 4c 9d 5b 2f 0e 8a 7c 4b 11"
                                      "01 00 00 00 04 5d 88 8a eb 1c c9 11 9f e8 08 00 2b 10 48 60 02 00 00 00"));
    EXPECT_EQ(server.received[1], Hex("05 00 00 03 10 00 00 00 20 00 00 00 02 00 00 00 08 00 00 00 00 00 00 00"
                                      "02 00 00 00 03 00 00 00"));
}

TEST(Client, RaisesFaultsRefusalsAndOversizedReplies)
{
    const auto failure = [](rpc::Binding& binding, const rpc::SyntaxId& syntax, uint16_t operation) {
        try {
            binding.Call(syntax, operation, AddStub(1, 2).Bytes());
        } catch (const rpc::CallFailed& failed) {
            return failed.GetStatus();
        }
        return rpc::status::kOk;
    };

    TestService service;
    rpc::Server server;
    ASSERT_EQ(server.AddEndpoint("127.0.0.1", 0), rpc::status::kOk);
    ASSERT_EQ(server.Register(service.Interface()), rpc::status::kOk);
    ASSERT_EQ(server.Listen(), rpc::status::kOk);
    rpc::Binding binding("127.0.0.1", server.Port());
    EXPECT_EQ(failure(binding, TestSyntax(), 77), static_cast<rpc::Status>(rpc::fault::kOperationOutOfRange));
    EXPECT_EQ(failure(binding, TestSyntax(), kThrow), rpc::status::kCallFailed);
    auto other = TestSyntax();
    other.major = 2;
    EXPECT_EQ(failure(binding, other, kAdd), rpc::status::kUnknownInterface);
    EXPECT_EQ(failure(binding, TestSyntax(), kAdd), rpc::status::kOk);

    ScriptedServer oversized;
    const std::vector<uint8_t> stub(pdu::kMaxMessageSize + 1);
    auto ack = Hex(kBigEndianAck);
    oversized.Serve({ack, pdu::EncodeFragments({.type = pdu::Type::response, .callId = 2}, stub, 65528)});
    rpc::Binding tooLarge("127.0.0.1", oversized.Port());
    EXPECT_EQ(failure(tooLarge, TestSyntax(), kAdd), rpc::status::kProtocolError);

    server.StopListening();
    server.WaitStopped();
    EXPECT_EQ(failure(binding, TestSyntax(), kAdd), rpc::status::kServerUnavailable);
}

TEST(Client, GivesUpOnASilentServerAfterItsTimeOut)
{
    // The kernel accepts the connection into the backlog; nobody ever answers.
    ScriptedServer silent;
    rpc::Binding binding("127.0.0.1", silent.Port());
    binding.SetTimeout(std::chrono::milliseconds(300));
    const auto started = std::chrono::steady_clock::now();
    try {
        binding.Call(TestSyntax(), kAdd, AddStub(1, 2).Bytes());
        ADD_FAILURE() << "the call returned";
    } catch (const rpc::CallFailed& failed) {
        EXPECT_EQ(failed.GetStatus(), rpc::status::kCallTimedOut);
    }
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_LT(waited, test::kPatience);
}

} // namespace
