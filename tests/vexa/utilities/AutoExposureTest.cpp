// The brightness histogram and its 1 % and 99 % points, and the auto-exposure and lighting-limit exports on a test
// unit that has the reference levels, with a snap that fails or one that the model board fills.
#include "tests/vexa/api/ExportFixture.h"

#include "vexa/shared/LightingFile.h"
#include "vexa/source/User/Attributes/DefaultAcqUnitAttributeTable.h"
#include "vexa/source/User/Attributes/Policies/ZavennaAttributeOwner.h"
#include "vexa/source/User/Attributes/Policies/ZavennaLightingLimits.h"
#include "vexa/source/User/Interface/Histogram.h"

#include "vexa/vexa.h"

#include "platform/board/Boards.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(Histogram, ColourPixelsCountTheirLuminanceWithBlueFirst)
{
    std::vector<uint32_t> histogram(256);
    // Bytes b0, b1, b2, padding: white, black, and red alone (byte 2).
    const uint8_t pixels[] = {255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 255, 0};
    HistogramAddColor32(pixels, 3, 4, histogram.data());
    EXPECT_EQ(histogram[255], 1u);
    EXPECT_EQ(histogram[0], 1u);
    EXPECT_EQ(histogram[76], 1u);

    // A count of 0 adds nothing; a step of 0 counts one pixel again and again.
    HistogramAdd8Bit(pixels, 0, 1, histogram.data());
    HistogramAdd8Bit(pixels + 3, 5, 0, histogram.data());
    EXPECT_EQ(histogram[0], 6u);

    std::vector<uint32_t> wide(65536);
    const uint16_t deep[] = {0, 0, 65535, 7};
    HistogramAddColor64(deep, 1, 4, wide.data());
    EXPECT_EQ(wide[19595], 1u) << "0.299 x 65535 + 0.5 of the third 16-bit component";
    HistogramAdd16Bit(deep + 2, 2, 1, wide.data());
    EXPECT_EQ(wide[65535], 1u);
    EXPECT_EQ(wide[7], 1u);
}

TEST(Histogram, AnImageIsCountedPixelByPixelInItsLayout)
{
    // Three components and one padding component per pixel: white, black, and red alone.
    const uint8_t pixels[] = {255, 255, 255, 9, 0, 0, 0, 9, 0, 0, 255, 9};
    uint32_t counted = 0;
    std::vector<uint32_t> colour(ExposureCounters(8));
    ASSERT_EQ(CountExposureSamples(pixels, sizeof pixels, 3, 1, 8, ExposureLayout::Colour, colour.data(), counted), 0);
    EXPECT_EQ(counted, 3u);
    EXPECT_EQ(colour[255], 1u);
    EXPECT_EQ(colour[0], 1u);
    EXPECT_EQ(colour[76], 1u);
    EXPECT_EQ(colour[9], 0u) << "padding is not counted";

    std::vector<uint32_t> first(ExposureCounters(8));
    ASSERT_EQ(
        CountExposureSamples(pixels, sizeof pixels, 3, 1, 8, ExposureLayout::FirstComponent, first.data(), counted), 0);
    EXPECT_EQ(counted, 3u);
    EXPECT_EQ(first[255], 1u);
    EXPECT_EQ(first[0], 2u);

    // 16-bit components: the luminance of the first three, the step counted in samples.
    const uint16_t deep[] = {0, 0, 65535, 1, 1000, 1000, 1000, 1};
    std::vector<uint32_t> wide(ExposureCounters(16));
    ASSERT_EQ(CountExposureSamples(deep, sizeof deep, 3, 1, 16, ExposureLayout::Colour, wide.data(), counted), 0);
    EXPECT_EQ(counted, 2u);
    EXPECT_EQ(wide[19595], 1u);
    EXPECT_EQ(wide[1000], 1u);
}

TEST(Histogram, AnEvenImageHasItsPointsJustBelowItsValue)
{
    std::vector<uint8_t> image(100, 100);
    std::vector<uint32_t> histogram(256);
    uint32_t counted = 0;
    ASSERT_EQ(CountExposureSamples(image.data(), 100, 1, 0, 8, ExposureLayout::Monochrome, histogram.data(), counted),
              0);
    EXPECT_EQ(counted, 100u);
    double black = 0, white = 0;
    ExposurePositions(histogram.data(), 256, counted, black, white);
    EXPECT_DOUBLE_EQ(black, 99.01);
    EXPECT_DOUBLE_EQ(white, 99.99);

    // Fewer than 100 samples: the 1 % threshold is 0 and the black level exactly 0.
    std::vector<uint32_t> small(256);
    ASSERT_EQ(CountExposureSamples(image.data(), 50, 1, 0, 8, ExposureLayout::Monochrome, small.data(), counted), 0);
    ExposurePositions(small.data(), 256, counted, black, white);
    EXPECT_EQ(black, 0.0);
}

