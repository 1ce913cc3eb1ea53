/*
 * Loads the image-services module for each test, looks its functions up in the system symbol table
 * and calls them through typed pointers. Images are created with the directly linked library and
 * then handed to the looked-up functions, so both sides must agree on what an image is. Saved
 * pictures are read back from the host directory behind the module's disk and decoded with
 * stb_image, which checks the file itself rather than just the returned status.
 */
#include "hosts/image/ImageServices.h"

#include "platform/os/Loader.h"
#include "platform/os/SymbolTable.h"
#include "tests/support/Environment.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using namespace grimage;

namespace {

/// The image-services module, loaded as the driver loads it, and its functions by name.
struct Services : ::testing::Test
{
    // The test framework builds a fresh fixture per test, so the module is loaded and unloaded
    // around each one, and a function pointer must not be kept beyond its test.
    MODULE_HANDLE module = VxLoadLibraryFromPath("/c/qv-rt/system/qvpixsvc.out", 0);
    ~Services() override { VxFreeLibrary(module, 0); }

    template <typename Function>
    Function* Find(const char* name)
    {
        // The symbol table yields a bare address, so nothing checks that Function matches the real
        // signature. A name that is not found leaves the pointer null, which the tests assert on
        // before calling.
        char* address = nullptr;
        EXPECT_EQ(symFindByName(sysSymTbl, name, &address, nullptr), OK) << name;
        return reinterpret_cast<Function*>(address);
    }

