#include "GeometryUnit.h"

namespace taptest {
namespace {

Rect Region(int32_t left, int32_t top, int32_t width, int32_t height)
{
    return Rect(left, top, width, height);
}

TEST(TapRectangles, RectanglesThatOnlyTouchShareNothing)
{
    const Rect zero;
    EXPECT_EQ(TapDemystify::Intersect(Region(0, 0, 10, 10), Region(10, 0, 10, 10)), zero);
    EXPECT_EQ(TapDemystify::Intersect(Region(0, 0, 10, 10), Region(0, 10, 10, 10)), zero);
    EXPECT_EQ(TapDemystify::Intersect(Region(0, 0, 10, 10), Region(5, 3, 10, 10)), Region(5, 3, 5, 7));
    EXPECT_EQ(TapDemystify::Intersect(Region(2, 2, 4, 4), Region(0, 0, 10, 10)), Region(2, 2, 4, 4));
    EXPECT_TRUE(TapDemystify::Within(Region(2, 2, 4, 4), Region(0, 0, 10, 10)));
    EXPECT_FALSE(TapDemystify::Within(Region(8, 2, 4, 4), Region(0, 0, 10, 10)));
    EXPECT_TRUE(TapDemystify::Within(zero, Region(5, 5, 10, 10))) << "an all-zero rectangle lies within any";
}

TEST(TapDescriptions, ResetRefusesACameraDescriptionThatCannotBe)
{
    const Rect full(0, 0, 640, 480);
    struct Case
    {
        const char* what;
        Camera camera;
        int32_t expected;
    };
    const Case cases[] = {
        {"three taps", {.taps = {{full}, {full}, {full}}}, kErrBadNumTaps},
        {"five taps", {.taps = {{full}, {full}, {full}, {full}, {full}}}, kErrBadNumTaps},
        {"six taps", {.taps = std::vector<TapSpec>(6, {full})}, kErrBadNumTaps},
        {"seven taps", {.taps = std::vector<TapSpec>(7, {full})}, kErrBadNumTaps},
        {"tap 5 one pixel past the image",
         {.taps = {{full}, {full}, {full}, {full}, {full}, {Rect(0, 0, 641, 480)}, {full}, {full}}},
         kErrBadTapValidRect5},
        {"a direction above 3 on an empty tap", {.taps = {{full}, {Rect(), 4}}}, kErrBadTapDirection},
        {"no bytes per pixel", {.bytesPerPixel = 0}, kErrBadPixelDepth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GeometryUnit unit(c.camera);
        auto layout = Layout(unit, TapDemystifyKind::Normal);
        int32_t status = 0;
        EXPECT_EQ(layout->Reset(false, full, full, 1, 1, status), Rect());
        EXPECT_EQ(status, c.expected);
    }
}

TEST(TapDescriptions, AZeroScaleIsRefusedBeforeItDividesAnything)
{
    GeometryUnit unit({});
    const Rect full(0, 0, 640, 480);
    for (uint32_t kind = 0; kind <= TapDemystifyKind::FourQuadrant; ++kind) {
        auto layout = Layout(unit, kind);
        for (auto [h, v] : {std::pair{0u, 1u}, std::pair{1u, 0u}}) {
            int32_t status = 0;
            EXPECT_EQ(layout->TryFit(full, full, h, v, status), Rect());
            EXPECT_EQ(status, kErrRegionOutOfRange) << kind;
            status = 0;
            EXPECT_EQ(layout->SearchFit(full, full, h, v, 1, 0, status), Rect());
            EXPECT_EQ(status, kErrRegionOutOfRange) << kind;
        }
    }
}

TEST(TapDescriptions, TheWindowMustLieWithinTheImage)
{
    GeometryUnit unit({});
    auto layout = Layout(unit, TapDemystifyKind::Normal);
    int32_t status = 0;
    layout->Reset(false, Region(0, 0, 10, 10), Region(8, 0, 640, 480), 1, 1, status);
    EXPECT_EQ(status, kErrWindowOutsideMaxImage);
}

TEST(TapRegions, ClippingKeepsWholeScaleSteps)
{
    GeometryUnit unit({});
    auto layout = Layout(unit, TapDemystifyKind::Normal);
    const Rect window(0, 0, 15, 480);
    int32_t status = 0;
    const Rect result = layout->Reset(true, Region(0, 0, 10, 10), window, 2, 1, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(result, Region(0, 0, 7, 10));
    EXPECT_EQ(layout->WorkingTapData().regionRect, Region(0, 0, 14, 10));

    layout->Reset(false, Region(0, 0, 10, 10), window, 2, 1, status);
    EXPECT_EQ(status, kErrRegionOutOfRange);
}

TEST(TapRegions, ARegionWhoseScaledStartIsNegativeStartsAtColumnZero)
{
    GeometryUnit unit({});
    auto layout = Layout(unit, TapDemystifyKind::Normal);
    int32_t status = 0;
    const Rect result = layout->Reset(false, Region(0x40000000, 0, 8, 10), Region(0, 0, 640, 480), 2, 1, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(result.left, 0x40000000) << "the region as it came";
    EXPECT_EQ(layout->WorkingTapData().regionRect, Region(0, 0, 16, 10));
}

TEST(TapRegions, ATapReadingFromTheRightBottomCountsFromThere)
{
    const Rect sensor(0, 0, 648, 494);
    GeometryUnit unit({.max = sensor, .sync = sensor, .taps = {{sensor, TapDirection::RightBottom}}});
    auto layout = Layout(unit, TapDemystifyKind::Normal);
    int32_t status = 0;
    layout->Reset(false, Region(10, 20, 100, 50), sensor, 1, 1, status);
    layout->CalcTapRects(status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(layout->WorkingTapData().taps[0].rect, Region(538, 424, 100, 50));
    // The first quadrant has to start at the left.
    layout->CalcQuadRects(status);
    EXPECT_EQ(status, kErrBadTapDirection);
}

TEST(TapCounts, EveryDescribedTapCounts)
{
    GeometryUnit unit({.taps = {{Rect(0, 0, 10, 10)}, {Rect(10, 0, 10, 10)}, {}, {}, {}, {}, {Rect(0, 0, 5, 5)}}});
    EXPECT_EQ(TapDemystify::CountTapValidRects(&unit), 3u);
}

TEST(TapCounts, LinesOfTap)
{
    EXPECT_EQ(TapDemystify::LinesOfTap(4, 0, 10, 1), 3u) << "lines 1, 5 and 9";
    EXPECT_EQ(TapDemystify::LinesOfTap(4, 2, 5, 1), 1u) << "of lines 2 to 6 only line 5";
    EXPECT_EQ(TapDemystify::LinesOfTap(4, 0, 0, 0), 0u);
    EXPECT_EQ(TapDemystify::LinesOfTap(4, 0, 1, 0), 1u);
    EXPECT_EQ(TapDemystify::LinesOfTap(4, 0, 1, 1), 0u);
}

TEST(TapFactory, OneLayoutPerKind)
{
    GeometryUnit unit({});
    int32_t status = 0;
    EXPECT_EQ(TapDemystifyFactory::Create(&unit, 7, status), nullptr);
    EXPECT_EQ(status, kErrBadTapDemystifyType);

    status = 0;
    std::unique_ptr<TapDemystify> layout(TapDemystifyFactory::Create(&unit, TapDemystifyKind::FourQuadrant, status));
    EXPECT_NE(dynamic_cast<TapDemystifyFourQuadrant*>(layout.get()), nullptr);
    EXPECT_FALSE(layout->IsComputed());

    status = kErrTimeout;
    EXPECT_EQ(TapDemystifyFactory::Create(&unit, 0, status), nullptr);
    EXPECT_EQ(status, kErrTimeout);
}

} // namespace
} // namespace taptest
