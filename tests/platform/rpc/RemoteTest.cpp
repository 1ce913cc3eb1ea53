#include "platform/rpc/Remote.h"
#include "platform/rpc/Pdu.h"
#include "platform/rpc/Server.h"
#include "tests/platform/rpc/TestService.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>

void* MIDL_user_allocate(size_t size)
{
    return std::malloc(size);
}

void MIDL_user_free(void* pointer)
{
    std::free(pointer);
}

namespace {

using test::Hex;
namespace pdu = rpc::pdu;
namespace remote = rpc::remote;

/// The configuration server's stream, as its module declares it.
struct Stream
{
    uint32_t size;
    unsigned char* data;
    unsigned char* cursor;
};

constexpr int32_t kSession = 7;
constexpr int32_t kUnknownSession = static_cast<int32_t>(0xBFFF8009);
constexpr int32_t kThrowingCode = 99;
std::atomic<int> commandsRun{0};

int32_t Open(remote::Handle, int32_t engine, char* clientName, char* interfaceName, int32_t* session)
{
    const bool known = engine == 0 && std::string(clientName) == "tool" && std::string(interfaceName) == "img0";
    *session = known ? kSession : 0;
    return known ? 0 : static_cast<int32_t>(0xBFFF8008);
}

/// Answers the input reversed, then the code.
int32_t Command(remote::Handle, int32_t session, int32_t code, Stream* input, Stream* output)
{
    ++commandsRun;
    if (code == kThrowingCode)
        throw std::runtime_error("command failed");
    if (session != kSession)
        return kUnknownSession;
    output->size = input->size + 1;
    output->data = static_cast<unsigned char*>(std::malloc(output->size));
    for (uint32_t index = 0; index < input->size; ++index)
        output->data[index] = input->data[input->size - 1 - index];
    output->data[input->size] = static_cast<unsigned char>(code);
    return 0;
}

int32_t Ping(remote::Handle, int32_t session)
{
    return session == kSession ? 0 : kUnknownSession;
}

int32_t CheckPassword(remote::Handle, int32_t first, int32_t second)
{
    return first == 1 && second == 2 ? 0 : 5;
}

int32_t QueryVersion(remote::Handle, int32_t* version)
{
    *version = 0x0250C001;
    return 0;
}

const rpc::ServerInterface& IRemote()
{
    static const rpc::ServerInterface interface =
        remote::MakeServerInterface<Stream>({Open, Command, Ping, Ping, CheckPassword, QueryVersion});
    return interface;
}

class RemoteTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(server.AddEndpoint("127.0.0.1", 0), rpc::status::kOk);
        ASSERT_EQ(server.Register(IRemote()), rpc::status::kOk);
        ASSERT_EQ(server.Listen(), rpc::status::kOk);
    }

    /// The reply's stub data to a request of literal stub data, from a peer that speaks raw PDUs.
    std::vector<uint8_t> Exchange(uint16_t operation, const char* stub)
    {
        rpctest::RawPeer peer(server.Port());
        pdu::Bind bind;
        bind.contexts.push_back({.abstract = remote::InterfaceId(), .transfers = {rpc::NdrSyntax()}});
        peer.Send(pdu::EncodeBind(pdu::Type::bind, 1, bind));
        EXPECT_EQ(peer.ReceivePdu().at(2), 12);
        peer.Send(pdu::EncodeFragments({.callId = 2, .operation = operation}, Hex(stub), pdu::kOwnFragment));
        const auto reply = peer.ReceivePdu();
        if (reply.at(2) == 3) // a fault: its status
            return std::vector(reply.begin() + 24, reply.begin() + 28);
        return std::vector(reply.begin() + 24, reply.end());
    }

    rpc::Server server;
};

