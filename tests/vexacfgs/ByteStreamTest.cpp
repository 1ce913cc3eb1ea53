#include "vexacfgs/source/ConfigSession/ByteStream.h"
#include "vexacfgs/source/ConfigSession/SuperKSLString.h"

#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(const ByteStream_struct& stream)
{
    const auto bytes = ByteStreamBytes(stream);
    return {bytes.begin(), bytes.end()};
}

} // namespace

TEST(ByteStream, WritesEveryScalarLittleEndian)
{
    OwnedByteStream stream;
    EXPECT_EQ(ByteStreamWrite<uint32_t>(stream, 0x01020304), kCfgOk);
    EXPECT_EQ(ByteStreamWrite<double>(stream, 1.0), kCfgOk);
    EXPECT_EQ(ByteStreamWrite<int64_t>(stream, -2), kCfgOk);
    EXPECT_EQ(ByteStreamWrite<uint64_t>(stream, 0x0102030405060708), kCfgOk);
    EXPECT_EQ(ByteStreamWrite(stream, true), kCfgOk);
    EXPECT_EQ(Bytes(stream), test::Hex("04030201 000000000000f03f feffffffffffffff 0807060504030201 01"));
    EXPECT_EQ(stream.cursor, nullptr);
}

TEST(ByteStream, ReadsWhatIsThereAndRefusesWhatIsNot)
{
    OwnedByteStream stream(test::Hex("04030201 000000000000f03f 02 0a0b"));
    uint32_t word = 0;
    double number = 0;
    bool flag = false;
    EXPECT_EQ(ByteStreamRead(word, stream), kCfgOk);
    EXPECT_EQ(ByteStreamRead(number, stream), kCfgOk);
    EXPECT_EQ(ByteStreamRead(flag, stream), kCfgOk);
    EXPECT_EQ(word, 0x01020304u);
    EXPECT_EQ(number, 1.0);
    EXPECT_TRUE(flag);

    // Two bytes left: a 4-byte read takes nothing and leaves its target alone.
    word = 77;
    EXPECT_EQ(ByteStreamRead(word, stream), kCfgErrLoadStream);
    EXPECT_EQ(word, 77u);
    EXPECT_EQ(ByteStreamRemaining(stream), 2u);
    uint8_t raw[3] = {9, 9, 9};
    EXPECT_EQ(ByteStreamReadBytes(stream, raw, 3), kCfgErrLoadStream);
    EXPECT_EQ(raw[0], 9);
    EXPECT_EQ(ByteStreamReadBytes(stream, raw, 2), kCfgOk);
    EXPECT_EQ(raw[1], 0x0b);
}

TEST(ByteStream, ReadsNothingWithoutDataOrCursor)
{
    ByteStream_struct empty;
    uint32_t word = 5;
    bool flag = true;
    EXPECT_EQ(ByteStreamRead(word, empty), kCfgErrLoadStream);
    EXPECT_EQ(ByteStreamRead(flag, empty), kCfgErrLoadStream);
    EXPECT_EQ(word, 5u);
    EXPECT_TRUE(flag);

    OwnedByteStream unset(test::Hex("01000000"));
    unset.cursor = nullptr;
    EXPECT_EQ(ByteStreamRead(word, unset), kCfgErrLoadStream);
    // A cursor outside the data (as a peer could never set one, but a caller might) reads nothing either.
    unset.cursor = unset.data + 5;
    EXPECT_EQ(ByteStreamRead(word, unset), kCfgErrLoadStream);
}

TEST(ByteStream, AnAppendPastThirtyTwoBitsLeavesTheStreamAsItWas)
{
    // The size is near the limit; the block itself is small, since nothing may be written to it.
    uint8_t block[4] = {};
    ByteStream_struct stream{0xFFFFFFF0u, block, block};
    EXPECT_EQ(ByteStreamWriteBytes(stream, block, 0x20), kCfgErrOutOfMemory);
    EXPECT_EQ(stream.size, 0xFFFFFFF0u);
    EXPECT_EQ(stream.data, block);
}
