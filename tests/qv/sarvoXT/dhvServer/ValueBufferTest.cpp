#include "qv/sarvoXT/dhvServer/points/ValueBuffer.h"

#include <gtest/gtest.h>
#include <string>

using namespace qv::sarvoXT::dhvServer;
using Outcome = ValueBuffer::Outcome;

namespace {

DataRecord Current(const char16_t* text)
{
    DataRecord data;
    data.mask = data_bit::kValue | data_bit::kStatus;
    data.value = VarData(text);
    data.status.setCode(0x0ABC0002);
    return data;
}

std::u16string Text(const DataRecord& data)
{
    return data.value.toUnicodeString().c_str();
}

constexpr uint32_t kManyBytes = 1u << 20;

} // namespace

TEST(ValueBuffer, OnlyACountAboveOneAndSomeBytesAskForABuffer)
{
    ItemDetails details;
    EXPECT_FALSE(ValueBuffer::Wanted(details));
    details.maxBufferCount = 2;
    EXPECT_TRUE(ValueBuffer::Wanted(details));
    details.maxBufferBytes = 0;
    EXPECT_FALSE(ValueBuffer::Wanted(details));
}

TEST(ValueBuffer, LaggerReadsTheNewestThreeWithTheOverflowMarked)
{
    ValueBuffer buffer(3, kManyBytes);
    ValueBuffer::Cursor lagger = buffer.placeAtEnd();
    const char16_t* texts[] = {u"1", u"2", u"3", u"4", u"5"};
    const Outcome expected[] = {Outcome::Room, Outcome::Room, Outcome::Full, Outcome::Overflow, Outcome::Overflow};
    DataRecord current;
    for (int i = 0; i < 5; ++i) {
        current = Current(texts[i]);
        EXPECT_EQ(buffer.append(current), expected[i]) << i;
        EXPECT_TRUE(current.mask & data_bit::kEventFlags);
    }
    EXPECT_EQ(current.eventFlags, IAQ64_CE_WRITEBUFFER_OVERFLOW);
    EXPECT_EQ(buffer.count(), 3u);

    // The lagger stood on the first value, which was trimmed: it goes on at the oldest kept one.
    DataRecord out;
    EXPECT_TRUE(buffer.take(lagger, current, out));
    EXPECT_EQ(Text(out), u"3");
    EXPECT_EQ(out.eventFlags, IAQ64_CE_WRITEBUFFER_FULL);
    EXPECT_TRUE(buffer.take(lagger, current, out));
    EXPECT_EQ(Text(out), u"4");
    EXPECT_EQ(out.eventFlags, IAQ64_CE_WRITEBUFFER_OVERFLOW);
    EXPECT_FALSE(out.mask & data_bit::kStatus);
    EXPECT_FALSE(buffer.take(lagger, current, out));
    EXPECT_EQ(Text(out), u"5");
    EXPECT_TRUE(out.mask & data_bit::kStatus);
    EXPECT_EQ(out.status.code(), 0x0ABC0002);
    EXPECT_TRUE(buffer.atEnd(lagger));
    EXPECT_EQ(buffer.count(), 0u) << "values nobody still reads are freed";
    buffer.release(lagger);
}

TEST(ValueBuffer, ValuesStayWhileAnyCursorStillNeedsThem)
{
    ValueBuffer buffer(10, kManyBytes);
    ValueBuffer::Cursor ahead = buffer.placeAtEnd();
    ValueBuffer::Cursor behind = buffer.placeAtEnd();
    DataRecord current = Current(u"a");
    buffer.append(current);
    buffer.advance(ahead); // it already has the value that started the buffer
    current = Current(u"b");
    buffer.append(current);
    EXPECT_EQ(buffer.count(), 2u);

    DataRecord out;
    EXPECT_FALSE(buffer.take(ahead, current, out));
    EXPECT_EQ(Text(out), u"b");
    EXPECT_EQ(buffer.count(), 2u);
    EXPECT_TRUE(buffer.take(behind, current, out));
    EXPECT_EQ(Text(out), u"a");
    EXPECT_EQ(buffer.count(), 1u);

    // Releasing the last reader frees what only it held.
    buffer.release(behind);
    EXPECT_EQ(buffer.count(), 0u);
    EXPECT_EQ(buffer.bytes(), 0u);
    buffer.release(ahead);

    // With no cursor left, nothing is stored, and the state bits are cleared.
    current.eventFlags = IAQ64_CE_WRITEBUFFER_FULL | 1;
    EXPECT_EQ(buffer.append(current), Outcome::Room);
    EXPECT_EQ(buffer.count(), 0u);
    EXPECT_EQ(current.eventFlags, 1u);
}

TEST(ValueBuffer, AValueLargerThanTheByteLimitLeavesTheCursorWithTheCurrentData)
{
    ValueBuffer buffer(5, 4);
    ValueBuffer::Cursor cursor = buffer.placeAtEnd();
    DataRecord current = Current(u"far too long for four bytes");
    EXPECT_EQ(buffer.append(current), Outcome::Overflow);
    EXPECT_EQ(buffer.count(), 0u);

    DataRecord out;
    EXPECT_FALSE(buffer.take(cursor, current, out));
    EXPECT_EQ(Text(out), u"far too long for four bytes");
    EXPECT_EQ(out.eventFlags, IAQ64_CE_WRITEBUFFER_OVERFLOW);
    EXPECT_TRUE(buffer.atEnd(cursor));
    buffer.release(cursor);
}

TEST(ValueBuffer, ACursorPassingATrimmedValueGoesOnAtTheOldestKeptOne)
{
    // As when a buffer starts: every cursor on the first value, which one reader already has.
    ValueBuffer buffer(5, 4);
    ValueBuffer::Cursor reader = buffer.placeAtEnd();
    ValueBuffer::Cursor lagger = buffer.placeAtEnd();
    DataRecord current = Current(u"far too long for four bytes");
    EXPECT_EQ(buffer.append(current), Outcome::Overflow);
    buffer.advance(reader);
    EXPECT_TRUE(buffer.atEnd(reader));
    buffer.release(lagger);
    buffer.release(reader);

    ValueBuffer roomy(2, kManyBytes);
    reader = roomy.placeAtEnd();
    for (const char16_t* text : {u"1", u"2", u"3"}) {
        current = Current(text);
        roomy.append(current);
    }
    roomy.advance(reader);
    DataRecord out;
    EXPECT_TRUE(roomy.take(reader, current, out));
    EXPECT_EQ(Text(out), u"2");
    roomy.release(reader);
}

TEST(ValueBuffer, LowerLimitsTrimAtOnce)
{
    ValueBuffer buffer(10, kManyBytes);
    ValueBuffer::Cursor cursor = buffer.placeAtEnd();
    for (const char16_t* text : {u"1", u"2", u"3", u"4"}) {
        DataRecord current = Current(text);
        buffer.append(current);
    }
    buffer.setLimits(2, kManyBytes);
    EXPECT_EQ(buffer.count(), 2u);
    DataRecord out;
    const DataRecord current = Current(u"4");
    EXPECT_TRUE(buffer.take(cursor, current, out));
    EXPECT_EQ(Text(out), u"3");
    // A buffer destroyed with a cursor still on it frees every node.
}