TEST_F(RemoteTest, ServerStubsReadAndWriteTheInterfacesWireForm)
{
    const struct
    {
        uint16_t operation;
        const char* request;
        const char* reply;
    } cases[] = {
        // ConfigOpen(0, "tool", "img0"): the session id, then the status
        {remote::kOpen,
         "00 00 00 00 05 00 00 00 00 00 00 00 05 00 00 00 74 6f 6f 6c 00 00 00 00"
         "05 00 00 00 00 00 00 00 05 00 00 00 69 6d 67 30 00",
         "07 00 00 00 00 00 00 00"},
        // ConfigCommand(7, 3, "ab" with its cursor): "ba" and the code, with a null cursor
        {remote::kCommand, "07 00 00 00 03 00 00 00 02 00 00 00 00 00 02 00 04 00 02 00 02 00 00 00 61 62 61",
         "03 00 00 00 00 00 02 00 00 00 00 00 03 00 00 00 62 61 03 00 00 00 00 00"},
        // ConfigCommand for an unknown session: an empty stream is 12 bytes
        {remote::kCommand, "63 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
         "00 00 00 00 00 00 00 00 00 00 00 00 09 80 ff bf"},
        {remote::kPing, "00 00 00 00", "09 80 ff bf"},
        {remote::kCheckPassword, "01 00 00 00 02 00 00 00", "00 00 00 00"},
        {remote::kQueryVersion, "", "01 c0 50 02 00 00 00 00"},
    };
    for (const auto& [operation, request, reply] : cases)
        EXPECT_EQ(Exchange(operation, request), Hex(reply)) << request;
}

TEST_F(RemoteTest, ServerStubsRefuseMalformedParametersBeforeTheManagerRuns)
{
    const int before = commandsRun;
    for (const auto& [operation, request] : std::initializer_list<std::pair<uint16_t, const char*>>{
             {remote::kCommand, "07 00 00 00 03 00 00 00 03 00 00 00 00 00 02 00 00 00 00 00 02 00 00 00 61 62"},
             {remote::kCommand, "07 00 00 00 03 00 00 00 02 00 00 00 00 00 00 00 00 00 00 00"},
             {remote::kCommand, "07 00 00 00 03 00 00 00 00 00 01 00 00 00 02 00 00 00 00 00 00 00 01 00 61"},
             {remote::kOpen, "00 00 00 00 04 00 00 00 00 00 00 00 04 00 00 00 74 6f 6f 6c"},
             {remote::kPing, "07 00"},
         })
        EXPECT_EQ(Exchange(operation, request), Hex("f7 06 00 00")) << request; // bad stub data
    EXPECT_EQ(commandsRun, before);

    // A manager that throws: the call fails, and the stub has freed its streams.
    EXPECT_EQ(Exchange(remote::kCommand, "07 00 00 00 63 00 00 00 01 00 00 00 00 00 02 00 00 00 00 00 01 00 00 00 61"),
              Hex("be 06 00 00"));
}

TEST_F(RemoteTest, ClientStubsCallTheServer)
{
    rpc::Binding binding("127.0.0.1", server.Port());
    int32_t session = 0;
    EXPECT_EQ(remote::ConfigOpen(&binding, 0, "tool", "img0", &session), 0);
    EXPECT_EQ(session, kSession);
    EXPECT_EQ(remote::ConfigOpen(&binding, 1, "tool", "img0", &session), static_cast<int32_t>(0xBFFF8008));
    EXPECT_EQ(session, 0);

    unsigned char text[] = {'a', 'b', 'c'};
    const Stream input{.size = 3, .data = text, .cursor = text};
    Stream output{};
    EXPECT_EQ(remote::ConfigCommand(&binding, kSession, 5, &input, &output), 0);
    ASSERT_EQ(output.size, 4u);
    EXPECT_EQ(std::vector(output.data, output.data + output.size), Hex("63 62 61 05"));
    EXPECT_EQ(output.cursor, nullptr);
    MIDL_user_free(output.data);

    const Stream empty{};
    EXPECT_EQ(remote::ConfigCommand(&binding, 12, 5, &empty, &output), kUnknownSession);
    EXPECT_EQ(output.size, 0u);
    EXPECT_EQ(output.data, nullptr);

    EXPECT_EQ(remote::ConfigPing(&binding, kSession), 0);
    EXPECT_EQ(remote::ConfigClose(&binding, 3), kUnknownSession);
    EXPECT_EQ(remote::ConfigCheckPassword(&binding, 1, 3), 5);
    int32_t version = 0;
    EXPECT_EQ(remote::ConfigQueryVersion(&binding, &version), 0);
    EXPECT_EQ(version, 0x0250C001);

    EXPECT_THROW(remote::ConfigCommand(&binding, kSession, kThrowingCode, &input, &output), rpc::CallFailed);
    EXPECT_THROW(remote::ConfigPing(nullptr, kSession), rpc::CallFailed);
}

} // namespace
