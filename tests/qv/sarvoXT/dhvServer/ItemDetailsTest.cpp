#include "Bytes.h"

#include "qv/bxl/Exception.h"
#include "qv/sarvoXT/dhvServer/protocol/ItemDetails.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using namespace qv::sarvoXT::dhvServer;
using qv::bxl::AutoBuffer;
using qv::bxl::WideString;
using qv::bxl::exception::DeserializationError;
using test::Bytes;

namespace {

// Mask 0x3F94: 0x0004, 0x0010, the text, 0x0100, both buffer limits, both booleans, and 0x2000, which has no field.
const Bytes kWide = {
    0x94, 0x3F, 0x00, 0x00,                         // mask
    0x04, 0x03, 0x02, 0x01,                         // value0004
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F, // value0010 = 1.5
    0x18, 0x61, 0x62, 0x63, 0x00,                   // "abc", compact
    0x06, 0x05,                                     // value0100
    0x03, 0x00, 0x00, 0x00,                         // maxBufferCount
    0x00, 0x01, 0x00, 0x00,                         // maxBufferBytes
    0x00,                                           // flag0800
    0x01,                                           // singleWriter
};

ItemDetails WideDetails()
{
    ItemDetails d;
    d.mask = 0x3F94;
    d.value0004 = 0x01020304;
    d.value0010 = 1.5;
    d.text0080 = WideString(u"abc");
    d.value0100 = 0x0506;
    d.maxBufferCount = 3;
    d.maxBufferBytes = 0x100;
    d.flag0800 = false;
    d.singleWriter = true;
    return d;
}

} // namespace

TEST(ItemDetails, EmptyRecordGivesTheDefaults)
{
    ITEMDETAILS record;
    record.maxBufferCount = 9;
    record.text0080 = const_cast<char16_t*>(u"ignored");
    const ItemDetails d(record);
    EXPECT_EQ(d.mask, 0u);
    EXPECT_EQ(d.maxBufferCount, 1u);
    EXPECT_EQ(d.maxBufferBytes, 0xFFFFFFFFu);
    EXPECT_TRUE(d.flag0800);
    EXPECT_FALSE(d.singleWriter);
    EXPECT_TRUE(d.text0080.empty());

    ITEMDETAILS withNullText;
    withNullText.mask = details_bit::kText | 0x2001;
    const ItemDetails t(withNullText);
    EXPECT_EQ(t.mask, 0x2081u);
    EXPECT_TRUE(t.text0080.empty());
}

TEST(ItemDetails, WireOrderPutsBit0008BeforeBit0002)
{
    ItemDetails d;
    d.mask = 0x000A;
    d.value0002 = 0x1234;
    d.value0008 = 0x5678;
    AutoBuffer buffer;
    d.serialize(buffer);
    EXPECT_EQ(test::BytesOf(buffer), (Bytes{0x0A, 0x00, 0x00, 0x00, 0x78, 0x56, 0x34, 0x12}));
}

TEST(ItemDetails, EveryFieldTravelsInWireOrder)
{
    AutoBuffer buffer;
    WideDetails().serialize(buffer);
    EXPECT_EQ(test::BytesOf(buffer), kWide);

    ItemDetails read;
    const char* cursor = test::Begin(kWide);
    read.deserialize(cursor, test::End(kWide));
    EXPECT_EQ(cursor, test::End(kWide));
    EXPECT_EQ(read, WideDetails());
    EXPECT_EQ(read.value0004, 0x01020304u);
    EXPECT_EQ(read.value0010, 1.5);
    EXPECT_EQ(read.text0080, WideString(u"abc"));
    EXPECT_EQ(read.maxBufferBytes, 0x100u);
    EXPECT_FALSE(read.flag0800);
    EXPECT_TRUE(read.singleWriter);
}

TEST(ItemDetails, ShortWireFormRaises)
{
    for (size_t size = 0; size < kWide.size(); ++size) {
        const Bytes cut(kWide.begin(), kWide.begin() + long(size));
        ItemDetails read;
        const char* cursor = test::Begin(cut);
        EXPECT_THROW(read.deserialize(cursor, test::End(cut)), DeserializationError) << "size " << size;
    }
}

