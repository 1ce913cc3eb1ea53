/*
 * Exercises the image library directly, without loading a module. Most tests build their images
 * through a small owner that creates, sizes and disposes them, write pixels in place, call one
 * operation and compare the resulting pixels, header words or error codes. Pixels are addressed
 * through the image's own line width, since rows can be longer than the width. Sizes change only
 * while no reader holds the image, so the locking tests also watch the reader and writer counts
 * that the image carries.
 */
#include "hosts/image/ImageLibrary.h"

#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

using namespace grimage;

namespace {

/// An image of the library that is disposed with the test.
struct TestImage
{
    GRImage_struct* image = nullptr;
    // A new image is created empty and gets its size and type in a second step. The checks are
    // EXPECTs because a constructor cannot use the ASSERT macros, which return.
    TestImage(uint32_t width, uint32_t height, uint32_t type)
    {
        EXPECT_EQ(NewImage(&image, 0, 0, 0, 0), kOk);
        EXPECT_EQ(ResizeAndCastImage(image, width, height, type), kOk);
    }
    ~TestImage() { DisposeImage(image); }
    template <typename T>
    T& At(uint32_t x, uint32_t y)
    {
        // The line width counts pixels, not bytes, so T must have the size of one pixel of the
        // image's type. In a 3 by 2 kI16 image with a line width of 4, pixel (2, 1) is index 6 and
        // lies at byte 12.
        return *reinterpret_cast<T*>(image->pixels + (y * image->lineWidth + x) * sizeof(T));
    }
};

} // namespace

TEST(ImageLibrary, RowsArePaddedToEightBytes)
{
    struct Case
    {
        // Three kI16 pixels take 6 bytes, padded to 8, hence a line width of 4 pixels. Three
        // kRGBU64 pixels take 24 bytes, already a multiple of eight, so they stay at 3.
        uint32_t type, width, lineWidth;
    } cases[] = {{kU8, 3, 8}, {kU8, 8, 8}, {kU8, 9, 16}, {kI16, 3, 4}, {kRGB32, 3, 4}, {kRGBU64, 3, 3}, {kU8, 0, 0}};
    for (const auto& c : cases) {
        TestImage image(c.width, 2, c.type);
        // The words that callers read in place.
        uint32_t words[10];
        // Copying the head of the structure pins its layout: moving a field would change the word
        // it is found in, even if code that uses the field names still compiled.
        std::memcpy(words, image.image, sizeof(words));
        EXPECT_EQ(words[3], c.type);
        EXPECT_EQ(words[4], c.width);
        EXPECT_EQ(words[5], 2u);
        EXPECT_EQ(words[9], c.lineWidth) << c.type << " " << c.width;
    }
    GRImage_struct* image = nullptr;
    ASSERT_EQ(NewImage(&image, 0, 0, 0, 0), kOk);
    EXPECT_EQ(ResizeAndCastImage(image, 4, 4, 3), kErrBadType);
    EXPECT_EQ(DisposeImage(image), kOk);
}

TEST(ImageLibrary, OnlyLiveImagesAreImages)
{
    GRImage_struct* image = nullptr;
    ASSERT_EQ(NewImage(&image, 0, 0, 0, 0), kOk);
    EXPECT_NE(IsImage(image), 0);
    GRImage_struct stranger{};
    EXPECT_EQ(IsImage(&stranger), 0);
    EXPECT_EQ(IsImage(nullptr), 0);
    EXPECT_EQ(DisposeImage(image), kOk);
    // The variable keeps its old address after the dispose, so these two calls ask about an image
    // that was once live, not about null.
    EXPECT_EQ(IsImage(image), 0);
    EXPECT_EQ(DisposeImage(image), kErrNotAnImage);
    EXPECT_EQ(NewImage(nullptr, 0, 0, 0, 0), kErrNullPointer);
}

