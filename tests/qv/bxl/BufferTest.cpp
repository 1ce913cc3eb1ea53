#include "qv/bxl/AutoBuffer.h"
#include "qv/bxl/Exception.h"
#include "qv/bxl/LittleEndian.h"
#include "tests/qv/bxl/Bytes.h"

#include <gtest/gtest.h>

#include <utility>

using namespace qv::bxl;

namespace {

std::vector<char> Contents(const AutoBuffer& buffer)
{
    return {buffer.data(), buffer.data() + buffer.size()};
}

} // namespace

TEST(LittleEndian, WritesAndReadsLeastSignificantFirst)
{
    std::vector<char> out(11);
    char* cursor = out.data();
    char* end = out.data() + out.size();
    serialize(uint32_t(0x11223344), cursor, end);
    serialize(uint16_t(0x1234), cursor, end);
    serialize(int32_t(-2), cursor, end);
    serialize(uint8_t(0xAB), cursor, end);
    EXPECT_EQ(cursor, end);
    EXPECT_EQ(out, test::Chars("44332211 3412 feffffff ab"));

    const char* in = out.data();
    uint32_t u32 = 0;
    uint16_t u16 = 0;
    int32_t i32 = 0;
    uint8_t u8 = 0;
    deserialize(u32, in, end);
    deserialize(u16, in, end);
    deserialize(i32, in, end);
    deserialize(u8, in, end);
    EXPECT_EQ(u32, 0x11223344u);
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(i32, -2);
    EXPECT_EQ(u8, 0xAB);

    const auto bytes = test::Chars("000000000000f83f");
    in = bytes.data();
    double d = 0;
    deserialize(d, in, bytes.data() + bytes.size());
    EXPECT_EQ(d, 1.5);
}

TEST(LittleEndian, AValueThatDoesNotFitIsRefusedWithoutTouchingAnything)
{
    std::vector<char> out(3, 0x55);
    char* cursor = out.data();
    EXPECT_THROW(serialize(uint32_t(1), cursor, out.data() + 3), exception::BufferOverflow);
    EXPECT_EQ(cursor, out.data());
    EXPECT_EQ(out, test::Chars("555555"));
    const char* in = out.data();
    uint32_t value = 0;
    EXPECT_THROW(deserialize(value, in, out.data() + 3), exception::DeserializationError);
    EXPECT_EQ(in, out.data());
    // A size taken from the input is compared with what is left, so it cannot wrap past the end.
    EXPECT_THROW(checkReadBounds(SIZE_MAX - 1, in, out.data() + 3), exception::DeserializationError);
    EXPECT_THROW(checkWriteBounds(0xFFFFFFFF, cursor, out.data() + 3), exception::BufferOverflow);
    try {
        checkReadBounds(4, in, out.data() + 3);
    } catch (const exception::DeserializationError& e) {
        EXPECT_STREQ(e.file, "qv/bxl/little_endian");
        EXPECT_EQ(e.line, 128u);
    }
}

TEST(BufferWrapper, ComparesBytesAndReadsInPlace)
{
    const char ab[] = "ab", abc[] = "abc", b[] = "b";
    EXPECT_EQ(BufferWrapper::compare({ab, ab + 2}, {abc, abc + 3}), -1);
    EXPECT_EQ(BufferWrapper::compare({b, b + 1}, {abc, abc + 3}), 1);
    EXPECT_EQ(BufferWrapper::compare({}, {}), 0);
    const char high[] = "\xFF";
    EXPECT_EQ(BufferWrapper::compare({high, high + 1}, {ab, ab + 1}), 1);

    std::vector<char> out(4);
    char* cursor = out.data();
    BufferWrapper().serialize(cursor, out.data() + 4);
    EXPECT_EQ(out, test::Chars("00000000"));

    const auto bytes = test::Chars("03000000 616263 ff");
    const char* in = bytes.data();
    BufferWrapper read;
    read.deserialize(in, bytes.data() + bytes.size());
    EXPECT_EQ(read.data, bytes.data() + 4);
    EXPECT_EQ(read.size, 3u);
    EXPECT_EQ(in, bytes.data() + 7);

    for (const char* hex : {"04000000 616263", "ffffffff 61"}) {
        const auto hostile = test::Chars(hex);
        in = hostile.data();
        EXPECT_THROW(read.deserialize(in, hostile.data() + hostile.size()), exception::DeserializationError);
        EXPECT_EQ(in, hostile.data());
    }
}

