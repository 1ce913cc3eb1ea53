#include "platform/util/ByteReader.h"
#include "platform/util/ByteWriter.h"
#include "platform/util/SaturatingCast.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace util;

TEST(Bytes, AreWrittenAndReadInTheStatedOrder)
{
    const std::pair<ByteOrder, const char*> cases[] = {
        {ByteOrder::big, "0102 fffffffe 3ff8000000000000 6869"},
        {ByteOrder::little, "0201 feffffff 000000000000f83f 6869"},
    };
    for (const auto& [order, hex] : cases) {
        const auto bytes = test::Hex(hex);
        ByteWriter writer(order);
        writer.Write<uint16_t>(0x0102);
        writer.Write<int32_t>(-2);
        writer.Write<double>(1.5);
        writer.WriteText("hi");
        EXPECT_EQ(writer.Take(), bytes);

        ByteReader reader(bytes, order);
        EXPECT_EQ(reader.Read<uint16_t>(), 0x0102);
        EXPECT_EQ(reader.Read<int32_t>(), -2);
        EXPECT_EQ(reader.Read<double>(), 1.5);
        EXPECT_EQ(reader.ReadText(2), "hi");
        EXPECT_TRUE(reader.Ok());
    }
}

TEST(Bytes, AReadPastTheEndTakesNothingAndFailsTheReaderForGood)
{
    const auto bytes = test::Hex("01 02 03");
    ByteReader reader(bytes, ByteOrder::big);
    EXPECT_TRUE(reader.ReadBytes(0x1'0000'0001).empty());
    EXPECT_EQ(reader.Read<uint8_t>(), 0);
    EXPECT_EQ(reader.Remaining(), 3u);
    EXPECT_FALSE(reader.Ok());
}

TEST(SaturatingCast, IsDefinedForEveryValue)
{
    EXPECT_EQ(SaturatingCast<int32_t>(-2.9), -2);
    EXPECT_EQ(SaturatingCast<int32_t>(3e9), INT32_MAX);
    EXPECT_EQ(SaturatingCast<uint32_t>(-1.0), 0u);
    EXPECT_EQ(SaturatingCast<int64_t>(0x1p63), INT64_MAX);
    EXPECT_EQ(SaturatingCast<int64_t>(-INFINITY), INT64_MIN);
    EXPECT_EQ(SaturatingCast<int16_t>(NAN), 0);
}