TEST(ItemDetails, AnyNonZeroByteReadsAsTrue)
{
    const Bytes bytes = {0x00, 0x18, 0x00, 0x00, 0x07, 0x02};
    ItemDetails read;
    read.flag0800 = false;
    const char* cursor = test::Begin(bytes);
    read.deserialize(cursor, test::End(bytes));
    EXPECT_TRUE(read.flag0800);
    EXPECT_TRUE(read.singleWriter);
}

TEST(ItemDetails, MergeAndEquality)
{
    ItemDetails a;
    a.mask = 0x0008;
    a.value0008 = 7;
    ItemDetails b;
    b.mask = 0x0002;
    b.value0002 = 5;
    a.merge(b);
    EXPECT_EQ(a.mask, 0x000Au);
    EXPECT_EQ(a.value0002, 5);
    EXPECT_EQ(a.value0008, 7);

    // Fields whose bit is clear are not compared; texts compare without regard to case.
    ItemDetails x;
    ItemDetails y;
    x.mask = y.mask = details_bit::kText;
    x.value0002 = 1;
    x.text0080 = WideString(u"Mixed");
    y.text0080 = WideString(u"mIXED");
    EXPECT_EQ(x, y);
    y.text0080 = WideString(u"Mixed!");
    EXPECT_FALSE(x == y);
    y = x;
    EXPECT_EQ(y.value0002, 1);
    y.mask |= details_bit::k0002;
    EXPECT_FALSE(x == y);
}

TEST(ItemDetails, AssignmentSkipsEqualRecordsButCopiesNaN)
{
    ItemDetails target;
    target.mask = details_bit::k0002;
    target.value0100 = 9; // not present: an equal source leaves it
    ItemDetails source;
    source.mask = details_bit::k0002;
    target = source;
    EXPECT_EQ(target.value0100, 9);

    ItemDetails nan;
    nan.mask = details_bit::k0010;
    nan.value0010 = std::nan("");
    EXPECT_FALSE(nan == nan);
    ItemDetails copy;
    copy.mask = details_bit::k0010;
    copy.value0100 = 4;
    copy = nan;
    EXPECT_TRUE(std::isnan(copy.value0010));
    EXPECT_EQ(copy.value0100, 0);
}

TEST(ItemDetails, ExportSelectedTakesTheDefaultSelectionForAnEmptyMask)
{
    ItemDetails d = WideDetails();
    d.mask |= details_bit::k0002;
    d.value0002 = 3;
    ITEMDETAILS record;
    record.value0008 = 77;
    record.value0100 = 55;
    d.exportSelected(&record);
    EXPECT_EQ(record.mask, details_bit::k0002 | details_bit::k0004);
    EXPECT_EQ(record.value0002, 3);
    EXPECT_EQ(record.value0004, 0x01020304u);
    EXPECT_EQ(record.value0008, 77);
    EXPECT_EQ(record.value0100, 55);
    EXPECT_EQ(record.text0080, nullptr);
}

TEST(ItemDetails, ExportSelectedBooleansAndCountedText)
{
    ITEMDETAILS record;
    record.mask = details_bit::kFlag0800 | details_bit::kSingleWriter | details_bit::kText | details_bit::k0008;
    WideDetails().exportSelected(&record);
    EXPECT_EQ(record.mask, details_bit::kFlag0800 | details_bit::kSingleWriter | details_bit::kText);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    EXPECT_EQ(bytes[offsetof(ITEMDETAILS, flag0800)], 0);
    EXPECT_EQ(bytes[offsetof(ITEMDETAILS, singleWriter)], 1);
    ASSERT_NE(record.text0080, nullptr);
    EXPECT_EQ(std::u16string(record.text0080), u"abc");
    uint32_t count = 0;
    std::memcpy(&count, reinterpret_cast<const char*>(record.text0080) - sizeof count, sizeof count);
    EXPECT_EQ(count, 3u);
    FreeCountedText(record.text0080);
}

TEST(ItemDetails, ExportAllFillsEveryField)
{
    ITEMDETAILS record;
    record.value0008 = 77;
    ItemDetails d = WideDetails();
    d.mask &= ~details_bit::kText;
    d.text0080 = WideString(u"absent");
    d.exportAll(&record);
    EXPECT_EQ(record.mask, d.mask);
    EXPECT_EQ(record.value0008, 0);
    EXPECT_EQ(record.maxBufferCount, 3u);
    EXPECT_EQ(record.singleWriter, 1);
    EXPECT_EQ(record.text0080, nullptr);
    EXPECT_EQ(DuplicateCountedText(nullptr), nullptr);
}
