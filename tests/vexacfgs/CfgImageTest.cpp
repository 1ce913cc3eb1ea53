/*
 * Checks the image wrapper from both sides: the pixels and locks of a live image, and the record
 * it is sent as. Save turns the image into a fixed header of 60 bytes followed by padded pixel
 * rows, and Load rebuilds an image from that form after checking the announced sizes against the
 * bytes that are there. One good record serves as the expected output of Save, as the input of
 * Load and, with single bytes changed, as the source of the refused cases. Save also depends on
 * compression settings shared by the whole module, so tests that change them do it through a guard
 * object.
 */
#include "vexacfgs/source/ConfigSession/CfgImage.h"

#include "tests/vexacfgs/StreamBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

/// Writes the pixels row by row into an 8-bit image.
void Fill(CfgImage& image, std::initializer_list<std::initializer_list<uint8_t>> rows)
{
    // Rows start GetLineWidth() pixels apart and not GetWidth(): with 3 pixels to a padded row of
    // 8, the second row begins at index 8. A list longer than the width writes into the padding,
    // which one test does on purpose.
    auto* first = static_cast<uint8_t*>(image.GetPixelPointer());
    uint32_t y = 0;
    for (const auto& row : rows) {
        uint32_t x = 0;
        for (const uint8_t value : row)
            first[y * image.GetLineWidth() + x++] = value;
        ++y;
    }
}

/// Gives the module-wide compression settings the values a test wants, and puts back the ones it found.
class CompressionSettings
{
public:
    CompressionSettings(uint32_t type, uint32_t quality)
    {
        // The current values have to be fetched before the new ones are set, or the destructor
        // would restore the test's own settings.
        CfgImage::AccessCompressionSettings(&m_type, &m_quality, false);
        CfgImage::AccessCompressionSettings(&type, &quality, true);
    }
    // Guards may be nested, as they are destroyed in reverse order: the inner one brings back the
    // outer one's values, and the outer one those from before the test.
    ~CompressionSettings() { CfgImage::AccessCompressionSettings(&m_type, &m_quality, true); }
    // A copy would put the settings back a second time, possibly after another test had changed
    // them.
    CompressionSettings(const CompressionSettings&) = delete;
    CompressionSettings& operator=(const CompressionSettings&) = delete;

private:
    uint32_t m_type = 0;
    uint32_t m_quality = 0;
};

/// A 3 x 2 image of 8 bits as Save writes it: rows of 8 pixels, significant bits 7, quality 750.
const char* const kSmallRecord = "00000900"
                                 "00000000 EE020000 07000000 00000000" // compression, quality, bits, 0
                                 "00000000 03000000 02000000 08000000" // type, width, height, row
                                 "00000000 00000000 00000000 00000000"
                                 "10000000 00000000" // the two block sizes
                                 "01020300 00000000 04050600 00000000";

} // namespace

