// The image utilities: the quantizer's palette and indexes, and the calls that go on to the image-services module,
// here a recording module under the real one's name.
#include "tests/vexa/api/ExportFixture.h"
#include "tests/vexa/utilities/RecordingServices.h"

#include "tests/support/Environment.h"
#include "tests/support/OwnProcess.h"
#include "vexa/source/User/Buffer/WirebenchHelper.h"
#include "vexa/source/User/Interface/ImageServices.h"

#include "vexa/vexa.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

/// Runs `quantize` over an image of `pixels` in one row and gives the palette and the indexes.
struct Quantized
{
    std::vector<uint32_t> palette = std::vector<uint32_t>(256, 0xDEADBEEF);
    std::vector<uint8_t> indices;
};

Quantized Quantize(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height, uint32_t rowPixels)
{
    Quantized out;
    out.indices.assign(size_t{width} * height + 1, 0xEE);
    EXPECT_EQ(imgQuantize_WB(pixels.data(), width, height, rowPixels, out.palette.data(), out.indices.data()), 0);
    EXPECT_EQ(out.indices.back(), 0xEE) << "wrote past width x height";
    out.indices.pop_back();
    return out;
}

TEST(Quantize, OneColourIsPaletteEntryZeroWidened)
{
    // Two rows of three, rows four pixels apart; the padding pixel is another colour and must not count.
    const std::vector<uint32_t> image = {0x00FF8040, 0xFFFF8047, 0x00FF8040, 0x00000000,
                                         0x00FF8040, 0x00FF8040, 0x00FF8040, 0x00000000};
    const Quantized q = Quantize(image, 3, 2, 4);
    EXPECT_EQ(q.palette[0], 0x00F88040u);
    EXPECT_EQ(q.indices, std::vector<uint8_t>(6, 0));
}

TEST(Quantize, AColourBeyondTheTopTwoHundredFiftySixTakesTheNearestEntry)
{
    // 256 colours twice each, on a grid of 5-bit channels (red r, green g, blue 0), and one colour once.
    std::vector<uint32_t> image;
    for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t red = (i / 16) * 2;
        const uint32_t green = (i % 16) * 2;
        const uint32_t pixel = (red << 19) | (green << 11);
        image.push_back(pixel);
        image.push_back(pixel);
    }
    // Red 3 lies between red 2 and 4 at equal distance; green 6 matches, blue 1 adds to both.
    const uint32_t odd = (3u << 19) | (6u << 11) | (1u << 3);
    image.push_back(odd);
    const Quantized q = Quantize(image, static_cast<uint32_t>(image.size()), 1, static_cast<uint32_t>(image.size()));

    const auto indexOf = [&](uint32_t pixel) {
        for (uint32_t k = 0; k < 256; ++k)
            if (q.palette[k] == (pixel & 0x00F8F8F8))
                return k;
        return 256u;
    };
    const uint32_t low = indexOf((2u << 19) | (6u << 11));
    const uint32_t high = indexOf((4u << 19) | (6u << 11));
    ASSERT_LT(low, 256u);
    ASSERT_LT(high, 256u);
    EXPECT_EQ(q.indices.back(), std::min(low, high));
    for (size_t i = 0; i + 1 < q.indices.size(); ++i)
        ASSERT_EQ(q.palette[q.indices[i]], image[i] & 0x00F8F8F8) << i;
}

TEST(Quantize, AnEmptyImageStillFillsThePalette)
{
    const Quantized q = Quantize({}, 0, 5, 0);
    EXPECT_TRUE(q.indices.empty());
    for (uint32_t entry : q.palette)
        EXPECT_EQ(entry & ~0x00F8F8F8u, 0u);
}

/// The recording module's record and answer, found like the services functions.
pixtest::RecordedCall& Record()
{
    auto* record = reinterpret_cast<RecordedCallFunction*>(GetImageServicesFunction("TestServices_Record"));
    EXPECT_NE(record, nullptr);
    return *record();
}

