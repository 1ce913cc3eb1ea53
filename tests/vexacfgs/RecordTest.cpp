#include "vexacfgs/source/ConfigSession/LightHead.h"

#include "tests/vexacfgs/StreamBytes.h"

#include <gtest/gtest.h>

#include <cstring>

using test::Bytes;
using test::Hex;

namespace {

LightHeadData CurveHead(uint32_t points)
{
    LightHeadData head;
    head.record.version = 1.5;
    std::strcpy(head.record.IdField1, "Corvane");
    std::strcpy(head.record.IdField4, "H1");
    head.record.maxCurrentContinuous = 2.0;
    head.record.PointCount = points;
    for (uint32_t i = 0; i < points && i < QVVEXAShared::kMaxCurvePoints; ++i)
        head.record.LightingCurvePoints[i] = {double(i), 0.5};
    return head;
}

} // namespace

TEST(LightHead, RecordsHaveTheirFixedSizes)
{
    LightHeadData blob = CurveHead(0);
    std::strcpy(blob.record.binaryBlob, "text");
    struct Case
    {
        LightHeadData head;
        uint32_t size;
    };
    const Case cases[] = {{blob, 5513}, {CurveHead(3), 3537}, {CurveHead(0), 3489}};
    for (const auto& [head, size] : cases) {
        OwnedByteStream stream;
        ASSERT_EQ(head.Save(stream), kCfgOk);
        EXPECT_EQ(stream.size, size);
    }
}

TEST(LightHead, TheRecordIsWrittenFieldByField)
{
    OwnedByteStream stream;
    ASSERT_EQ(CurveHead(1).Save(stream), kCfgOk);
    EXPECT_EQ(std::vector<uint8_t>(stream.data, stream.data + 16), Hex("000000000000f83f 436f727661 6e65 00"));
    EXPECT_EQ(stream.data[168], 'H');
    // Flag, algorithm, the two limits, one point.
    EXPECT_EQ(std::vector<uint8_t>(stream.data + 3464, stream.data + 3505),
              Hex("00 00000000 0000000000000040 0000000000000000 01000000 0000000000000000 000000000000e03f"));
}

TEST(LightHead, LoadsBothFormsBack)
{
    LightHeadDataList list;
    LightHeadData blob = CurveHead(0);
    std::strcpy(blob.record.binaryBlob, "blob text");
    list.push_back(blob);
    list.push_back(CurveHead(3));
    OwnedByteStream stream;
    ASSERT_EQ(list.Save(stream), kCfgOk);

    // Any non-zero flag byte means a text block.
    stream.data[4 + 3464] = 2;
    LightHeadDataList back;
    ByteStreamRewind(stream);
    ASSERT_EQ(back.Load(stream), kCfgOk);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_STREQ(back[0].record.binaryBlob, "blob text");
    EXPECT_STREQ(back[1].record.IdField1, "Corvane");
    EXPECT_EQ(uint32_t{back[1].record.PointCount}, 3u); // copied out: the record is packed
    EXPECT_EQ(double{back[1].record.LightingCurvePoints[2].strobeTime}, 2.0);
    EXPECT_EQ(double{back[1].record.maxCurrentContinuous}, 2.0);
    EXPECT_FALSE(back[1].record.HasBinaryBlob());
}

TEST(LightHead, RefusesWhatTheDriverCouldNotUse)
{
    // An algorithm without a curve is sent as far as its limits and then refused.
    LightHeadData other = CurveHead(0);
    other.record.algorithm = 1;
    OwnedByteStream stream;
    EXPECT_EQ(other.Save(stream), kCfgErrConfigureFailed);
    EXPECT_EQ(stream.size, 3485u);
    LightHeadData tooLong = CurveHead(33);
    OwnedByteStream longStream;
    EXPECT_EQ(tooLong.Save(longStream), kCfgErrConfigureFailed);

    LightHeadData target;
    ByteStreamRewind(stream);
    EXPECT_EQ(target.Load(stream), kCfgErrConfigureFailed);
    EXPECT_EQ(target.record.IdField1[0], 0);

    // 33 points announced: refused before any point is read.
    OwnedByteStream good;
    CurveHead(0).Save(good);
    auto bytes = Bytes(good);
    bytes[3485] = 33;
    bytes.resize(bytes.size() + 33 * 16);
    OwnedByteStream hostile(bytes);
    EXPECT_EQ(target.Load(hostile), kCfgErrConfigureFailed);
    EXPECT_EQ(uint32_t{target.record.PointCount}, 0u);
}

TEST(LightHead, ATextFieldWithoutTerminatorIsRefused)
{
    OwnedByteStream good;
    CurveHead(2).Save(good);
    for (size_t offset : {size_t{8}, size_t{168}, size_t{2440}}) {
        auto bytes = Bytes(good);
        std::memset(bytes.data() + offset, 'x', 32);
        if (offset == 2440)
            std::memset(bytes.data() + offset, 'x', 1024);
        OwnedByteStream stream(bytes);
        LightHeadData head;
        EXPECT_EQ(head.Load(stream), offset == 8 ? kCfgOk : kCfgErrLoadStream) << offset;
    }

    LightHeadData blob = CurveHead(0);
    std::memset(blob.record.binaryBlob, 'b', sizeof(blob.record.binaryBlob));
    OwnedByteStream stream;
    blob.Save(stream);
    ByteStreamRewind(stream);
    LightHeadData target;
    EXPECT_EQ(target.Load(stream), kCfgErrLoadStream);
    EXPECT_FALSE(target.record.HasBinaryBlob());

    OwnedByteStream cut(std::span<const uint8_t>(good.data, good.size - 1));
    EXPECT_EQ(target.Load(cut), kCfgErrLoadStream);
    OwnedByteStream empty;
    empty.cursor = empty.data;
    LightHeadDataList list;
    EXPECT_EQ(list.Load(empty), kCfgErrLoadStream);
    OwnedByteStream none;
    ASSERT_EQ(LightHeadDataList().Save(none), kCfgOk);
    EXPECT_EQ(Bytes(none), Hex("00000000"));
}