TEST(CfgImage, SaveWritesTheTransferFormWithThePaddedRows)
{
    // Type 1 is in force here, yet the expected record has 0 in its compression word: the rows are
    // sent raw.
    const CompressionSettings settings(1, 750);
    CfgImage image;
    ASSERT_EQ(image.Resize(3, 2, 8), kCfgOk);
    EXPECT_EQ(image.SetBitDepth(7), kCfgOk);
    // What lies in a row's padding does not travel: the record's padding is zero.
    Fill(image, {{1, 2, 3, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, {4, 5, 6, 0xDD, 0xDD, 0xDD, 0xDD, 0xDD}});
    OwnedByteStream stream;
    ASSERT_EQ(image.Save(stream), kCfgOk);
    EXPECT_EQ(test::Bytes(stream), test::Hex(kSmallRecord));

    // The module-wide settings reach the next Save; type 0 sends raw rows too.
    const CompressionSettings none(0, 500);
    // Both start at 9, a value used nowhere in the settings, so the numbers read back must have
    // been written by the call.
    uint32_t type = 9, quality = 9;
    EXPECT_EQ(CfgImage::AccessCompressionSettings(&type, &quality, false), kCfgOk);
    EXPECT_EQ(type, 0u);
    EXPECT_EQ(quality, 500u);
    OwnedByteStream again;
    ASSERT_EQ(image.Save(again), kCfgOk);
    const auto bytes = test::Bytes(again);
    // These eight bytes are the compression and quality words, and 0x01F4 is the new quality of
    // 500.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 12), test::Hex("00000000 F4010000"));
}

TEST(CfgImage, ASixteenBitImageIsSentLittleEndian)
{
    CfgImage image;
    // A depth of 12 selects the 16-bit sample type, which is why the pixel is written through an
    // int16_t pointer.
    ASSERT_EQ(image.Resize(1, 1, 12), kCfgOk);
    *static_cast<int16_t*>(image.GetPixelPointer()) = 0x0ABC;
    OwnedByteStream stream;
    ASSERT_EQ(image.Save(stream), kCfgOk);
    const auto bytes = test::Bytes(stream);
    // The header takes 60 bytes and one row of four 2-byte samples another 8, although the image
    // is a single pixel wide.
    ASSERT_EQ(bytes.size(), 68u);
    // Type 1, four pixels to a row; the first sample is BC 0A.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 20, bytes.begin() + 24), test::Hex("01000000"));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 32, bytes.begin() + 36), test::Hex("04000000"));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 60, bytes.end()), test::Hex("BC0A0000 00000000"));
}

TEST(CfgImage, SaveRefusesNoImageAndAStreamThatCannotGrow)
{
    CfgImage empty;
    OwnedByteStream stream;
    EXPECT_EQ(empty.Save(stream), kCfgErrBadPointer);
    EXPECT_EQ(stream.size, 0u);

    CfgImage image;
    ASSERT_EQ(image.Resize(8, 8, 8), kCfgOk);
    uint8_t block[4] = {};
    // The size is two below the 32-bit limit, so appending the record cannot succeed. The small
    // block is never written to.
    ByteStream_struct full{0xFFFFFFFEu, block, block};
    // The record's blocks are released on this path too (the sanitizer build sees a leak otherwise).
    EXPECT_EQ(image.Save(full), kCfgErrOutOfMemory);
    EXPECT_EQ(full.size, 0xFFFFFFFEu);
    // The read lock was given back.
    EXPECT_EQ(image.LockForWrite(), kCfgOk);
    EXPECT_EQ(image.UnlockForWrite(), kCfgOk);
}

TEST(CfgImage, ResizeChoosesTheTypeByDepth)
{
    // Pairs of depth and resulting type, taken on both sides of each limit: 8 bits and below give
    // 0, up to 16 give 1, up to 32 give 4 and up to 64 give 6.
    const std::pair<uint32_t, uint32_t> cases[] = {{8, 0}, {9, 1}, {16, 1}, {17, 4}, {32, 4}, {33, 6}, {64, 6}};
    for (const auto& [bits, type] : cases) {
        CfgImage image;
        ASSERT_EQ(image.Resize(5, 4, bits), kCfgOk) << bits;
        EXPECT_EQ(image.GetImage()->type, type) << bits;
        EXPECT_EQ(image.GetWidth(), 5u);
        EXPECT_EQ(image.GetHeight(), 4u);
    }
    CfgImage tooDeep;
    EXPECT_EQ(tooDeep.Resize(5, 4, 65), kDriverErrImageDepth);
    EXPECT_EQ(tooDeep.GetImage(), nullptr);
}

TEST(CfgImage, AttachAndDisposeFreeOnlyOwnedImages)
{
    GRImage_struct* theirs = nullptr;
    // Created directly through the library, so this image belongs to the test and the wrapper must
    // not free it.
    ASSERT_EQ(grimage::NewImage(&theirs, 0, 0, 0, 0), grimage::kOk);
    {
        CfgImage image;
        ASSERT_EQ(image.Create(), kCfgOk);
        GRImage_struct* ours = image.GetImage();
        // Attaching the pointer the wrapper already holds must neither free the image nor give up
        // ownership of it.
        image.Attach(ours);
        EXPECT_EQ(image.GetImage(), ours);
        // Still owned: attaching another pointer frees it.
        image.Attach(theirs);
        EXPECT_EQ(grimage::IsImage(ours), 0);
        EXPECT_EQ(image.GetImage(), theirs);
        // By now the wrapper only borrows the image, so Dispose forgets the pointer without
        // freeing it. The accessors then answer with null or zero.
        EXPECT_EQ(image.Dispose(), kCfgOk);
        EXPECT_EQ(image.GetImage(), nullptr);
        EXPECT_EQ(image.GetWidth(), 0u);
        EXPECT_EQ(image.GetLineWidth(), 0u);
        EXPECT_EQ(image.GetPixelPointer(), nullptr);
        // Attached once more so that the end of the scope runs the destructor on a borrowed image.
        image.Attach(theirs);
    }
    // The destructor left the attached image alone.
    EXPECT_NE(grimage::IsImage(theirs), 0);
    EXPECT_EQ(grimage::DisposeImage(theirs), grimage::kOk);
}

TEST(CfgImage, CopyConvertAndTextWorkUnderTheirLocks)
{
    CfgImage source, target, colour;
    ASSERT_EQ(source.Resize(4, 2, 8), kCfgOk);
    ASSERT_EQ(target.Resize(4, 2, 8), kCfgOk);
    Fill(source, {{1, 2, 3, 4}, {5, 6, 7, 8}});
    // Takes two pixels from column 1 of the source's first row, the values 2 and 3, and puts them
    // at the start of the target's second row. That row begins at byte 8 because the four pixels
    // are padded to eight.
    ASSERT_EQ(target.CopyRect(0, 1, 2, 1, source, 1, 0), kCfgOk);
    const auto* pixels = static_cast<const uint8_t*>(target.GetPixelPointer());
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 16), test::Hex("00000000 00000000 02030000 00000000"));

    ASSERT_EQ(colour.Resize(1, 1, 32), kCfgOk);
    ASSERT_EQ(colour.Convert(source), kCfgOk);
    // Convert gives the destination the source's size; it had been a single pixel before. The grey
    // value 4 is repeated in all three colour bytes.
    EXPECT_EQ(colour.GetWidth(), 4u);
    EXPECT_EQ(static_cast<const uint32_t*>(colour.GetPixelPointer())[3], 0x00040404u);

    ASSERT_EQ(colour.DrawText(0, 0, SuperKSLString("I")), kCfgOk);
    // Every lock was released: a writer gets the images at once.
    EXPECT_EQ(source.LockForWrite(), kCfgOk);
    EXPECT_EQ(source.UnlockForWrite(), kCfgOk);
    EXPECT_EQ(colour.Display(), kCfgOk);

    CfgImage none;
    // Without an image the library's own code comes back unchanged and is not mapped to one of the
    // kCfgErr values.
    EXPECT_EQ(none.DrawText(0, 0, SuperKSLString("I")), grimage::kErrNotAnImage);
    EXPECT_EQ(target.Convert(none), grimage::kErrNotAnImage);
    EXPECT_EQ(none.Display(), grimage::kErrNotAnImage);
}

