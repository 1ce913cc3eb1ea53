#include "vexacfgs/source/ConfigSession/ImageRecord.h"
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
    std::strcpy(head.record.name1, "Corvane");
    std::strcpy(head.record.name4, "H1");
    head.record.maxCurrentContinuous = 2.0;
    head.record.curveCount = points;
    for (uint32_t i = 0; i < points && i < QVVEXAShared::kMaxCurvePoints; ++i)
        head.record.curve[i] = {double(i), 0.5};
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
    EXPECT_STREQ(back[1].record.name1, "Corvane");
    EXPECT_EQ(uint32_t{back[1].record.curveCount}, 3u); // copied out: the record is packed
    EXPECT_EQ(double{back[1].record.curve[2].strobeTime}, 2.0);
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
    EXPECT_EQ(target.record.name1[0], 0);

    // 33 points announced: refused before any point is read.
    OwnedByteStream good;
    CurveHead(0).Save(good);
    auto bytes = Bytes(good);
    bytes[3485] = 33;
    bytes.resize(bytes.size() + 33 * 16);
    OwnedByteStream hostile(bytes);
    EXPECT_EQ(target.Load(hostile), kCfgErrConfigureFailed);
    EXPECT_EQ(uint32_t{target.record.curveCount}, 0u);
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

TEST(ImageRecord, PixelDepthChoosesTheImageType)
{
    const std::pair<uint32_t, uint32_t> cases[] = {{8, 0}, {9, 1}, {16, 1}, {17, 4}, {32, 4}, {33, 6}, {64, 6}};
    for (const auto& [bits, expected] : cases) {
        ImageType type{};
        EXPECT_EQ(ImageTypeForDepth(bits, type), kCfgOk);
        EXPECT_EQ(type, expected) << bits;
    }
    ImageType type = kImageTypeI16;
    EXPECT_EQ(ImageTypeForDepth(65, type), kDriverErrImageDepth);
    EXPECT_EQ(type, kImageTypeI16);
}

TEST(ImageRecord, DisplayModeIsTheSmallestScreenThatHoldsTheImage)
{
    EXPECT_EQ(DisplayMode(kImageTypeI16, 700, 500), 0x644B3C10u);
    EXPECT_EQ(DisplayMode(kImageTypeU8, 2000, 100), 0xA0803C08u);
    EXPECT_EQ(DisplayMode(kImageTypeRGB32, 640, 480), 0x503C3C18u);
}

TEST(ImageRecord, CompressionSettingsAreSharedAndStartAtTheirDefaults)
{
    uint32_t type = 0, quality = 0;
    AccessCompressionSettings(&type, &quality, false);
    EXPECT_EQ(type, 1u);
    EXPECT_EQ(quality, 750u);
    type = 7;
    quality = 90;
    AccessCompressionSettings(&type, &quality, true);
    uint32_t readType = 0, readQuality = 0;
    AccessCompressionSettings(&readType, &readQuality, false);
    EXPECT_EQ(readType, 7u);
    EXPECT_EQ(readQuality, 90u);
}

TEST(ImageRecord, SendsRawRowsAtTheRowLengthWithLittleEndianSamples)
{
    // Two 16-bit pixels a row, rows three pixels apart; the padding pixel holds junk that must not travel.
    const uint16_t pixels[] = {0x0102, 0x0304, 0xDEAD, 0x0506, 0x0708, 0xBEEF};
    const ImagePixels image{kImageTypeI16, 2, 2, 3, 12, reinterpret_cast<const uint8_t*>(pixels)};
    ImageRecord record;
    ASSERT_EQ(ImageRecord::FromPixels(image, kCompressionDefault, 750, record), kCfgOk);
    OwnedByteStream stream;
    ASSERT_EQ(record.Save(stream), kCfgOk);
    EXPECT_EQ(Bytes(stream), Hex("00000900 00000000 ee020000 0c000000 00000000 01000000 02000000 02000000 03000000"
                                 "00000000 00000000 00000000 00000000 0c000000 00000000"
                                 "0201 0403 0000 0605 0807 0000"));

    ImageRecord back;
    ByteStreamRewind(stream);
    ASSERT_EQ(back.Load(stream), kCfgOk);
    EXPECT_EQ(back.width, 2u);
    EXPECT_EQ(back.rowPixels, 3u);
    EXPECT_EQ(back.significantBits, 12u);
    uint16_t out[4] = {};
    back.CopyPixelsTo(reinterpret_cast<uint8_t*>(out), 2);
    EXPECT_EQ(out[0], 0x0102);
    EXPECT_EQ(out[3], 0x0708);
}