    /// The pixels of a PNG file on the disk: width, height, channels and samples.
    static std::vector<uint8_t> ReadPng(const std::string& hostPath, int& width, int& height, int& channels)
    {
        std::ifstream file(hostPath, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
        // The final 0 asks for the channel count stored in the file, so the caller can tell a grey
        // picture from a colour one. A file that does not decode gives an empty result, which
        // matches no expected samples.
        uint8_t* pixels = stbi_load_from_memory(bytes.data(), int(bytes.size()), &width, &height, &channels, 0);
        if (pixels == nullptr)
            return {};
        std::vector<uint8_t> samples(pixels, pixels + width * height * channels);
        stbi_image_free(pixels);
        return samples;
    }
};

} // namespace

TEST_F(Services, ReconstructGivesThePaddedPixelsOfTheHostImage)
{
    ASSERT_NE(module, 0);
    auto* reconstruct = Find<ReconstructImageFunction>("Gen_ReconstructImageAndMarkAsExternal");
    auto* mark = Find<MarkExternalBufferFunction>("Gen_MarkExternalBuffer");
    auto* lock = Find<LockImageFunction>("LockImage");
    auto* unlock = Find<LockImageFunction>("UnlockImage");
    ASSERT_TRUE(reconstruct && mark && lock && unlock);

    HostImage host{nullptr, nullptr};
    ASSERT_EQ(NewImage(&host.image, 0, 0, 0, 0), kOk);
    const uint32_t write[] = {1};
    // Reconstructing sets the image's size and hands out a pointer to its pixels, so the write
    // lock is held until the buffer has been marked again.
    ASSERT_EQ(lock(&host.image, write, 1), kOk);
    void* pixel = nullptr;
    uint32_t rowPixels = 0;
    ASSERT_EQ(reconstruct(&host, kU8, 60, 4, -1, 0, 8, &pixel, &rowPixels), kOk);
    // Sixty one-byte pixels are padded to the next multiple of eight, 64, while the width stays
    // 60.
    EXPECT_EQ(rowPixels, 64u);
    EXPECT_EQ(pixel, host.image->pixels);
    EXPECT_EQ(host.image->width, 60u);
    EXPECT_EQ(host.image->external, 1u);
    EXPECT_EQ(mark(&host, 0, &pixel), kOk);
    EXPECT_EQ(host.image->external, 0u);
    EXPECT_EQ(unlock(&host.image, write, 1), kOk);
    EXPECT_EQ(reconstruct(nullptr, kU8, 1, 1, -1, 0, 8, &pixel, &rowPixels), kErrNullPointer);
    EXPECT_EQ(DisposeImage(host.image), kOk);
}

TEST_F(Services, SaveBufferWritesAPictureOnTheDisk)
{
    ASSERT_NE(module, 0);
    auto* save = Find<SaveBufferFunction>("Gen_SaveBuffer");
    ASSERT_NE(save, nullptr);
    std::filesystem::create_directories(test::RootPath("disk/c/images"));

    struct Case
    {
        uint32_t bitDepth, format;
        std::vector<uint8_t> buffer;
        int channels;
        std::vector<uint8_t> samples;
    };
    // Ten bits lose their lowest two: 0x03FF becomes 0xFF, 0x0100 becomes 0x40 and 0x0004 becomes
    // 0x01. In the colour case the bytes 30 20 10 00 form 0x00102030, which the file holds as red
    // 0x10, green 0x20, blue 0x30.
    const Case cases[] = {
        // 8-bit grey, two rows of two.
        {8, 17, {1, 2, 3, 4}, 1, {1, 2, 3, 4}},
        // 10-bit grey in 16-bit samples, shifted down to 8 bits.
        {10, 17, {0xFF, 0x03, 0x00, 0x01, 0x04, 0x00, 0x00, 0x00}, 1, {0xFF, 0x40, 0x01, 0x00}},
        // 0x00RRGGBB.
        {32,
         0,
         {0x30, 0x20, 0x10, 0, 0, 0, 0xFF, 0, 1, 2, 3, 0, 0, 0, 0, 0},
         3,
         {0x10, 0x20, 0x30, 0xFF, 0, 0, 3, 2, 1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // The table is const, and the reversal below works in place, so it needs a copy.
        std::vector<uint8_t> native(c.buffer);
        // The buffers are given little-endian; a big-endian machine holds its samples the other way round.
        if constexpr (std::endian::native == std::endian::big) {
            // Bytes per sample: 1 for 8 bits, 2 for 10 bits and 4 for 32 bits.
            const size_t step = c.bitDepth <= 8 ? 1 : c.bitDepth <= 16 ? 2 : 4;
            for (size_t i = 0; i < native.size(); i += step)
                std::reverse(native.begin() + long(i), native.begin() + long(i + step));
        }
        ASSERT_EQ(save("/c/images/frame.png", native.data(), c.bitDepth, c.format, 2, 2), kOk) << c.bitDepth;
        int width = 0, height = 0, channels = 0;
        EXPECT_EQ(ReadPng(test::RootPath("disk/c/images/frame.png"), width, height, channels), c.samples);
        EXPECT_EQ(width, 2);
        EXPECT_EQ(height, 2);
        EXPECT_EQ(channels, c.channels);
    }
    const uint8_t pixels[4] = {};
    EXPECT_EQ(save("/c/images/frame.png", pixels, 0, 12, 2, 2), kErrNotSupported);
    // The path climbs above the disk's root. The check after it looks for the file where that
    // climb would have put it.
    EXPECT_EQ(save("/../outside.png", pixels, 8, 17, 2, 2), kErrFile);
    EXPECT_FALSE(std::filesystem::exists(test::RootPath("outside.png")));
    EXPECT_EQ(save(nullptr, pixels, 8, 17, 2, 2), kErrNullPointer);
}

// These four functions must be found by name, yet each answers kErrNotSupported. A caller can
// therefore resolve them all and learn from the status that the operation is not available.
TEST_F(Services, BayerDecodingAndPlottingAnswerWithAnError)
{
    ASSERT_NE(module, 0);
    auto* decode = Find<BayerColorDecodeFunction>("Gen_BayerColorDecode");
    auto* lut = Find<CalculateBayerColorLUTFunction>("Gen_CalculateBayerColorLUT");
    auto* plot = Find<PlotImageFunction>("Gen_PlotImage");
    auto* plotToDC = Find<PlotImageFunction>("Gen_PlotImageToDC");
    ASSERT_TRUE(decode && lut && plot && plotToDC);
    EXPECT_EQ(decode(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), kErrNotSupported);
    EXPECT_EQ(lut(0, 0, 0, 0, 1.0, 1.0, 1.0), kErrNotSupported);
    EXPECT_EQ(plot(0, 0, 0, 0, 0, 0, 0, 0, 0), kErrNotSupported);
    EXPECT_EQ(plotToDC(0, 0, 0, 0, 0, 0, 0, 0, 0), kErrNotSupported);
}
