// The receiver against streams of literal bytes cut into pieces as a peer's TCP stream may be.
#include "FakeConnection.h"

#include "qv/sarvoXT/qvsxtcor/protocol/MessageType.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Options.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Receiver.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>

namespace {

using namespace qv::sarvoXT::XTCore;
using test::Bytes;

/// Hands out the bytes in pieces of the given sizes, then would block; or reports the peer's close.
class PieceSource : public ReceiveSource
{
public:
    // Copies from the front piece alone, so one call never joins two pieces. A count smaller than
    // the piece takes that many bytes and leaves the rest at the front for the next call.
    long recv(char* buffer, size_t count, int& error) override
    {
        // The pieces come before the closed flag, so bytes queued ahead of a close are still
        // delivered. Once they are gone the answer is 0 with error 0 for a close, or -1 with
        // EWOULDBLOCK for a stream that is merely idle.
        if (pieces.empty()) {
            error = closed ? 0 : EWOULDBLOCK;
            return closed ? 0 : -1;
        }
        Bytes& piece = pieces.front();
        const size_t n = std::min(count, piece.size());
        std::memcpy(buffer, piece.data(), n);
        piece.erase(piece.begin(), piece.begin() + long(n));
        if (piece.empty())
            pieces.pop_front();
        return long(n);
    }

    // Appends behind what is already queued, and the last piece may be shorter: 17 bytes at a
    // pieceSize of 13 become pieces of 13 and 4. Empty bytes add no piece. pieceSize must not be
    // 0, or the loop would not advance.
    void add(const Bytes& bytes, size_t pieceSize)
    {
        for (size_t at = 0; at < bytes.size(); at += pieceSize)
            pieces.emplace_back(bytes.begin() + long(at), bytes.begin() + long(std::min(bytes.size(), at + pieceSize)));
    }

    std::deque<Bytes> pieces;
    bool closed = false;
};

// Builds the 14 header bytes by hand, high byte first, so the receiver is not tested against its
// own writer. The fixed values are the sync word 0x4337, the flags 0x002A and the source 0x03E9,
// which is 1001.
Bytes Header(uint32_t bodyLength, uint8_t type = 1, uint16_t destination = 1001)
{
    return {0x43,
            0x37,
            uint8_t(bodyLength >> 24),
            uint8_t(bodyLength >> 16),
            uint8_t(bodyLength >> 8),
            uint8_t(bodyLength),
            0x00,
            0x2A,
            type,
            1,
            0x03,
            0xE9,
            uint8_t(destination >> 8),
            uint8_t(destination)};
}

Bytes Message(uint32_t bodyLength, uint8_t type = 1)
{
    Bytes bytes = Header(bodyLength, type);
    // The pattern depends on both position and length, so a lost, repeated or shifted byte changes
    // the body. A length of 3 gives 3, 10, 17.
    for (uint32_t i = 0; i < bodyLength; ++i)
        bytes.push_back(uint8_t(i * 7 + bodyLength));
    return bytes;
}

class ReceiverTest : public ::testing::Test
{
protected:
    void SetUp() override { Configure({}); }
    void TearDown() override { Options::unload(); }

    // Starts over with new options and a new receiver, dropping any half-received message. The
    // connection and the source live on, so recorded messages and queued pieces carry over unless
    // a test clears them.
    void Configure(std::map<std::string, std::string> values)
    {
        // The options are loaded before the receiver is built, so they are in place whichever of
        // its steps reads them. The lambda holds its own copy of the map, which outlives this
        // call.
        Options::load([values](const char* key) -> std::optional<std::string> {
            const auto found = values.find(key);
            return found == values.end() ? std::nullopt : std::optional(found->second);
        });
        receiver = std::make_unique<Receiver>();
        receiver->attach(connection);
        ASSERT_EQ(receiver->init(), 0);
    }

    /// Receives until the source is empty; answers the last result.
    int Drain()
    {
        // Stops at the first non-zero result, which leaves later pieces queued. With nothing
        // queued it returns 0 without calling the receiver, so a close has to be read by calling
        // receive directly.
        int result = 0;
        while (result == 0 && !source.pieces.empty())
            result = receiver->receive(source);
        return result;
    }