TEST(Histogram, LayoutsAndSampleSizesItCannotCountAreRefused)
{
    std::vector<uint8_t> image(64);
    std::vector<uint32_t> histogram(65536);
    uint32_t counted = 0;
    struct Case
    {
        uint32_t components, padding, bits;
        ExposureLayout layout;
    };
    const Case refused[] = {{3, 0, 8, ExposureLayout::Monochrome},
                            {0, 0, 8, ExposureLayout::FirstComponent},
                            {1, 0, 8, ExposureLayout::Colour},
                            {1, 0, 24, ExposureLayout::Monochrome}};
    for (const Case& c : refused)
        EXPECT_EQ(CountExposureSamples(image.data(), 64, c.components, c.padding, c.bits, c.layout, histogram.data(),
                                       counted),
                  kErrNotSupported)
            << c.components << " components, " << c.bits << " bits";
    // 16-bit samples holding more bits than the unit says stay out of the 1024 levels of 10 bits.
    const uint16_t samples[] = {1023, 1024, 65535, 5};
    std::vector<uint32_t> tenBits(ExposureCounters(10));
    ASSERT_EQ(tenBits.size(), 65536u);
    ASSERT_EQ(
        CountExposureSamples(samples, sizeof samples, 1, 0, 10, ExposureLayout::Monochrome, tenBits.data(), counted),
        0);
    EXPECT_EQ(counted, 4u);
    EXPECT_EQ(tenBits[1023], 1u);
    EXPECT_EQ(tenBits[5], 1u);
    double black = 0, white = 0;
    ExposurePositions(tenBits.data(), 1024, counted, black, white);
    EXPECT_EQ(tenBits[1023], 2u) << "the cumulative count of the levels holds the two samples within them";
}

class AutoExposure : public apitest::ExportTest
{
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        base = boardParts.defaultAcqUnitTable;
        boardParts.defaultAcqUnitTable = &Table;
    }

    static DefaultAttributeTable Table()
    {
        static const std::vector<DefaultAttributeEntry> rows = [] {
            const DefaultAttributeTable theirs = base();
            std::vector<DefaultAttributeEntry> all(theirs.begin(), theirs.end());
            all.push_back({kAttrBlackLevel, apitest::Stored(0.25)});
            all.push_back({kAttrWhiteLevel, apitest::Stored(0.75)});
            all.push_back({kAttrFullReferenceRange, apitest::Stored(2.0)});
            return boardtest::Overlay(all, ModuleRows());
        }();
        return rows;
    }

    static inline DefaultAttributeTable (*base)() = nullptr;

    /// The levels of the table and the row pixels read before the measurement are the unit's again.
    void ExpectSettingsAsBefore(uint32_t rowPixels)
    {
        double now = 0;
        EXPECT_EQ(imgGetAttribute(sessionId, kAttrBlackLevel, &now), 0);
        EXPECT_EQ(now, 0.25);
        EXPECT_EQ(imgGetAttribute(sessionId, kAttrWhiteLevel, &now), 0);
        EXPECT_EQ(now, 0.75);
        uint32_t after = 0;
        EXPECT_EQ(imgGetAttribute(sessionId, kAttrRowPixels, &after), 0);
        EXPECT_EQ(after, rowPixels);
    }

    /// The module's own row pixels, which read 0xFFFFFFFF as the image's width, without an override.
    static std::vector<DefaultAttributeEntry> ModuleRows()
    {
        std::vector<DefaultAttributeEntry> rows = {{kAttrRowPixelsOverride, apitest::Stored(uint32_t{0xFFFFFFFF})}};
        for (const DefaultAttributeEntry& row : DefaultAcqUnitAttributeTable())
            if (row.id == kAttrRowPixels)
                rows.push_back(row);
        return rows;
    }
};

TEST_F(AutoExposure, AFailedSnapPutsTheLevelsBackAndGivesItsError)
{
    OpenSession();
    uint32_t rowPixels = 0;
    ASSERT_EQ(imgGetAttribute(sessionId, kAttrRowPixels, &rowPixels), 0);
    double black = -1, white = -1;
    EXPECT_EQ(qvvexauAutoExposureNonSamsung(sessionId, nullptr, &white), kErrInvalidArgument);
    const int32_t status = qvvexauAutoExposureNonSamsung(sessionId, &black, &white);
    EXPECT_LT(status, 0) << "the snap fails on this board's stand-ins";
    EXPECT_EQ(black, -1.0) << "no result on failure";
    ExpectSettingsAsBefore(rowPixels);
}