void Answer(int32_t answer)
{
    auto* set = reinterpret_cast<SetAnswerFunction*>(GetImageServicesFunction("TestServices_SetAnswer"));
    ASSERT_NE(set, nullptr);
    set(answer);
}

// The services module is loaded on first use and stays until the driver is unloaded, which for these tests is when
// the process ends: each test that chooses the module runs in a process of its own.
class Forwarding : public ::testing::Test
{
protected:
    void SetUp() override { setenv("QV_MODULES", test::BuildPath("recording-services").c_str(), 1); }
    void TearDown() override
    {
        KillServicesDLL();
        unsetenv("QV_MODULES");
    }
};

TEST_F(Forwarding, TheWordsGoOnUnchanged)
{
    if (test::HandedToAProcessOfItsOwn())
        return;
    Answer(0x1234);
    const uintptr_t address = reinterpret_cast<uintptr_t>(&address);
    EXPECT_EQ(imgBayerColorDecode(address, 2, 3, 4, 5, 6, 7, 8, 9, 0xAB, 11, 12), 0x1234);
    EXPECT_EQ(Record().function, "Gen_BayerColorDecode");
    EXPECT_EQ(Record().words[0], address);
    EXPECT_EQ(Record().words[8], 9u);
    EXPECT_EQ(Record().byte, 0xAB);
    EXPECT_EQ(Record().words[11], 12u);

    EXPECT_EQ(imgCalculateBayerColorLUT(1, 2, 3, address, 0.5, 1.5, -2.0), 0x1234);
    EXPECT_EQ(Record().function, "Gen_CalculateBayerColorLUT");
    EXPECT_EQ(Record().words[3], address);
    EXPECT_EQ(Record().doubles[0], 0.5);
    EXPECT_EQ(Record().doubles[2], -2.0);

    EXPECT_EQ(imgPlot(1, 2, 3, 4, 5, 6, 7, address), 0x1234);
    EXPECT_EQ(Record().function, "Gen_PlotImage");
    EXPECT_EQ(Record().wordCount, 9u);
    EXPECT_EQ(Record().words[7], address);
    EXPECT_EQ(Record().words[8], 0u);
    EXPECT_EQ(imgPlotDC2(1, 2, 3, 4, 5, 6, 7, 8, address), 0x1234);
    EXPECT_EQ(Record().function, "Gen_PlotImageToDC");
    EXPECT_EQ(Record().words[8], address);
}

TEST_F(Forwarding, PlotsNameTwoFailuresInTheirOwnCodes)
{
    if (test::HandedToAProcessOfItsOwn())
        return;
    struct Case
    {
        int32_t answer;
        int32_t expected;
    };
    const Case cases[] = {{kErrLegacyFunctionMissing, kErrImageServicesFunction},
                          {kErrLegacyInvalidArgument, kErrImageServicesArgument},
                          {kErrNotSupported, kErrNotSupported},
                          {0, 0}};
    for (const Case& c : cases) {
        Answer(c.answer);
        EXPECT_EQ(imgPlot2(1, 2, 3, 4, 5, 6, 7, 8, 9), c.expected) << c.answer;
        EXPECT_EQ(imgPlotDC(1, 2, 3, 4, 5, 6, 7, 8), c.expected) << c.answer;
        // The other forwarding calls answer as the module does.
        EXPECT_EQ(imgBayerColorDecode(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12), c.answer);
    }
}

TEST(ForwardingWithoutModule, EveryCallFailsWithoutCallingAnything)
{
    if (test::HandedToAProcessOfItsOwn())
        return;
    const std::string empty = test::RootPath("no-modules");
    std::filesystem::create_directories(empty);
    setenv("QV_MODULES", empty.c_str(), 1);
    EXPECT_EQ(imgBayerColorDecode(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12), kErrRegistry);
    EXPECT_EQ(imgCalculateBayerColorLUT(1, 2, 3, 4, 0.0, 0.0, 0.0), kErrRegistry);
    EXPECT_EQ(imgPlot(1, 2, 3, 4, 5, 6, 7, 8), kErrRegistry);
    EXPECT_EQ(imgPlotDC(1, 2, 3, 4, 5, 6, 7, 8), kErrRegistry);
    EXPECT_EQ(imgPlot2(1, 2, 3, 4, 5, 6, 7, 8, 9), kErrRegistry);
    EXPECT_EQ(imgPlotDC2(1, 2, 3, 4, 5, 6, 7, 8, 9), kErrRegistry);
    unsetenv("QV_MODULES");
    KillServicesDLL();
}