TEST(ImageLibrary, AWriterWaitsForTheReadersAndTheLocksBalance)
{
    TestImage image(4, 4, kU8);
    GRImage_struct* images[] = {image.image};
    // One flag per image of the array: 0 asks for reading, 1 for writing. Unlocking takes the same
    // flags again.
    const uint32_t read[] = {0}, write[] = {1};
    EXPECT_EQ(UnlockImage(images, read, 1), kErrNotLocked);
    ASSERT_EQ(LockImage(images, read, 1), kOk);
    // Moving the pixels under a reader is refused.
    EXPECT_EQ(ResizeAndCastImage(image.image, 8, 8, kU8), kErrNotLocked);

    std::atomic<bool> written{false};
    std::thread writer([&] {
        EXPECT_EQ(LockImage(images, write, 1), kOk);
        written = true;
        EXPECT_EQ(ResizeAndCastImage(image.image, 8, 8, kU8), kOk);
        EXPECT_EQ(UnlockImage(images, write, 1), kOk);
    });
    // The read lock is still held here, so this must hold whether or not the thread has already
    // reached its lock call.
    EXPECT_FALSE(written);
    EXPECT_EQ(UnlockImage(images, read, 1), kOk);
    EXPECT_TRUE(test::Eventually([&] { return written.load(); }));
    // The flag is set before the writer resizes and unlocks, so only the join makes the new width
    // and the released lock certain for the checks below.
    writer.join();
    EXPECT_EQ(image.image->width, 8u);
    EXPECT_EQ(UnlockImage(images, write, 1), kErrNotLocked);
}

TEST(ImageLibrary, OneImageTwiceInALockTakesTheWriteLockOnce)
{
    TestImage image(4, 4, kU8);
    GRImage_struct* images[] = {image.image, image.image};
    // The same image is asked for once to read and once to write. Taken one after the other, the
    // write lock would wait for the caller's own read lock.
    const uint32_t flags[] = {0, 1};
    ASSERT_EQ(LockImage(images, flags, 2), kOk);
    EXPECT_EQ(CopyImageRect(image.image, std::data({Rect{0, 0, 1, 1}}), image.image, std::data({Point{1, 1}})), kOk);
    EXPECT_EQ(UnlockImage(images, flags, 2), kOk);
    EXPECT_EQ(image.image->writers, 0u);
    EXPECT_EQ(image.image->readers, 0u);
}

TEST(ImageLibrary, CopyClipsToBothImages)
{
    TestImage source(4, 3, kU8), destination(3, 3, kU8);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            source.At<uint8_t>(x, y) = uint8_t(10 * y + x + 1);
    // The rectangle starts left of the source and runs past the destination's right edge.
    const Rect rect{-1, 1, 4, 3};
    const Point point{1, 0};
    ASSERT_EQ(CopyImageRect(source.image, &rect, destination.image, &point), kOk);
    // Source column -1 belongs to destination column 1 and is skipped, so source column 0 lands in
    // column 2 and column 1 would already fall outside. Source rows 1 and 2, which begin with 11
    // and 21, land in rows 0 and 1.
    const uint8_t expected[3][3] = {{0, 0, 11}, {0, 0, 21}, {0, 0, 0}};
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 3; ++x)
            EXPECT_EQ(destination.At<uint8_t>(x, y), expected[y][x]) << x << "," << y;
    // The padding past the width stays zero.
    EXPECT_EQ(destination.image->pixels[3], 0);

    TestImage colour(2, 2, kRGB32);
    EXPECT_EQ(CopyImageRect(source.image, &rect, colour.image, &point), kErrTypeMismatch);
}

TEST(ImageLibrary, ConvertTakesTheSourceSizeInTheDestinationType)
{
    TestImage grey(2, 1, kU8), colour(1, 1, kRGB32), back(1, 1, kU8), wide(1, 1, kRGBU64);
    grey.At<uint8_t>(0, 0) = 0x40;
    grey.At<uint8_t>(1, 0) = 0xFF;
    ASSERT_EQ(Convert(grey.image, colour.image), kOk);
    EXPECT_EQ(colour.image->width, 2u);
    EXPECT_EQ(colour.image->type, uint32_t{kRGB32});
    EXPECT_EQ(colour.At<uint32_t>(0, 0), 0x00404040u);
    EXPECT_EQ(colour.At<uint32_t>(1, 0), 0x00FFFFFFu);

    colour.At<uint32_t>(0, 0) = 0x00302010;
    // The components 0x30, 0x20 and 0x10 average to 0x20, which is also the middle one.
    ASSERT_EQ(Convert(colour.image, back.image), kOk);
    EXPECT_EQ(back.At<uint8_t>(0, 0), 0x20);
    ASSERT_EQ(Convert(colour.image, wide.image), kOk);
    // Each 8-bit component becomes 16 bits by repeating its byte, as 0x30 becomes 0x3030.
    EXPECT_EQ(wide.At<uint64_t>(0, 0), 0x0000303020201010u);
}

