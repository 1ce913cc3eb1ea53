/*
 * Checks what each tap layout makes of a camera: which arrangements Reset refuses, which part of
 * the region each tap reads, and where each quadrant starts in the destination. Bands, Shared and
 * Split build cameras whose tap rectangles, image and sync rectangle agree, and a test then spoils
 * one detail to get one particular error. Compute runs the steps before the fitting, in the order
 * they depend on each other. The working data is held by reference in several tests and shows the
 * result of the latest Compute.
 */
#include "GeometryUnit.h"

namespace taptest {
namespace {

using Kind = TapDemystifyKind::Enum;

/// Reset, CalcTapRects and CalcQuadRects over the whole image at the scales given; the status of the first failure.
int32_t Compute(TapDemystify& layout, const Camera& camera, const Rect& region, uint32_t h = 1, uint32_t v = 1)
{
    int32_t status = 0;
    layout.Reset(false, region, camera.max, h, v, status);
    layout.CalcTapRects(status);
    layout.CalcQuadRects(status);
    return status;
}

// Taps next to each other, or one below the other when across is false. Width and height are those
// of one band: Bands(2, 320, 480, true) is a 640 by 480 image with a sync rectangle of 320 by 480.
Camera Bands(uint32_t count, uint32_t width, uint32_t height, bool across)
{
    Camera camera;
    camera.taps.clear();
    for (uint32_t i = 0; i < count; ++i)
        camera.taps.push_back({across ? Rect(int32_t(i * width), 0, int32_t(width), int32_t(height))
                                      : Rect(0, int32_t(i * height), int32_t(width), int32_t(height))});
    camera.max = Rect(0, 0, int32_t(across ? width * count : width), int32_t(across ? height : height * count));
    camera.sync = Rect(0, 0, int32_t(width), int32_t(height));
    return camera;
}

// Taps that all cover the whole image and take turns by pixel or by line. Width and height are
// those of the image, and the sync rectangle has one tap's share: 160 columns for four taps on
// 640.
Camera Shared(uint32_t count, uint32_t width, uint32_t height, bool pixels)
{
    Camera camera;
    camera.taps.assign(count, {Rect(0, 0, int32_t(width), int32_t(height))});
    camera.max = Rect(0, 0, int32_t(width), int32_t(height));
    camera.sync = pixels ? Rect(0, 0, int32_t(width / count), int32_t(height))
                         : Rect(0, 0, int32_t(width), int32_t(height / count));
    return camera;
}

// Two halves side by side, each shared by half of the taps. The width is that of one half, so
// Split(4, 320, 480) is 640 columns wide and each tap sends 640 / 4 = 160.
Camera Split(uint32_t count, uint32_t width, uint32_t height)
{
    Camera camera;
    camera.taps.clear();
    const uint32_t half = count / 2;
    for (uint32_t i = 0; i < count; ++i)
        camera.taps.push_back({Rect(i < half ? 0 : int32_t(width), 0, int32_t(width), int32_t(height))});
    camera.max = Rect(0, 0, int32_t(2 * width), int32_t(height));
    camera.sync = Rect(0, 0, int32_t(2 * width / count), int32_t(height));
    return camera;
}

const Values kFieldMode = {{kAttrInterlacedCurrent, Stored<uint32_t>(1)}, {kAttrFrameMode, Stored<uint32_t>(1)}};
const Values kLineScan = {{kAttrScanType, Stored<uint32_t>(1)}};
// This attribute set to 1 is what makes the layout treat the image as stored bottom up; the unit's
// defaults do not contain it.
const Values kBottomUp = {{kBufItemListBufferSize, Stored<uint32_t>(1)}};

TEST(TapLayouts, EachLayoutRefusesATapArrangementItCannotRead)
{
    struct Case
    {
        const char* what;
        Kind kind;
        Camera camera;
        Values extra;
        int32_t expected;
    };
    // Column 320 belongs to no tap. The image grows to 641 columns so that the moved tap still
    // lies inside it and the gap is the only fault.
    Camera misplaced = Bands(2, 320, 480, true);
    misplaced.taps[1].valid = Rect(321, 0, 320, 480);
    misplaced.max = Rect(0, 0, 641, 480);
    // These two taps cover the upper half only. Tap 2, the first of the lower half, is the empty
    // one the unit fills in, and the error names it.
    Camera twoOfFour = Bands(2, 320, 240, true);
    // 642 columns do not divide by four taps, though the sync rectangle holds the whole part, 160.
    Camera oddWidth = Shared(4, 642, 480, true);
    oddWidth.sync = Rect(0, 0, 160, 480);
    Camera mixedDirections = Shared(4, 640, 480, true);
    mixedDirections.taps[2].direction = TapDirection::RightTop;
    Camera lowerRight = Split(4, 320, 480);
    lowerRight.taps[3].valid = Rect(320, 10, 320, 470);
    lowerRight.taps[2].valid = Rect(320, 0, 320, 470);
    lowerRight.taps[1].valid = Rect(0, 0, 320, 470);
    lowerRight.taps[0].valid = Rect(0, 0, 320, 470);
    Camera lowerFirst = Split(4, 320, 470);
    lowerFirst.max = Rect(0, 0, 640, 480);
    lowerFirst.taps[0].valid = Rect(0, 10, 320, 470);
    const Case cases[] = {
        {"left-right with a gap", Kind::LeftRight, misplaced, {}, kErrBadTapValidRect1},
        {"left-right with one tap", Kind::LeftRight, Camera{}, {}, kErrBadNumTaps},
        {"one tap, normal", Kind::Normal, Camera{}, {}, 0},
        {"top-bottom in field mode", Kind::TopBottom, Bands(2, 640, 240, false), kFieldMode, kErrFieldModeNotSupported},
        {"top-bottom on a line-scan unit", Kind::TopBottom, Bands(2, 640, 240, false), kLineScan,
         kErrInterlacedLineScan},
        {"four-quadrant with two taps", Kind::FourQuadrant, twoOfFour, {}, kErrBadTapValidRect2},
        {"adjacent taps not a multiple of four wide", Kind::Adjacent, oddWidth, {}, kErrBadTapValidRect0},
        {"adjacent taps reading two ways", Kind::Adjacent, mixedDirections, {}, kErrBadTapDirection},
        {"split-adjacent with six taps", Kind::SplitAdjacent, Split(6, 324, 480), {}, kErrBadNumTaps},
        {"split-adjacent with two taps", Kind::SplitAdjacent, Split(2, 320, 480), {}, kErrBadNumTaps},
        {"split-adjacent, a lower tap 3", Kind::SplitAdjacent, lowerRight, {}, 0},
        {"split-adjacent, a lower tap 0", Kind::SplitAdjacent, lowerFirst, {}, kErrBadTapValidRect0},
        {"stacked on a line-scan unit", Kind::Stacked, Shared(4, 640, 480, false), kLineScan, kErrInterlacedLineScan},
        {"stacked taps one too high", Kind::Stacked, Shared(2, 640, 481, false), {}, kErrBadTapValidRect0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GeometryUnit unit(c.camera, c.extra);
        auto layout = Layout(unit, c.kind);
        int32_t status = 0;
        // The region of 64 by 64 lies inside every camera of the table, so a refusal comes from
        // the taps or the mode and not from the region.
        layout->Reset(false, Rect(0, 0, 64, 64), c.camera.max, 1, 1, status);
        EXPECT_EQ(status, c.expected);
    }
}

TEST(TapLayouts, ANormalCameraInFieldModeHalvesItsScaleOrItsLines)
{
    GeometryUnit unit({}, kFieldMode);
    auto layout = Layout(unit, Kind::Normal);
    int32_t status = 0;
    layout->Reset(false, Rect(0, 3, 64, 10), Rect(0, 0, 640, 480), 1, 2, status);
    ASSERT_EQ(status, 0);
    // A field has half the lines of a frame, so it already does the vertical scaling by 2: the
    // scale falls to 1 and the field mode is switched off.
    EXPECT_EQ(layout->WorkingTapData().vScale, 1u);
    EXPECT_FALSE(layout->WorkingTapData().fieldMode);
    layout->CalcTapRects(status);
    EXPECT_EQ(layout->WorkingTapData().taps[0].rect.height, 10) << "copied without halving";

    // At scale 1 the field mode stays on, and a region has to start on an even line.
    layout->Reset(false, Rect(0, 3, 64, 10), Rect(0, 0, 640, 480), 1, 1, status);
    ASSERT_TRUE(layout->WorkingTapData().fieldMode);
    layout->CalcTapRects(status);
    EXPECT_EQ(status, kErrRegionOutOfRange);

    // The window counts field lines.
    EXPECT_EQ(layout->ScaleAcqRect(Rect(0, 5, 10, 10), false).top, 10);
    // With true the conversion goes the other way and halves the line; an odd line such as 7 loses
    // its half and becomes 3.
    EXPECT_EQ(layout->ScaleAcqRect(Rect(0, 10, 10, 10), true).top, 5);
    EXPECT_EQ(layout->ScaleAcqRect(Rect(0, 7, 10, 10), true).top, 3);
}

TEST(TapLayouts, ColumnBandsAreRelativeToTheirTapAndPackedByBytes)
{
    Camera camera = Bands(2, 640, 480, true);
    GeometryUnit unit(camera);
    auto layout = Layout(unit, Kind::LeftRight);
    ASSERT_EQ(Compute(*layout, camera, Rect(600, 0, 300, 10)), 0);
    // Of columns 600 to 899 tap 0 has the first 40, and tap 1 has the 260 from column 640 on,
    // counted from its own left edge.
    EXPECT_EQ(layout->WorkingTapData().taps[1].rect, Rect(0, 0, 260, 10));

    Camera narrow = Bands(2, 320, 480, true);
    narrow.bytesPerPixel = 2;
    GeometryUnit wide(narrow);
    layout = Layout(wide, Kind::LeftRight);
    ASSERT_EQ(Compute(*layout, narrow, Rect(0, 0, 320, 10), 2, 1), 0);
    const TapData& data = layout->WorkingTapData();
    EXPECT_EQ(data.quads[0].byteOffset, 0u);
    // At a horizontal scale of 2 the first band gives 320 / 2 = 160 columns, and at 2 bytes each
    // the second starts 320 bytes into the row.
    EXPECT_EQ(data.quads[1].byteOffset, 320u);
    EXPECT_EQ(data.quads[1].tapIndex, 1u);
}

TEST(TapLayouts, AnImageStoredBottomUpSwapsTheHalvesOfFourQuadrants)
{
    Camera camera;
    camera.max = Rect(0, 0, 640, 480);
    camera.sync = Rect(0, 0, 320, 240);
    camera.taps = {
        {Rect(0, 0, 320, 240)}, {Rect(320, 0, 320, 240)}, {Rect(0, 240, 320, 240)}, {Rect(320, 240, 320, 240)}};
    GeometryUnit unit(camera, kBottomUp);
    auto layout = Layout(unit, Kind::FourQuadrant);
    ASSERT_EQ(Compute(*layout, camera, camera.max), 0);
    const TapData& data = layout->WorkingTapData();
    EXPECT_TRUE(data.verticalInvert);
    // The upper quadrants go behind the 240 lines of the lower ones. The columns are not swapped,
    // so the right quadrants still start at byte 320.
    EXPECT_EQ(data.quads[0].lineOffset, 240u);
    EXPECT_EQ(data.quads[0].byteOffset, 0u);
    EXPECT_EQ(data.quads[2].lineOffset, 0u);
    EXPECT_EQ(data.quads[3].byteOffset, 320u);
}

TEST(TapLayouts, AdjacentTapsMergeIntoOneQuadrantAndStandInForTheScale)
{
    Camera camera = Shared(4, 640, 480, true);
    GeometryUnit unit(camera);
    auto layout = Layout(unit, Kind::Adjacent);
    ASSERT_EQ(Compute(*layout, camera, Rect(0, 0, 640, 10)), 0);
    const TapData& data = layout->WorkingTapData();
    // One pixel from each of the four taps makes a group of 4 bytes, which the single quadrant
    // moves as one pixel.
    EXPECT_EQ(data.bytesPerPixel, 4u);
    EXPECT_TRUE(data.quads[0].IsActive());
    EXPECT_FALSE(data.quads[1].IsActive());

    ASSERT_EQ(Compute(*layout, camera, Rect(0, 0, 320, 10), 2, 1), 0);
    // Dropping taps 1 and 3 leaves every other column, which is the scaling by 2 itself, so no
    // scale remains to be applied. The interleave still counts all four taps.
    EXPECT_EQ(data.hScale, 1u);
    EXPECT_EQ(data.pixelInterleave, 4u);
    EXPECT_TRUE(TapDemystify::IsEmpty(data.taps[1].validRect));
    EXPECT_TRUE(TapDemystify::IsEmpty(data.taps[3].validRect));
    EXPECT_FALSE(TapDemystify::IsEmpty(data.taps[2].rect));

    // Column 6 is not a multiple of the 4 interleaved taps, so the taps would not start on the
    // same column of their own.
    EXPECT_EQ(Compute(*layout, camera, Rect(6, 0, 64, 10)), kErrTapInterleave);
}

TEST(TapLayouts, SplitAdjacentHalvesFillOneQuadrantEach)
{
    Camera camera = Split(4, 320, 480);
    GeometryUnit unit(camera);
    auto layout = Layout(unit, Kind::SplitAdjacent);
    const TapData& data = layout->WorkingTapData();
    ASSERT_EQ(Compute(*layout, camera, Rect(0, 0, 200, 10)), 0);
    EXPECT_TRUE(data.quads[0].IsActive());
    EXPECT_FALSE(data.quads[1].IsActive());

    ASSERT_EQ(Compute(*layout, camera, Rect(200, 0, 240, 10)), 0);
    // The left half holds columns 200 to 319, so the right quadrant starts behind 120 bytes.
    EXPECT_EQ(data.quads[1].byteOffset, data.quads[0].rect.width * data.bytesPerPixel);
    // The index follows the halves here: taps 2 and 3 of the camera fill this quadrant.
    EXPECT_EQ(data.quads[1].tapIndex, 1u);

    // Leaving taps out for a scale leaves partners that no longer match.
    EXPECT_EQ(Compute(*layout, camera, Rect(0, 0, 100, 10), 2, 1), kErrRegionOutOfRange);
}

TEST(TapLayouts, StackedTapsCountTheirOwnLinesAndStartWithTheFirstLineOfTheRegion)
{
    Camera camera = Shared(4, 640, 480, false);
    GeometryUnit unit(camera);
    auto layout = Layout(unit, Kind::Stacked);
    ASSERT_EQ(Compute(*layout, camera, Rect(0, 1, 640, 8)), 0);
    const TapData& data = layout->WorkingTapData();
    EXPECT_EQ(data.taps[0].rect.top, 1);
    EXPECT_EQ(data.taps[1].rect.top, 0);
    EXPECT_EQ(data.quads[1].lineOffset, 0u);
    EXPECT_EQ(data.quads[2].lineOffset, 1u);
    EXPECT_EQ(data.quads[3].lineOffset, 2u);
    EXPECT_EQ(data.quads[0].lineOffset, 3u);
    EXPECT_EQ(data.quadLineGroup, 4u);

    // Read bottom up with every quadrant starting on the same line, the last one leads.
    for (TapSpec& tap : camera.taps)
        tap.direction = TapDirection::LeftBottom;
    // The unit copied the tap directions when it was built, so the changed camera needs a new one.
    GeometryUnit bottomUp(camera);
    layout = Layout(bottomUp, Kind::Stacked);
    ASSERT_EQ(Compute(*layout, camera, Rect(0, 0, 640, 8)), 0);
    const TapData& up = layout->WorkingTapData();
    EXPECT_EQ(up.quads[3].lineOffset, 0u);
    EXPECT_EQ(up.quads[2].lineOffset, 1u);
    EXPECT_EQ(up.quads[0].lineOffset, 3u);
}

} // namespace
} // namespace taptest