// Saving a buffer reads the session's output function, row pixels and height.
uint32_t imageType = 0;
DefaultAttributeTable (*exportTable)() = nullptr;

DefaultAttributeTable WithImageType()
{
    static const std::vector<DefaultAttributeEntry> rows = [] {
        const DefaultAttributeTable theirs = exportTable();
        return boardtest::Overlay(theirs, {{kAttrStcOutputFunction, apitest::Stored(imageType)},
                                           // The pixel type a host image is reshaped to.
                                           {kAttrImageType, apitest::Stored(uint32_t{0})}});
    }();
    return rows;
}

class SaveBuffer : public apitest::ExportTest
{
protected:
    void Open(uint32_t type)
    {
        imageType = type;
        exportTable = boardParts.defaultAcqUnitTable;
        boardParts.defaultAcqUnitTable = &WithImageType;
        setenv("QV_MODULES", test::BuildPath("recording-services").c_str(), 1);
        OpenSession();
    }
    void TearDown() override
    {
        KillServicesDLL();
        unsetenv("QV_MODULES");
        ExportTest::TearDown();
    }
};

TEST_F(SaveBuffer, AnEightBitTypeIsSavedAsGreyWithTheSessionsGeometry)
{
    if (test::HandedToAProcessOfItsOwn())
        return;
    Open(3);
    Answer(0);
    const std::vector<uint8_t> buffer(apitest::kImage, 0x40);
    EXPECT_EQ(imgSessionSaveBufferEx(sessionId, buffer.data(), "/c/frame.png"), 0);
    const pixtest::RecordedCall& call = Record();
    EXPECT_EQ(call.function, "Gen_SaveBuffer");
    EXPECT_EQ(call.fileName, "/c/frame.png");
    EXPECT_EQ(call.words[0], reinterpret_cast<uintptr_t>(buffer.data()));
    EXPECT_EQ(call.words[1], 8u);
    EXPECT_EQ(call.words[2], 17u);
    EXPECT_EQ(call.words[3], apitest::kWidth);
    EXPECT_EQ(call.words[4], apitest::kHeight);
}

TEST_F(SaveBuffer, EachOutputFunctionHasItsDepthAndFormat)
{
    if (test::HandedToAProcessOfItsOwn())
        return;
    Open(0);
    Answer(0);
    struct Case
    {
        uint32_t function, bitDepth, formatCode;
    };
    const Case cases[] = {{0, 32, 0},  {1, 8, 17},   {7, 8, 17},  {8, 16, 17}, {11, 16, 17}, {12, 0, 12},
                          {13, 0, 13}, {14, 16, 17}, {15, 32, 0}, {16, 32, 0}, {18, 10, 17}, {19, 0, 19}};
    const std::vector<uint8_t> buffer(apitest::kImage);
    for (const Case& c : cases) {
        ASSERT_EQ(imgSetAttribute(sessionId, kAttrStcOutputFunction, c.function), 0);
        EXPECT_EQ(imgSessionSaveBufferEx(sessionId, buffer.data(), "/c/frame.png"), 0);
        const pixtest::RecordedCall& call = Record();
        EXPECT_EQ(call.words[1], c.bitDepth) << "function " << c.function;
        EXPECT_EQ(call.words[2], c.formatCode) << "function " << c.function;
    }
}

TEST_F(SaveBuffer, AFailedReadEndsTheSaveBeforeTheModule)
{
    if (test::HandedToAProcessOfItsOwn())
        return;
    Open(3);
    const int callsBefore = Record().calls;
    EXPECT_EQ(imgSessionSaveBufferEx(0x7FFF0001, nullptr, "/c/frame.png"), kErrInvalidInterfaceOrSession);
    EXPECT_EQ(Record().calls, callsBefore);
}