TEST(ImageLibrary, TextIsDrawnInTheForegroundOverATransparentBackground)
{
    TestImage image(40, 12, kRGB32);
    for (uint32_t y = 0; y < 12; ++y)
        for (uint32_t x = 0; x < 40; ++x)
            image.At<uint32_t>(x, y) = 0x00000011;
    // The fourth byte works opposite to an alpha value: 0 paints the colour fully, 0xFF leaves the
    // image as it was.
    const uint8_t red[4] = {0xFF, 0, 0, 0}, transparent[4] = {0, 0, 0, 0xFF};
    const Point point{2, 3};
    ASSERT_EQ(TextToImage(image.image, "H1", 0, 0, red, transparent, &point), kOk);
    uint32_t drawn = 0;
    for (uint32_t y = 0; y < 12; ++y) {
        for (uint32_t x = 0; x < 40; ++x) {
            const uint32_t pixel = image.At<uint32_t>(x, y);
            EXPECT_TRUE(pixel == 0x00FF0000 || pixel == 0x00000011);
            if (pixel == 0x00FF0000) {
                ++drawn;
                EXPECT_TRUE(x >= 2 && y >= 3 && x < 14) << x << "," << y;
            }
        }
    }
    // Without this count the loop would also pass if no text had been drawn at all.
    EXPECT_GT(drawn, 10u);

    // An opaque background fills the text's box; grey images take the brightest component.
    TestImage grey(20, 12, kU8);
    const uint8_t black[4] = {0, 0, 0, 0};
    ASSERT_EQ(TextToImage(grey.image, "-", 0, 0, red, black, &point), kOk);
    EXPECT_EQ(grey.At<uint8_t>(0, 0), 0);
    // Red's brightest component is 0xFF. The search covers the whole image, so the glyph's exact
    // shape is not fixed by the test.
    bool white = false;
    for (uint32_t y = 0; y < 12; ++y)
        for (uint32_t x = 0; x < 20; ++x)
            white = white || grey.At<uint8_t>(x, y) == 0xFF;
    EXPECT_TRUE(white);
    EXPECT_EQ(TextToImage(grey.image, nullptr, 0, 0, red, black, &point), kErrNullPointer);
}

TEST(ImageLibrary, TheTransferRecordCarriesTheRowsLittleEndian)
{
    TestImage image(3, 2, kI16);
    ASSERT_EQ(SetBitDepth(image.image, 12), kOk);
    image.At<int16_t>(0, 0) = 0x0102;
    image.At<int16_t>(2, 1) = -2;
    RPCImage_struct record;
    ASSERT_EQ(rpcInitImage2(&record, kRPCImageRecordSize), kOk);
    EXPECT_EQ(RecordWord(record, 12), 0u);
    ASSERT_EQ(RpcConvertToRPCImage3(&record, image.image, kRPCImageRecordSize, 2, kCompressionDefault, 0, 750, 0), kOk);
    // Pairs of word index and value. Words 4, 5 and 8 hold width, height and line width, word 16
    // the bit depth set above, and word 22 the 750 passed in.
    const uint32_t expected[][2] = {{3, kI16}, {4, 3},  {5, 2},   {8, 4},  {11, 0},
                                    {12, 16},  {14, 0}, {16, 12}, {19, 0}, {22, 750}};
    for (const auto& [word, value] : expected)
        EXPECT_EQ(RecordWord(record, word), value) << word;
    // Two rows of four 2-byte pixels make 16 bytes, padding included. The -2 is 0xFFFE and appears
    // as FE FF at byte 12.
    const std::vector<uint8_t> rows(record.firstBlock, record.firstBlock + 16);
    EXPECT_EQ(rows, (std::vector<uint8_t>{0x02, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFE, 0xFF, 0, 0}));
    EXPECT_EQ(rpcDisposeImageBytes2(&record, 0, kRPCImageRecordSize), kOk);
    EXPECT_EQ(record.firstBlock, nullptr);

    EXPECT_EQ(RpcConvertToRPCImage3(&record, image.image, kRPCImageRecordSize, 2, 7, 0, 750, 0), kErrBadCompression);
    EXPECT_EQ(rpcInitImage2(&record, 100), kErrBadRecord);
}