    test::FakeConnection connection;
    PieceSource source;
    // Declared last and so destroyed first, while the connection it was attached to still exists.
    std::unique_ptr<Receiver> receiver;
};

TEST_F(ReceiverTest, HeaderFieldsAreBigEndian)
{
    SarvoXTMessage message;
    // The bytes within each multi-byte field differ, so a swapped order would show. The tenth byte
    // is not checked by name; writing the header back and comparing all 14 bytes covers it.
    const Bytes header = {0x43, 0x37, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xE3, 0x01, 0x07, 0x08, 0x09, 0x0A};
    message.readHeader(header.data());
    EXPECT_EQ(message.sync_, 0x4337);
    EXPECT_EQ(message.bodyLength(), 0x01020304u);
    EXPECT_EQ(message.flags_, 0x0506);
    EXPECT_EQ(message.type_, 0xE3);
    EXPECT_EQ(message.sourceID_, 0x0708);
    EXPECT_EQ(message.destinationID_, 0x090A);
    Bytes written(14);
    message.writeHeader(written.data());
    EXPECT_EQ(written, header);
}

TEST_F(ReceiverTest, BodiesSurviveAnyFragmentation)
{
    // 8178 bytes and the 14 of the header make exactly 8192; the two sizes after it go one and two
    // bytes past that. One receiver serves all the combinations, so nothing of one message may
    // linger into the next.
    for (uint32_t body : {0u, 1u, 8178u, 8179u, 8180u, 20000u, 1000000u}) {
        for (size_t piece : {size_t(1), size_t(13), size_t(8192), size_t(65536)}) {
            if (body > 20000 && piece < 13)
                continue; // a million one-byte reads prove nothing more than thirteen-byte ones
            SCOPED_TRACE(testing::Message() << "body " << body << ", pieces of " << piece);
            connection.service.clear();
            Bytes stream = Message(body);
            // A second message directly behind the first shows that the first body ended at the
            // right byte. One byte too many or too few would leave the receiver looking for the
            // sync word in the wrong place.
            const Bytes second = Message(3, 255);
            stream.insert(stream.end(), second.begin(), second.end());
            source.add(stream, piece);
            ASSERT_EQ(Drain(), 0);
            ASSERT_EQ(connection.service.size(), 2u);
            EXPECT_EQ(connection.service[0].body,
                      test::AsString(Bytes(stream.begin() + 14, stream.begin() + 14 + body)));
            EXPECT_EQ(connection.service[0].flags, 0x2A);
            EXPECT_EQ(connection.service[0].source, 1001);
            EXPECT_EQ(connection.service[1].type, 255);
            EXPECT_EQ(connection.service[1].body, test::AsString(Bytes(second.begin() + 14, second.end())));
        }
    }
}

TEST_F(ReceiverTest, SeveralMessagesInOneReadAreDispatchedInOrderAndEachRefreshesTheConnection)
{
    Bytes stream;
    for (uint32_t body : {0u, 5u, 0u, 100u}) {
        // The type is the body length plus one, which lets the checks below tell the order: 1, 6,
        // 1, 101.
        const Bytes m = Message(body, uint8_t(body + 1));
        stream.insert(stream.end(), m.begin(), m.end());
    }
    // All 161 bytes form one piece, and receive is called once, so that one call has to dispatch
    // all four messages. The empty bodies count as messages too, hence four pings.
    source.add(stream, stream.size());
    EXPECT_EQ(receiver->receive(source), 0);
    ASSERT_EQ(connection.service.size(), 4u);
    EXPECT_EQ(connection.service[0].type, 1);
    EXPECT_EQ(connection.service[1].body.size(), 5u);
    EXPECT_EQ(connection.service[3].type, 101);
    EXPECT_EQ(connection.pings, 4);
}

TEST_F(ReceiverTest, UnknownTypesAreSkippedWithTheirBodies)
{
    Bytes stream;
    // Only type 7 reaches the service. The 20 body bytes of the other three must still be
    // consumed, or the next header would be looked for inside a body. Pieces of 9 bytes split both
    // headers and bodies.
    for (uint8_t type : {uint8_t(0), uint8_t(226), uint8_t(240), uint8_t(7)}) {
        const Bytes m = Message(20, type);
        stream.insert(stream.end(), m.begin(), m.end());
    }
    source.add(stream, 9);
    EXPECT_EQ(Drain(), 0);
    ASSERT_EQ(connection.service.size(), 1u);
    EXPECT_EQ(connection.service[0].type, 7);
}

TEST_F(ReceiverTest, ABadSyncWordOrThePeersCloseEndsTheConnection)
{
    // A complete header whose first two bytes are not 0x43 0x37. The receiver fails with -1 and
    // dispatches nothing.
    source.add({0x12, 0x34, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0}, 14);
    EXPECT_EQ(receiver->receive(source), -1);
    EXPECT_TRUE(connection.service.empty());

    // The first receiver has already failed, so the close is tried on a fresh one.
    Configure({});
    source.pieces.clear();
    // Header and body fit one piece of 17 bytes, so the message is dispatched by the first receive
    // and the close is seen by the second.
    source.add(Message(3), 17);
    source.closed = true;
    EXPECT_EQ(receiver->receive(source), 0);
    EXPECT_EQ(receiver->receive(source), -1);
    EXPECT_EQ(connection.service.size(), 1u);
}

TEST_F(ReceiverTest, AHostileLengthClaimsMemoryOnlyAsItsBytesArrive)
{
    // The header announces almost 4 GiB, but only 4000 bytes follow. The receiver goes on waiting
    // with result 0, and its buffer may be no larger than k_GrowingBodySize, whatever length was
    // announced.
    source.add(Header(0xFFFFFFFF), 14);
    source.add(Bytes(4000, 0xAB), 4000);
    EXPECT_EQ(Drain(), 0);
    EXPECT_TRUE(receiver->usingBigBuffer());
    EXPECT_LE(receiver->bigBufferSize(), Receiver::k_GrowingBodySize);

    // Two mebibytes and a bit: the buffer grows past its first size and the body arrives whole.
    Configure({});
    // Three bytes past a multiple of the growth size, so the last stretch is a partial one.
    // Comparing the whole body shows that growing kept the bytes already received.
    const uint32_t body = 2 * Receiver::k_GrowingBodySize + 3;
    const Bytes stream = Message(body);
    source.pieces.clear();
    source.add(stream, 65536);
    EXPECT_EQ(Drain(), 0);
    ASSERT_EQ(connection.service.size(), 1u);
    EXPECT_EQ(connection.service[0].body.size(), body);
    EXPECT_EQ(connection.service[0].body, test::AsString(Bytes(stream.begin() + 14, stream.end())));
    EXPECT_FALSE(receiver->usingBigBuffer());
}

TEST_F(ReceiverTest, BigBuffersAreKeptUpToTheirLimitAndReusedForShorterBodies)
{
    // Returns the size of the big buffer still held after the message is done, or 0 if none was
    // kept.
    const auto receive = [&](uint32_t body) {
        source.add(Message(body), 4096);
        EXPECT_EQ(Drain(), 0);
        return receiver->hasBigBuffer() ? receiver->bigBufferSize() : 0u;
    };
    // The reported size follows the latest body, down to 9000 and up again to 9500. A body of
    // 16384 bytes still leaves its buffer behind; one byte more and it is released.
    EXPECT_EQ(receive(10000), 10000u);
    EXPECT_EQ(receive(9000), 9000u);
    EXPECT_EQ(receive(9500), 9500u);
    EXPECT_EQ(receive(16384), 16384u);
    EXPECT_EQ(receive(16385), 0u);
    EXPECT_EQ(receive(8178), 0u); // fits the primary buffer, wherever its header lay

    // With caching off, even the 10000 bytes that were kept above leave no buffer.
    Configure({{"Receiver_CacheBigBuffers", "no"}});
    EXPECT_EQ(receive(10000), 0u);
    // Six messages before the change of options and one after it, since the connection is not
    // replaced.
    EXPECT_EQ(connection.service.size(), 7u);
}

// The sink lambda captures nothing, so the lines it collects need static storage.
std::vector<std::string> s_lines;

TEST_F(ReceiverTest, ANewBodyLengthIsTracedOnlyWhenItChanges)
{
    char logFile[k_LogFileNameSize] = {};
    traceTags().applyLine("Lengths : 25 : yes", logFile);
    setTraceLineSink([](const char* line, const timespec&) { s_lines.emplace_back(line); });
    // Bodies of 4, 4, 0, 4 give three lines: the repeated 4 is silent, and the last 4 is traced
    // again because 0 came between. A piece size of 18 holds a header with four body bytes, so
    // each message is one piece.
    for (uint32_t body : {4u, 4u, 0u, 4u})
        source.add(Message(body), 18);
    EXPECT_EQ(Drain(), 0);
    // The fixture's TearDown does not touch the trace state, so the sink and the tag are taken
    // back here, before the checks.
    setTraceLineSink(nullptr);
    traceTags().clear();

    std::vector<std::string> lengths;
    for (const auto& line : s_lines)
        lengths.push_back(line.substr(line.rfind('|') + 2));
    EXPECT_EQ(lengths, (std::vector<std::string>{"New Message Len=4", "New Message Len=0", "New Message Len=4"}));
}

} // namespace