TEST(AutoBuffer, GrowsByAtLeastOneHundredAndTwentyEightBytesOrATenth)
{
    AutoBuffer one;
    EXPECT_EQ(one.data(), nullptr);
    EXPECT_EQ(one.capacity(), 0u);
    one.append("x", 1);
    EXPECT_EQ(one.capacity(), 129u);
    AutoBuffer big;
    const std::vector<char> bytes(2000, 'y');
    big.append(bytes.data(), 2000);
    EXPECT_EQ(big.capacity(), 2200u);
    big.reserve(100);
    EXPECT_EQ(big.capacity(), 2200u);
    big.extend(300);
    EXPECT_EQ(big.size(), 2300u);
    EXPECT_EQ(big.capacity(), 2300u);
    big.truncate(2299);
    EXPECT_EQ(big.size(), 1u);
}

TEST(AutoBuffer, CopiesShareUntilOneChanges)
{
    AutoBuffer first("abc", 3);
    AutoBuffer second(first);
    EXPECT_EQ(std::as_const(first).data(), std::as_const(second).data());
    first.append("d", 1);
    EXPECT_EQ(Contents(first), test::Chars("61626364"));
    EXPECT_EQ(Contents(second), test::Chars("616263"));

    AutoBuffer third(second);
    third.clear();
    EXPECT_EQ(third.data(), nullptr);
    EXPECT_EQ(Contents(second), test::Chars("616263"));
    second.clear();
    EXPECT_EQ(second.size(), 0u);
    EXPECT_GT(second.capacity(), 0u);

    // A view of the buffer itself survives assignment and appending to itself.
    first = BufferWrapper(first.data() + 1, first.data() + 3);
    EXPECT_EQ(Contents(first), test::Chars("6263"));
    first.append(first.data(), first.size());
    EXPECT_EQ(Contents(first), test::Chars("62636263"));
    first.overwrite(1, "Z", 1);
    EXPECT_EQ(Contents(first), test::Chars("625a6263"));

    const uint32_t value = 0x01020304;
    AutoBuffer reversed;
    reversed.appendReversed(&value, 4);
    const auto expected = std::endian::native == std::endian::little ? "01020304" : "04030201";
    EXPECT_EQ(Contents(reversed), test::Chars(expected));
    EXPECT_TRUE(AutoBuffer("ab", 2) < AutoBuffer("abc", 3));
    EXPECT_TRUE(AutoBuffer("ab", 2) == AutoBuffer(BufferWrapper(NarrowString("ab"))));
}

TEST(AutoBuffer, WrapsAroundARing)
{
    std::vector<char> ring(16, 0);
    char* start = ring.data();
    char* end = start + ring.size();
    const AutoBuffer six("ABCDEF", 6);
    char* cursor = start + 14;
    six.serializeToRing(start, end, cursor);
    EXPECT_EQ(cursor, start + 8);
    EXPECT_EQ(ring, test::Chars("0000 414243444546 000000000000 0600"));

    AutoBuffer back;
    const char* reading = start + 14;
    back.deserializeFromRing(start, end, reading);
    EXPECT_EQ(Contents(back), test::Chars("414243444546"));
    EXPECT_EQ(reading, start + 8);

    // A block that fits before the end is written in one piece; one at the very end wraps the cursor.
    cursor = start + 6;
    six.serializeToRing(start, end, cursor);
    EXPECT_EQ(cursor, start);

    const AutoBuffer tooBig(std::vector<char>(13).data(), 13);
    cursor = start;
    EXPECT_THROW(tooBig.serializeToRing(start, end, cursor), exception::BufferOverflow);

    // A length that the ring cannot hold is refused; so is a ring too small for a length.
    ring.assign(16, 0);
    ring[0] = char(0xFD), ring[1] = ring[2] = ring[3] = char(0xFF);
    reading = start;
    EXPECT_THROW(back.deserializeFromRing(start, end, reading), exception::DeserializationError);
    reading = start;
    EXPECT_THROW(back.deserializeFromRing(start, start + 3, reading), exception::DeserializationError);
    EXPECT_EQ(Contents(back), test::Chars("414243444546"));
}
