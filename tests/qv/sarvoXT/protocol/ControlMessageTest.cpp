// The control messages against their literal bytes: big-endian headers, little-endian bodies.
#include "FakeConnection.h"

#include "qv/sarvoXT/qvsxtcor/protocol/MessageProcessor.h"
#include "qv/sarvoXT/qvsxtcor/protocol/MessageType.h"

#include <gtest/gtest.h>

namespace {

using namespace qv::sarvoXT;
using namespace qv::sarvoXT::XTCore;
using test::Bytes;

ServiceInfo XSlashY()
{
    ServiceInfo service;
    service.name = u"x";
    service.type = u"y";
    return service;
}

/// Hands the processor a message made of literal bytes: header, then body.
void Receive(test::FakeConnection& connection, const Bytes& bytes)
{
    SarvoXTMessage message;
    message.readHeader(bytes.data());
    message.body_ = reinterpret_cast<const char*>(bytes.data()) + SarvoXTMessage::k_HeaderSize;
    MessageProcessor::processMessage(connection, message);
}

Bytes Message(uint8_t type, uint16_t flags, uint16_t source, uint16_t destination, const Bytes& body)
{
    Bytes bytes = {0x43,
                   0x37,
                   uint8_t(body.size() >> 24),
                   uint8_t(body.size() >> 16),
                   uint8_t(body.size() >> 8),
                   uint8_t(body.size()),
                   uint8_t(flags >> 8),
                   uint8_t(flags),
                   type,
                   1,
                   uint8_t(source >> 8),
                   uint8_t(source),
                   uint8_t(destination >> 8),
                   uint8_t(destination)};
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

TEST(ControlMessages, ServiceConnectWithoutCredentialsHasItsLiteralBytes)
{
    test::FakeConnection connection;
    qv::bxl::StatusChain status;
    MessageProcessor::sendServiceConnect(connection, XSlashY(), 5, 1, {}, status);
    EXPECT_EQ(status.code(), 0);
    ASSERT_EQ(connection.sent.size(), 1u);
    EXPECT_EQ(connection.sent[0], (Bytes{0x43, 0x37, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0xE3, 0x01, 0x00, 0x07,
                                         0x00, 0x09, 0x03, 0x00, 0x00, 0x00, 0x78, 0x2F, 0x79, 0x05, 0x00, 0x01}));
    EXPECT_FALSE(connection.flushes[0]);
}

TEST(ControlMessages, ServiceConnectWithCredentialsSetsFlagOneAndAppendsTheirForm)
{
    test::FakeConnection connection;
    qv::bxl::StatusChain status;
    MessageProcessor::sendServiceConnect(connection, XSlashY(), 5, 1, new test::FakeCredentials("ab"), status);
    ASSERT_EQ(connection.sent.size(), 1u);
    const Bytes& sent = connection.sent[0];
    ASSERT_EQ(sent.size(), 14u + 10 + 6);
    EXPECT_EQ(sent[5], 16); // body length
    EXPECT_EQ(sent[7], 1);  // flags
    EXPECT_EQ(Bytes(sent.begin() + 24, sent.end()), (Bytes{2, 0, 0, 0, 'a', 'b'}));
}

TEST(ControlMessages, ServiceConnectResponseHasItsLiteralBytes)
{
    test::FakeConnection connection;
    connection.id = 9;
    connection.peerId = 7;
    qv::bxl::StatusChain status;
    MessageProcessor::sendServiceConnectResponse(connection, 0, 12, 5, 2, status);
    ASSERT_EQ(connection.sent.size(), 1u);
    EXPECT_EQ(connection.sent[0], (Bytes{0x43, 0x37, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0xE4, 0x01, 0x00, 0x09,
                                         0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x0C, 0x00, 0x02}));
}

TEST(ControlMessages, BodilessMessagesCarryTheirIdsAndFlush)
{
    test::FakeConnection connection;
    qv::bxl::StatusChain status;
    MessageProcessor::sendAuth(connection, status);
    MessageProcessor::sendAuthResponse(connection, 0, status);
    MessageProcessor::sendAuthResponse(connection, int32_t(0x80004005), status);
    MessageProcessor::sendHeartbeatMessage(connection, status);
    MessageProcessor::sendServiceDisconnect(connection, 1001, 1002);
    ASSERT_EQ(connection.sent.size(), 5u);
    EXPECT_EQ(connection.sent[0], Message(AUTH, 0, 7, 0, {}));
    EXPECT_EQ(connection.sent[1], Message(AUTH_RESPONSE, 0, 7, 9, {}));
    EXPECT_EQ(connection.sent[2], Message(AUTH_RESPONSE, 0, 0, 9, {}));
    EXPECT_EQ(connection.sent[3], Message(MSGTYPE_HEARTBEAT, 0, 7, 9, {}));
    EXPECT_EQ(connection.sent[4], Message(SERVICE_DISCONNECT, 0, 1001, 1002, {}));
    EXPECT_EQ(connection.flushes, (std::vector<bool>{false, false, false, true, true}));
}

TEST(ControlMessages, UserChangeWithoutCredentialsSendsFourZeroBytesWithFlagsZero)
{
    test::FakeConnection connection;
    qv::bxl::StatusChain status;
    MessageProcessor::sendUserChangeNotificationMessage(connection, 1001, 1003, {}, status);
    MessageProcessor::sendUserChangeNotificationMessage(connection, 1001, 1003, new test::FakeCredentials("u"), status);
    ASSERT_EQ(connection.sent.size(), 2u);
    EXPECT_EQ(connection.sent[0], Message(USER_CHANGE_NOTIFICATION, 0, 1001, 1003, {0, 0, 0, 0}));
    EXPECT_EQ(connection.sent[1], Message(USER_CHANGE_NOTIFICATION, 0, 1001, 1003, {1, 0, 0, 0, 'u'}));
}

TEST(ControlMessages, ABodyThatCannotBeWrittenIsNotSentAndDoesNotThrow)
{
    test::FakeConnection connection;
    qv::bxl::StatusChain status;
    qv::bxl::SmartPtr<test::FakeCredentials> lying(new test::FakeCredentials("abc"));
    lying->understate = 2;
    MessageProcessor::sendServiceConnect(connection, XSlashY(), 5, 1, lying.get(), status);
    EXPECT_EQ(status.code(), status::k_BufferOverflow);
    MessageProcessor::sendUserChangeNotificationMessage(connection, 1, 2, lying.get(), status);
    EXPECT_EQ(status.code(), status::k_BufferOverflow);

    lying->understate = 0;
    lying->failWrite = true;
    EXPECT_NO_THROW(MessageProcessor::sendServiceConnect(connection, XSlashY(), 5, 1, lying.get(), status));
    EXPECT_EQ(status.code(), qv::bxl::error::kInvalidSequence);
    EXPECT_TRUE(connection.sent.empty());
}

TEST(ControlMessages, ASendFailureReachesTheCaller)
{
    test::FakeConnection connection;
    connection.sendResult = status::k_NotConnected;
    qv::bxl::StatusChain status;
    MessageProcessor::sendServiceConnect(connection, XSlashY(), 5, 1, {}, status);
    EXPECT_EQ(status.code(), status::k_NotConnected);
}

TEST(ControlMessages, ReceivedServiceConnectBecomesItsRecord)
{
    test::FakeConnection connection;
    Receive(connection, Message(SERVICE_CONNECT, 1, 9, 7, {3, 0, 0, 0, 'x', '/', 'y', 5, 0, 1, 2, 0, 0, 0, 'm', 'e'}));
    ASSERT_EQ(connection.posted.size(), 1u);
    const auto& record = std::get<ServiceConnectRequestRecord>(connection.posted[0]);
    EXPECT_EQ(qv::bxl::WideToAnsi(*record.serviceName).c_str(), std::string("x/y"));
    EXPECT_EQ(record.requestingSocketID, 5);
    EXPECT_EQ(record.requestedVersion, 1);
    ASSERT_TRUE(record.credentials);
    EXPECT_EQ(static_cast<test::FakeCredentials*>(record.credentials.get())->m_user, "me");
    EXPECT_TRUE(connection.sent.empty());
}

struct RefusedConnect
{
    const char* what;
    Bytes body;
    uint16_t flags;
    int32_t result;
    uint16_t requestingSocket;
};

TEST(ControlMessages, AMalformedOrUnpostableServiceConnectIsAnsweredAtOnce)
{
    const int32_t malformed = status::k_DeserializationError;
    const RefusedConnect cases[] = {
        {"empty body", {}, 0, malformed, 0},
        {"ends inside the name", {3, 0, 0, 0, 'x'}, 0, malformed, 0},
        {"ends inside the socket id", {1, 0, 0, 0, 'x', 5}, 0, malformed, 0},
        {"ends before the version", {1, 0, 0, 0, 'x', 5, 0}, 0, malformed, 5},
        {"name count beyond the body", {0xFF, 0xFF, 0xFF, 0xFF, 'x', 5, 0, 1}, 0, malformed, 0},
        {"name that is not UTF-8", {2, 0, 0, 0, 0xC3, 0x28, 5, 0, 1}, 0, malformed, 0},
        {"credentials cut short", {1, 0, 0, 0, 'x', 5, 0, 1, 9, 0, 0, 0, 'a'}, 1, malformed, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeConnection connection;
        Receive(connection, Message(SERVICE_CONNECT, c.flags, 9, 7, c.body));
        EXPECT_TRUE(connection.posted.empty());
        ASSERT_EQ(connection.sent.size(), 1u);
        const uint32_t result = uint32_t(c.result);
        EXPECT_EQ(connection.sent[0],
                  Message(SERVICE_CONNECT_RESPONSE, 0, 7, 9,
                          {uint8_t(result), uint8_t(result >> 8), uint8_t(result >> 16), uint8_t(result >> 24),
                           uint8_t(c.requestingSocket), uint8_t(c.requestingSocket >> 8), 0, 0, 0}));
    }

    test::FakeConnection full;
    full.postResult = status::k_QueueFailure;
    Receive(full, Message(SERVICE_CONNECT, 0, 9, 7, {1, 0, 0, 0, 'x', 5, 0, 1}));
    ASSERT_EQ(full.sent.size(), 1u);
    EXPECT_EQ(full.sent[0], Message(SERVICE_CONNECT_RESPONSE, 0, 7, 9, {0x00, 0x50, 0xBC, 0x8A, 5, 0, 0, 0, 0}));
}

TEST(ControlMessages, CredentialsThatThrowMakeAServiceConnectMalformed)
{
    test::FakeConnection connection;
    connection.readThrows = true;
    Receive(connection, Message(SERVICE_CONNECT, 1, 9, 7, {1, 0, 0, 0, 'x', 5, 0, 1, 0, 0, 0, 0}));
    EXPECT_TRUE(connection.posted.empty());
    ASSERT_EQ(connection.sent.size(), 1u);
    EXPECT_EQ(Bytes(connection.sent[0].begin() + 14, connection.sent[0].begin() + 18), (Bytes{0x14, 0x70, 0xBC, 0x8A}));
}

TEST(ControlMessages, ServiceConnectResponseIsReadInBodyOrderAndAShortOnePostsNothing)
{
    test::FakeConnection connection;
    Receive(connection, Message(SERVICE_CONNECT_RESPONSE, 0, 9, 7, {0x14, 0x70, 0xBC, 0x8A, 5, 0, 0x0C, 0, 2}));
    ASSERT_EQ(connection.posted.size(), 1u);
    const auto& record = std::get<ServiceConnectResponseRecord>(connection.posted[0]);
    EXPECT_EQ(record.result, int32_t(0x8ABC7014));
    EXPECT_EQ(record.requestingSocketID, 5);
    EXPECT_EQ(record.responderSocketID, 12);
    EXPECT_EQ(record.serviceVersion, 2);

    Receive(connection, Message(SERVICE_CONNECT_RESPONSE, 0, 9, 7, {0, 0, 0, 0, 5, 0, 0x0C, 0}));
    EXPECT_EQ(connection.posted.size(), 1u);
    EXPECT_TRUE(connection.sent.empty());
}

TEST(ControlMessages, DisconnectAndUserChangeNameTheLocalSocketByTheHeader)
{
    test::FakeConnection connection;
    Receive(connection, Message(SERVICE_DISCONNECT, 0, 1002, 1001, {}));
    Receive(connection, Message(USER_CHANGE_NOTIFICATION, 0, 1002, 1003, {1, 0, 0, 0, 'u'}));
    ASSERT_EQ(connection.posted.size(), 2u);
    EXPECT_EQ(std::get<ServiceDisconnectRecord>(connection.posted[0]).destinationID, 1001);
    const auto& change = std::get<UserChangeRecord>(connection.posted[1]);
    EXPECT_EQ(change.destinationID, 1003);
    EXPECT_EQ(static_cast<test::FakeCredentials*>(change.credentials.get())->m_user, "u");

    connection.readThrows = true;
    Receive(connection, Message(USER_CHANGE_NOTIFICATION, 0, 1002, 1003, {0, 0, 0, 0}));
    EXPECT_EQ(connection.posted.size(), 2u);
}

TEST(ControlMessages, AuthMessagesPostTheirSourceAndHeartbeatsOnlyRefresh)
{
    test::FakeConnection connection;
    Receive(connection, Message(AUTH, 0, 0x1234, 0, {}));
    Receive(connection, Message(AUTH_RESPONSE, 0, 0, 7, {}));
    Receive(connection, Message(MSGTYPE_HEARTBEAT, 0, 9, 7, {}));
    ASSERT_EQ(connection.posted.size(), 2u);
    EXPECT_EQ(std::get<AuthMessageRecord>(connection.posted[0]).sourceID, 0x1234);
    EXPECT_EQ(std::get<AuthResponseRecord>(connection.posted[1]).sourceID, 0);
    EXPECT_EQ(connection.pings, 1);
    EXPECT_EQ(connection.dumps, 1);
}

TEST(ControlMessages, OnlyServiceTypesReachTheSocketsAndUnknownOnesAreDropped)
{
    test::FakeConnection connection;
    for (int type : {0, 1, 222, 226, 231, 254, 255})
        Receive(connection, Message(uint8_t(type), 0, 1, 2, {'b'}));
    ASSERT_EQ(connection.service.size(), 3u);
    EXPECT_EQ(connection.service[0].type, 1);
    EXPECT_EQ(connection.service[1].type, 222);
    EXPECT_EQ(connection.service[2].type, 255);
    EXPECT_TRUE(connection.posted.empty());
    EXPECT_TRUE(connection.sent.empty());
}

TEST(ControlMessages, AnExceptionOfAHostCallbackDoesNotLeaveTheProcessor)
{
    test::FakeConnection connection;
    connection.onService = [] { throw std::runtime_error("host failed"); };
    EXPECT_NO_THROW(Receive(connection, Message(5, 0, 1, 2, {})));
    EXPECT_EQ(connection.service.size(), 1u);
}

} // namespace