TEST_F(SaveBuffer, WithoutItsOwnReshapeTheModuleReshapesThroughTheHostFunctions)
{
    if (test::HandedToAProcessOfItsOwn())
        return;
    Open(0);
    uint32_t toSystemMemory = 0;
    ASSERT_EQ(imgGetAttribute(sessionId, kAttrAcquireToSystemMemory, &toSystemMemory), 0);
    ASSERT_NE(toSystemMemory, 0u);
    uint8_t header[96] = {};
    WB_GRImage host{nullptr, header};
    Record().sequence.clear();
    Answer(0);
    // Reshaped and measured; the element then has no tracked list to join.
    EXPECT_EQ(imgConfigureBuffer_WB(sessionId, 0, &host, 0xFFFFFFFF, 0), kErrBufferListNotFound);
    EXPECT_EQ(Record().sequence, "WB_GetImagePixelPtr WB_ReconstructImage WB_GetImagePixelPtr WB_DisposeString ");
    EXPECT_EQ(Record().words[1], apitest::kWidth);
    EXPECT_EQ(Record().words[2], apitest::kHeight);
    EXPECT_EQ(Record().words[3], 3u) << "the border the host reported";
    uint32_t rowPixels = 0;
    EXPECT_EQ(imgGetAttribute(sessionId, kAttrRowPixels, &rowPixels), 0);
    EXPECT_EQ(rowPixels, 648u);

    // The first failing step ends the reshape with its code; the source string is still given back.
    Record().sequence.clear();
    Answer(kErrRegionOutOfRange);
    EXPECT_EQ(imgConfigureBuffer_WB(sessionId, 0, &host, 0xFFFFFFFF, 0), kErrRegionOutOfRange);
    EXPECT_EQ(Record().sequence, "WB_GetImagePixelPtr WB_DisposeString ");
}

// The driver's records of host images: what a record asks of the module when it is made, when making it fails and
// when its last reference goes.
TEST_F(Forwarding, OnlyAHostImageRecordThatWasMadeIsUnmarked)
{
    if (test::HandedToAProcessOfItsOwn())
        return;
    constexpr uintptr_t kMarkedElsewhere = 1;
    struct Case
    {
        int32_t answer;
        uintptr_t externalState;
        int32_t status;
        const char* made;     // the calls while the record is made
        const char* released; // and when its last reference goes
    };
    // The module's answer is that of the pixel lookup and of the marking alike. A failed record asked for no mark,
    // or its mark failed: it is not unmarked, which would end another owner's mark.
    const Case cases[] = {
        {0, 0, 0, "GIP Gen_MarkExternalBuffer 1 ", "IsImage Gen_MarkExternalBuffer 0 "},
        {0, kMarkedElsewhere, 0, "GIP ", "IsImage Gen_MarkExternalBuffer 0 "},
        {-1, 0, kErrRegistry, "GIP ", nullptr},
        {-1, kMarkedElsewhere, kErrRegistry, "GIP ", nullptr},
        {-7, 0, -7, "GIP ", nullptr},
    };
    uint8_t hostImage[WirebenchHelper::Image::kHeaderBytes] = {};
    WB_GRImage reference{nullptr, hostImage};
    for (const Case& c : cases) {
        SCOPED_TRACE("answer " + std::to_string(c.answer) + ", external state " + std::to_string(c.externalState));
        Answer(c.answer);
        Record().sequence.clear();
        int32_t status = 0;
        WirebenchHelper::Image* image = WirebenchHelper::Image::Create(&reference, c.externalState, status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(Record().sequence, c.made);
        EXPECT_EQ(image != nullptr, c.released != nullptr);
        if (image == nullptr)
            continue;
        Answer(0);
        Record().sequence.clear();
        image->Release();
        EXPECT_EQ(Record().sequence, c.released);
    }
}

} // namespace