TEST(CfgImage, DisplayModeAndLoad)
{
    CfgImage medium, wide;
    ASSERT_EQ(medium.Resize(700, 500, 16), kCfgOk);
    ASSERT_EQ(wide.Resize(2000, 100, 8), kCfgOk);
    EXPECT_EQ(CfgImage::GetDisplayMode(medium.GetImage()), 0x644B3C10u);
    EXPECT_EQ(CfgImage::GetDisplayMode(wide.GetImage()), 0xA0803C08u);
    // The function is static and takes the image as an argument, so null can be passed; it is
    // answered with all bits set and not with a mode.
    EXPECT_EQ(CfgImage::GetDisplayMode(nullptr), 0xFFFFFFFFu);
    CfgImage colour;
    ASSERT_EQ(colour.Resize(640, 480, 32), kCfgOk);
    EXPECT_EQ(CfgImage::GetDisplayMode(colour.GetImage()), 0x503C3C18u);
}

TEST(CfgImage, LoadRebuildsTheRecordsPixelsAndRefusesAShortOne)
{
    const auto record = test::Hex(kSmallRecord);
    CfgImage image;
    OwnedByteStream empty;
    // A stream without data is not an error: it stands for no image, and the wrapper stays empty.
    EXPECT_EQ(image.Load(empty), kCfgOk);
    EXPECT_EQ(image.GetImage(), nullptr);

    OwnedByteStream whole(record);
    ASSERT_EQ(image.Load(whole), kCfgOk);
    EXPECT_EQ(ByteStreamRemaining(whole), 0u);
    EXPECT_EQ(image.GetWidth(), 3u);
    EXPECT_EQ(image.GetHeight(), 2u);
    const auto* pixels = static_cast<const uint8_t*>(image.GetPixelPointer());
    // The rebuilt image has its own row padding, so the second row is found through its line width
    // and not through the 8 in the record.
    const uint32_t row = image.GetLineWidth();
    EXPECT_EQ((std::vector<uint8_t>{pixels[0], pixels[1], pixels[2], pixels[row], pixels[row + 2]}),
              (std::vector<uint8_t>{1, 2, 3, 4, 6}));

    // The cuts fall inside the leading word, inside the header and one byte before the end of the
    // pixels. In each case the cursor must be back at the start.
    for (const size_t cut : {size_t{3}, size_t{40}, record.size() - 1}) {
        OwnedByteStream shortRecord(std::span(record.data(), cut));
        EXPECT_EQ(image.Load(shortRecord), kCfgErrLoadStream) << cut;
        EXPECT_EQ(ByteStreamPosition(shortRecord), 0u);
    }
}