TEST(ImageRecord, OnlyRawCompressionCanBeSent)
{
    const uint8_t pixel = 7;
    const ImagePixels image{kImageTypeU8, 1, 1, 1, 8, &pixel};
    ImageRecord record;
    ASSERT_EQ(ImageRecord::FromPixels(image, kCompressionNone, 0, record), kCfgOk);
    EXPECT_EQ(record.pixels, std::vector<uint8_t>{7});
    ImageRecord untouched;
    EXPECT_EQ(ImageRecord::FromPixels(image, 2, 0, untouched), kCfgErrSaveStream);
    EXPECT_TRUE(untouched.pixels.empty());
    EXPECT_EQ(ImageRecord::FromPixels({5, 1, 1, 1, 8, &pixel}, 1, 0, untouched), kCfgErrSaveStream);
    EXPECT_EQ(ImageRecord::FromPixels({kImageTypeU8, 2, 1, 1, 8, &pixel}, 1, 0, untouched), kCfgErrSaveStream);
}

TEST(ImageRecord, LoadChecksEveryFieldItTrusts)
{
    const auto good = Hex("00000900 00000000 00000000 08000000 00000000 00000000 02000000 01000000 02000000"
                          "00000000 00000000 00000000 00000000 02000000 00000000 0a0b");
    ImageRecord record;
    record.width = 99;
    OwnedByteStream nothing;
    nothing.cursor = nothing.data;
    EXPECT_EQ(record.Load(nothing), kCfgOk);
    EXPECT_EQ(record.width, 99u);

    struct Case
    {
        size_t offset;
        uint8_t byte;
    };
    const Case hostile[] = {
        {0, 1},  // another leading word
        {4, 1},  // a compression that is not raw
        {20, 2}, // an image type without a sample size
        {32, 1}, // a row shorter than the width
        {52, 3}, // a first block longer than the pixels sent
        {52, 1}, // a first block shorter than the rows
        {56, 1}, // a second block that is not there
    };
    for (const auto& [offset, byte] : hostile) {
        auto bytes = good;
        bytes[offset] = byte;
        OwnedByteStream stream(bytes);
        EXPECT_EQ(record.Load(stream), kCfgErrLoadStream) << offset;
        EXPECT_EQ(record.width, 99u);
        EXPECT_EQ(stream.cursor, stream.data);
    }
    // 2^31 rows of 2^31 four-byte pixels are 2^64 bytes, which wraps to the empty block announced.
    OwnedByteStream wrapped(Hex("00000900 00000000 00000000 08000000 00000000 04000000 01000000 00000080 00000080"
                                "00000000 00000000 00000000 00000000 00000000 00000000"));
    EXPECT_EQ(record.Load(wrapped), kCfgErrLoadStream);
    EXPECT_EQ(record.width, 99u);
    for (size_t cut = 1; cut < good.size(); cut += 7) {
        OwnedByteStream stream(std::span<const uint8_t>(good.data(), cut));
        EXPECT_EQ(record.Load(stream), kCfgErrLoadStream) << cut;
    }
    OwnedByteStream stream(good);
    ASSERT_EQ(record.Load(stream), kCfgOk);
    EXPECT_EQ(record.width, 2u);
    EXPECT_EQ(record.pixels, Hex("0a0b"));
}
