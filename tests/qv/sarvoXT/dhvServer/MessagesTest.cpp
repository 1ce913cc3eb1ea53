#include "Bytes.h"

#include "qv/bxl/Exception.h"
#include "qv/sarvoXT/dhvServer/protocol/Messages.h"

#include <gtest/gtest.h>

using namespace qv::sarvoXT::dhvServer;
using qv::bxl::AutoBuffer;
using qv::bxl::StatusChain;
using qv::bxl::WideString;
using qv::bxl::exception::DeserializationError;
using test::Bytes;
using test::Join;

namespace {

const Bytes kHandle = {0x44, 0x33, 0x22, 0x11};
const Bytes kSuccessChain = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const Bytes kMinimumTime = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80};

StatusChain Code(int32_t code)
{
    StatusChain status;
    status.setCode(code);
    return status;
}

Bytes FramedValue(const VarData& value)
{
    AutoBuffer buffer;
    value.appendFramedTo(buffer);
    return test::BytesOf(buffer);
}

} // namespace

TEST(Messages, SubscribeReplyCarriesThePointIdUnlessItFailed)
{
    struct Case
    {
        int32_t code;
        uint8_t flags;
        Bytes payload;
    };
    const Case cases[] = {
        {status::kSuccess, 1, Join({kHandle, {0x07, 0x00, 0x00, 0x00}})},
        {0x0ABC0001, 1, Join({kHandle, {0x07, 0x00, 0x00, 0x00}})},
        {status::kNoMoreSubscriptions, 0, Join({kHandle, {0x02, 0x50, 0xBC, 0x8A, 0, 0, 0, 0, 0, 0, 0, 0}})},
    };
    for (const Case& c : cases) {
        AutoBuffer buffer;
        EXPECT_EQ(WriteSubscribeReply(buffer, 0x11223344, 7, Code(c.code)), c.flags);
        EXPECT_EQ(test::BytesOf(buffer), c.payload) << std::hex << c.code;
    }
}

TEST(Messages, RepliesAndStatus)
{
    AutoBuffer buffer;
    EXPECT_EQ(WriteWriteReply(buffer, 0x11223344, 0x0A0B0C0D, Code(status::kAccessDenied)), 0);
    EXPECT_EQ(test::BytesOf(buffer),
              Join({kHandle, {0x0D, 0x0C, 0x0B, 0x0A}, {0x05, 0x00, 0x07, 0x80, 0, 0, 0, 0, 0, 0, 0, 0}}));

    buffer.clear();
    EXPECT_EQ(WriteUnsubscribeReply(buffer, 0x11223344, Code(status::kSuccess)), 0);
    EXPECT_EQ(test::BytesOf(buffer), Join({kHandle, kSuccessChain}));

    buffer.clear();
    EXPECT_EQ(WriteServerStatus(buffer, Code(status::kServerShutDown)), 0);
    EXPECT_EQ(test::BytesOf(buffer), (Bytes{0x07, 0x50, 0xBC, 0x8A, 0, 0, 0, 0, 0, 0, 0, 0}));

    buffer.clear();
    EXPECT_EQ(WriteUnknownMessage(buffer, 9), 0);
    EXPECT_EQ(test::BytesOf(buffer), Bytes{0x09});

    ItemDetails details;
    details.mask = 0x0002;
    details.value0002 = 0x1234;
    buffer.clear();
    EXPECT_EQ(WriteItemDetails(buffer, 0x11223344, details), 0);
    EXPECT_EQ(test::BytesOf(buffer), Join({kHandle, {0x02, 0x00, 0x00, 0x00, 0x34, 0x12}}));
}

TEST(Messages, DataUpdateWritesThePresentPartsValueLast)
{
    DataRecord data;
    data.mask = 0x0F;
    data.value = VarData(u"v");
    data.eventFlags = IAQ64_CE_WRITEBUFFER_OVERFLOW | 1;
    const Bytes eventFlags = {0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00};
    struct Case
    {
        uint32_t mask;
        uint8_t flags;
        Bytes after;
    };
    const Case cases[] = {
        {0x05, 0x0C, Join({kMinimumTime, FramedValue(data.value)})},
        {0x0F, 0x0F, Join({eventFlags, kSuccessChain, kMinimumTime, FramedValue(data.value)})},
        {0x0A, 0x03, Join({eventFlags, kSuccessChain})},
        {0x00, 0x00, {}},
    };
    for (const Case& c : cases) {
        AutoBuffer buffer;
        EXPECT_EQ(WriteDataUpdate(buffer, 0x11223344, c.mask, data), c.flags) << c.mask;
        EXPECT_EQ(test::BytesOf(buffer), Join({kHandle, c.after})) << c.mask;
    }
}