TEST(CfgImage, LoadRefusesARecordThatDoesNotHoldWhatItAnnounces)
{
    const auto good = test::Hex(kSmallRecord);
    const struct
    {
        size_t offset;
        uint8_t byte;
        // Each entry changes one byte of the good record. At offset 52 is the block size of 16,
        // which is two rows of 8: 0x20 asks for more bytes than were sent, and 0x08 is less than
        // the rows need.
        const char* what;
    } hostile[] = {
        {0, 1, "another leading word"},
        {4, 1, "a compression that is not raw"},
        {20, 3, "an image type without a sample size"},
        {32, 2, "a row shorter than the width"},
        {52, 0x20, "a first block longer than the pixels sent"},
        {52, 0x08, "a first block shorter than the rows"},
        {56, 1, "a second block that is not there"},
    };
    for (const auto& [offset, byte, what] : hostile) {
        auto bytes = good;
        bytes[offset] = byte;
        OwnedByteStream stream(bytes);
        // A new wrapper for each entry, so a non-null image afterwards could only have been left
        // by the refused record.
        CfgImage image;
        EXPECT_EQ(image.Load(stream), kCfgErrLoadStream) << what;
        EXPECT_EQ(image.GetImage(), nullptr) << what;
        EXPECT_EQ(ByteStreamPosition(stream), 0u) << what;
    }
}

TEST(CfgImage, LoadRefusesRowsWhoseSizeOnlyMatchesTheBlockByWrapping)
{
    // 2^31 rows of 2^31 four-byte pixels are 2^64 bytes, which wraps to the empty block announced.
    OwnedByteStream wrapped(test::Hex("00000900"
                                      "00000000 00000000 00000000 00000000"
                                      "02000000 01000000 00000080 00000080"
                                      "00000000 00000000 00000000 00000000"
                                      "00000000 00000000"));
    CfgImage image;
    // The width of 1 is well within the row length, so the usual row check passes, and only a size
    // computed without wrapping can refuse this record.
    EXPECT_EQ(image.Load(wrapped), kCfgErrLoadStream);
    EXPECT_EQ(image.GetImage(), nullptr);
    EXPECT_EQ(ByteStreamPosition(wrapped), 0u);
}

TEST(CfgImage, LoadTakesEachPixelAsOneLittleEndianNumber)
{
    // As the conversion sends them: a 0x00RRGGBB word, and a 64-bit colour word of 16 bits a channel.
    const struct
    {
        const char* typeAndBlock;
        uint64_t pixel;
    } cases[] = {
        {"04000000 01000000 01000000 01000000 00000000 00000000 00000000 00000000 04000000 00000000 33221100",
         0x00112233},
        {"06000000 01000000 01000000 01000000 00000000 00000000 00000000 00000000 08000000 00000000 "
         "0102030405060708",
         0x0807060504030201},
    };
    for (const auto& c : cases) {
        // The common part is the leading word and four header words. The table text supplies the
        // rest, from the image type on, with block sizes of 4 and 8 for the single pixel.
        OwnedByteStream record(
            test::Hex(std::string("00000900 00000000 00000000 00000000 00000000 ") + c.typeAndBlock));
        CfgImage image;
        ASSERT_EQ(image.Load(record), kCfgOk) << c.typeAndBlock;
        const void* first = image.GetPixelPointer();
        uint64_t pixel = 0;
        // The expected value tells how wide the pixel is: only the 64-bit case exceeds 32 bits.
        // Copying eight bytes from a 4-byte pixel would take in whatever lies beside it.
        if (c.pixel > UINT32_MAX) {
            std::memcpy(&pixel, first, sizeof pixel);
        } else {
            uint32_t word = 0;
            std::memcpy(&word, first, sizeof word);
            pixel = word;
        }
        EXPECT_EQ(pixel, c.pixel);
    }
}

TEST(CfgImage, AnImageThatCannotBeConvertedIsNotSent)
{
    CfgImage image;
    ASSERT_EQ(image.Resize(3, 2, 8), kCfgOk);
    // 7 is not a compression type that Save can convert to. The guard takes it back at the end of
    // the test, so later tests do not inherit it.
    const CompressionSettings unknown(7, 0);
    OwnedByteStream stream;
    EXPECT_EQ(image.Save(stream), kCfgErrSaveStream);
    // The conversion has to succeed before the first byte is appended, so the stream holds no
    // partial record.
    EXPECT_EQ(stream.size, 0u);
}