TEST_F(AutoExposure, TheLevelsComeFromTheOnePercentAndNinetyNinePercentPointsOfTheFrame)
{
    OpenSession();
    // The acquisition's wait lets the model deliver one frame.
    boardtest::LastHandler()->onStateWait = [this] { ASSERT_TRUE(RunUntilTransfers(TransfersDone() + 1)); };
    uint32_t rowPixels = 0;
    ASSERT_EQ(imgGetAttribute(sessionId, kAttrRowPixels, &rowPixels), 0);
    double black = -1, white = -1;
    ASSERT_EQ(qvvexauAutoExposureNonSamsung(sessionId, &black, &white), 0);
    // The frame holds x + 3 (y + 14) at column x, line y from the sensor's line 14 on, and its last 14 lines stay 0:
    // 10115 of its 307200 samples are 0, more than 1 %, and the 99 % point is at 252.34 of 256 (full range 2).
    EXPECT_EQ(black, 0.0);
    EXPECT_DOUBLE_EQ(white, 1.9714262543252594);

    ExpectSettingsAsBefore(rowPixels);
}

using Lighting = apitest::ExportTest;

TEST_F(Lighting, AUnitWithoutReferenceLevelsIsOnlyInitialized)
{
    OpenSession();
    double black = -1, white = -1;
    EXPECT_EQ(qvvexauAutoExposureNonSamsung(sessionId, &black, &white), kErrNotSupported);
    uint32_t state = 0;
    EXPECT_EQ(qvvexauGetExecutionState(sessionId, &state), 0);
    EXPECT_EQ(state, uint32_t{kImgStateInitialized});
    EXPECT_EQ(black, -1.0);
}

TEST_F(Lighting, LimitsNeedARecordAKnownIdAndARecordThatChecks)
{
    const QVVEXAShared::LightFileData limits{};
    const VexaLightingRecord* record = &limits;
    EXPECT_EQ(qvvexauLoadLightingLimits(0x7FFF0001, nullptr), kErrInvalidArgument);
    EXPECT_EQ(qvvexauLoadLightingLimits(0x7FFF0001, record), kErrNotSupported);
    OpenSession();
    // The test board has lighting hardware; an empty record does not pass its check.
    EXPECT_EQ(qvvexauLoadLightingLimits(sessionId, record), kErrLightingFileInvalid);

    QVVEXAShared::LightingData data{};
    data.maxCurrentContinuous = 1.5;
    data.maxDutyCycleStrobed = 50.0;
    data.curve[data.curveCount++] = {0.5, 3.0};
    data.curve[data.curveCount++] = {2.0, 1.0};
    QVVEXAShared::LightFileData checked;
    std::strcpy(checked.IdField1, "Ring");
    checked.SetLightingData(data);
    int32_t status = 0;
    checked.EncodeBinaryBlob(status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(qvvexauLoadLightingLimits(interfaceId, &checked), 0);
    const ScopedBoardReference board = VEXABoard::FindByPublicId(sessionId);
    auto* lighting = dynamic_cast<ZavennaAttributeOwner*>(board.GetAcqUnit());
    ASSERT_NE(lighting, nullptr);
    EXPECT_EQ(lighting->GetLightingLimits().Current().PointCount, 2u);

    // While the unit acquires, another record is refused and the loaded one stays.
    data.curve[data.curveCount++] = {3.0, 0.5};
    QVVEXAShared::LightFileData longer = checked;
    longer.SetLightingData(data);
    longer.EncodeBinaryBlob(status);
    ASSERT_EQ(status, 0);
    void* ring[2] = {};
    ASSERT_EQ(imgRingSetup(sessionId, 2, ring, 0, 1), 0);
    EXPECT_EQ(qvvexauLoadLightingLimits(sessionId, &longer), kErrAcquisitionInProgress);
    EXPECT_EQ(lighting->GetLightingLimits().Current().PointCount, 2u);
    ASSERT_EQ(imgSessionStopAcquisition(sessionId), 0);
    EXPECT_EQ(qvvexauLoadLightingLimits(sessionId, &longer), 0);
    EXPECT_EQ(lighting->GetLightingLimits().Current().PointCount, 3u);
}

} // namespace