TEST(Messages, SubscribeIsReadFieldByField)
{
    const Bytes bytes = {0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 'A', 'b', 0x21, 0x00, 0xEE};
    const char* cursor = test::Begin(bytes);
    const SubscribeRequest request = ReadSubscribe(cursor, test::End(bytes));
    EXPECT_EQ(request.clientHandle, 1u);
    EXPECT_EQ(std::u16string(request.itemName.c_str()), u"Ab");
    EXPECT_EQ(request.flags, 0x0021);
    EXPECT_EQ(cursor, test::End(bytes) - 1); // a trailing byte is left unread

    for (size_t size = 0; size < bytes.size() - 1; ++size) {
        const Bytes cut(bytes.begin(), bytes.begin() + long(size));
        const char* at = test::Begin(cut);
        EXPECT_THROW(ReadSubscribe(at, test::End(cut)), DeserializationError) << size;
    }
}

TEST(Messages, AddressAndFlagChanges)
{
    const Bytes bytes = {0xFE, 0xFF, 0xFF, 0xFF, 0x05, 0x00, 0x00, 0x00, 0x84, 0x00};
    const char* cursor = test::Begin(bytes);
    const SubscriptionAddress address = ReadAddress(cursor, test::End(bytes));
    EXPECT_EQ(address.pointId, -2);
    EXPECT_EQ(address.clientHandle, 5);
    const FlagChanges changes = ReadFlagChanges(cursor, test::End(bytes));
    EXPECT_EQ(changes.applyTo(0x0010), 0x0011);

    struct Case
    {
        uint8_t mask0, mask1;
        uint16_t before, after;
    };
    const Case cases[] = {
        {0x00, 0x00, 0x003F, 0x003F}, // nothing selected
        {0x04, 0x50, 0x0000, 0x0000}, // value bits without their select bits
        {0x80, 0x00, 0x0001, 0x0000}, {0x40 | 0x02 | 0x20, 0x00, 0x0004, 0x0002}, {0x00, 0x80 | 0x40, 0x0000, 0x0008},
        {0x00, 0x20, 0x0010, 0x0000}, {0x00, 0x08 | 0x04, 0x0001, 0x0021},        {0xE7, 0xA8 | 0x54, 0x0000, 0x003F},
    };
    for (const Case& c : cases)
        EXPECT_EQ((FlagChanges{c.mask0, c.mask1}.applyTo(c.before)), c.after) << int(c.mask0) << " " << int(c.mask1);
}

TEST(Messages, WriteValuesInBothEncodings)
{
    const Bytes two = Join({{0x02, 0x00, 0x00, 0x00}, FramedValue(VarData(u"x")), FramedValue(VarData(u"yz"))});
    const char* cursor = test::Begin(two);
    const auto values = ReadWriteValues(WriteEncoding::Variant, cursor, test::End(two));
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[1].toUnicodeString(), WideString(u"yz"));
    EXPECT_EQ(cursor, test::End(two));

    // A flexible-data value: its kind and the bits of a double.
    const Bytes flex = {0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F};
    cursor = test::Begin(flex);
    const auto numbers = ReadWriteValues(WriteEncoding::FlexData, cursor, test::End(flex));
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(numbers[0].type, uint32_t(k_vtFlexData));
    EXPECT_EQ(numbers[0].flexKind(), 3u);

    // A hostile count finds the payload short instead of making room for it.
    const Bytes hostile = {0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00};
    for (WriteEncoding encoding : {WriteEncoding::Variant, WriteEncoding::FlexData}) {
        cursor = test::Begin(hostile);
        EXPECT_THROW(ReadWriteValues(encoding, cursor, test::End(hostile)), DeserializationError);
    }
}
