/*
 * Checks how a layout fits regions to the row and alignment rules, and what it publishes
 * afterwards. QuadBounds runs the steps up to the row test by hand, while other tests call the
 * search, the window fitting or the whole validation directly. The unit's roiCalls shows how many
 * passes a fit took. In these cameras a pixel is one byte, so columns and bytes are the same
 * number.
 */
#include "GeometryUnit.h"

namespace taptest {
namespace {

using Kind = TapDemystifyKind::Enum;

const Rect kImage(0, 0, 640, 480);

// The arguments are plain numbers of one type, so their order matters: row alignment, minimum row,
// quadrant alignment, then the alignment of the left edge. Rules(4, 8, 1, 8) rounds row lengths to
// 4 and left edges to 8.
Values Rules(uint32_t rowAlignment, uint32_t minimumRow, uint32_t quadAlignment, uint32_t leftAlignment)
{
    return {{kAttrRowAlignment, Stored<uint32_t>(rowAlignment)},
            {kAttrMinTransferWidthBytes, Stored<uint32_t>(minimumRow)},
            {kAttrQuadAlignment, Stored<uint32_t>(quadAlignment)},
            {kAttrTransferWindowAlignment, Stored<uint32_t>(leftAlignment)}};
}

/// The quadrant bounds of one region after the row test, and its status.
int32_t QuadBounds(TapDemystify& layout, const Rect& region, const Rect& window = kImage)
{
    int32_t status = 0;
    // The steps build on each other's working data and have to run in this order. One status
    // passes through them all, and the caller gets what it holds at the end.
    layout.Reset(false, region, window, 1, 1, status);
    layout.CalcTapRects(status);
    layout.CalcQuadRects(status);
    layout.FitQuadBounds(status);
    return status;
}

TEST(TapFitting, TheRowTestAlignsTheQuadrantBounds)
{
    GeometryUnit unit({}, Rules(4, 8, 1, 8));
    auto layout = Layout(unit, Kind::Normal);
    EXPECT_EQ(QuadBounds(*layout, Rect(13, 0, 6, 10)), 0);
    // The left edge goes down from 13 to 8. The right edge at 19 then makes 11 columns, which are
    // rounded up to 12, a multiple of 4.
    EXPECT_EQ(layout->WorkingTapData().quadBounds, Rect(8, 0, 12, 10));
    EXPECT_EQ(unit.roiCalls, 1) << "the region-of-interest object returned them unchanged";

    GeometryUnit aligned({}, Rules(4, 8, 8, 8));
    layout = Layout(aligned, Kind::Normal);
    EXPECT_EQ(QuadBounds(*layout, Rect(13, 0, 6, 10)), kErrTapInterleave) << "a left margin of 5 bytes";
}

TEST(TapFitting, ARegionOfInterestThatNeverSettlesEndsThePassesAfter512)
{
    GeometryUnit unit({}, Rules(1, 8, 8, 8));
    // The count is raised before this runs, so the heights alternate 11, 10, 11 and so on, and no
    // pass gets back what the one before it got.
    unit.roi = [&unit](const Rect& rect) { return Rect(rect.left, rect.top, rect.width, 10 + unit.roiCalls % 2); };
    auto layout = Layout(unit, Kind::Normal);
    EXPECT_EQ(QuadBounds(*layout, Rect(0, 0, 64, 10)), kErrFitDidNotConverge);
    EXPECT_EQ(unit.roiCalls, 512);

    // The row checks still run, and a quadrant 60 bytes wide under an alignment of 8 is the fault reported.
    unit.roiCalls = 0;
    EXPECT_EQ(QuadBounds(*layout, Rect(0, 0, 60, 10)), kErrTapInterleave);
    EXPECT_EQ(unit.roiCalls, 512);
}

TEST(TapFitting, BoundsOutsideTheSyncRectangleNameWhatIsWrong)
{
    // The sync rectangle is 4 columns wide, less than the minimum row of 8 bytes.
    Camera narrow{.max = Rect(0, 0, 1280, 480), .sync = Rect(0, 0, 4, 480), .taps = {{Rect(0, 0, 1280, 480)}}};
    GeometryUnit unit(narrow);
    auto layout = Layout(unit, Kind::Normal);
    EXPECT_EQ(QuadBounds(*layout, Rect(0, 0, 64, 10), narrow.max), kErrBadSensorRegion);

    // Here the sync rectangle is wide enough, but the region starts at column 704, past its right
    // edge at 640, though still inside the image. That gives a different error.
    Camera wide{.max = Rect(0, 0, 1280, 480), .sync = Rect(0, 0, 640, 480), .taps = {{Rect(0, 0, 1280, 480)}}};
    GeometryUnit other(wide);
    layout = Layout(other, Kind::Normal);
    EXPECT_EQ(QuadBounds(*layout, Rect(704, 0, 64, 10), wide.max), kErrTapInterleave);
}

TEST(TapFitting, ARegionIsFittedByTheSearchOrderEvenWhenACloserOneExists)
{
    GeometryUnit unit({});
    auto layout = Layout(unit, Kind::Normal);
    struct Case
    {
        uint32_t shrink;
        Rect fitted;
    };
    // Columns 5 to 54 are wanted. Shrinking moves the left edge to 8, where 40 is the longest
    // multiple of 8 that stays within the old right edge at 55; growing moves it to 0, where 56 is
    // the shortest that covers it.
    for (const Case& c : {Case{1, Rect(8, 0, 40, 10)}, Case{0, Rect(0, 0, 56, 10)}}) {
        int32_t status = 0;
        EXPECT_EQ(layout->FitRect(Rect(5, 0, 50, 10), kImage, 1, 1, c.shrink, 0, status), c.fitted) << c.shrink;
        EXPECT_EQ(status, 0);
    }
    // Size first, shrinking: the width goes first, then the left edge moves.
    int32_t status = 0;
    // The width drops from 50 to 48 and the left edge then moves to 8 with the width kept, so the
    // region ends at 56, one column past the old right edge.
    EXPECT_EQ(layout->FitRect(Rect(5, 0, 50, 10), kImage, 1, 1, 1, 1, status), Rect(8, 0, 48, 10));
}

TEST(TapFitting, ARegionThatFitsIsNotSearched)
{
    GeometryUnit unit({});
    auto layout = Layout(unit, Kind::Normal);
    int32_t status = 0;
    EXPECT_EQ(layout->FitRect(Rect(8, 4, 64, 10), kImage, 1, 1, 1, 0, status), Rect(8, 4, 64, 10));
    // One call means that the first try was accepted; a search would have asked again for each
    // candidate.
    EXPECT_EQ(unit.roiCalls, 1);
}

TEST(TapFitting, TheSearchEndsWhenTheLeftEdgeReachesTheRight)
{
    // Nothing two columns wide fits 8-byte quadrants.
    GeometryUnit unit({});
    auto layout = Layout(unit, Kind::Normal);
    int32_t status = 0;
    // A width of 2 can only shrink, so it never comes to a multiple of 8, and the result is an
    // empty rectangle with the error in the status.
    EXPECT_EQ(layout->SearchFit(Rect(3, 0, 2, 2), kImage, 1, 1, 1, 0, status), Rect());
    EXPECT_EQ(status, kErrTapInterleave);
}

TEST(TapFitting, ClippingToTheWindowFollowsTheCompatibilityMode)
{
    const Rect window(0, 0, 320, 240);
    for (uint32_t mode : {0u, 1u}) {
        GeometryUnit unit({}, {{kAttrRoiCompatibilityMode, Stored<uint32_t>(mode)}});
        auto layout = Layout(unit, Kind::Normal);
        int32_t status = 0;
        // The region ends at column 384 and the window at 320. Mode 0 refuses it; mode 1 cuts it
        // to 320 - 256 = 64 columns, which need no further fitting.
        const Rect fitted = layout->TryFit(Rect(256, 0, 128, 10), window, 1, 1, status);
        if (mode == 0) {
            EXPECT_EQ(status, kErrRegionOutOfRange);
        } else {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(fitted, Rect(256, 0, 64, 10));
        }
    }
}

TEST(TapFitting, AWindowThatFitsNeitherWayFallsBackToTheWholeWindow)
{
    GeometryUnit unit({});
    auto layout = Layout(unit, Kind::Normal);
    int32_t status = kErrTimeout;
    EXPECT_EQ(layout->FitAcqWindow(Rect(700, 0, 64, 10), kImage, 1, 1, status), Rect());
    EXPECT_EQ(status, kErrTimeout) << "nothing with an error held";
    status = 0;
    // Column 700 lies right of the 640 columns of the image, so neither shrinking nor growing
    // finds a fit. The fallback also leaves the status at 0, so a caller sees it only in the
    // rectangle.
    EXPECT_EQ(layout->FitAcqWindow(Rect(700, 0, 64, 10), kImage, 1, 1, status), kImage);
    EXPECT_EQ(status, 0);
    // The same wanted rectangle gives the shrunk result here and the grown one from
    // FitAcqWindowForUnit below.
    EXPECT_EQ(layout->GetFittedAcqWindow(Rect(5, 0, 50, 10), status), Rect(8, 0, 40, 10));
    EXPECT_EQ(layout->FitAcqWindowForUnit(Rect(5, 0, 50, 10), 0, 0, status), Rect(0, 0, 56, 10));
    EXPECT_EQ(status, 0);
}

TEST(TapValidation, OneQuadrantThatFillsEachRowInStoredOrderNeedsNoReordering)
{
    struct Case
    {
        const char* what;
        Kind kind;
        Camera camera;
        bool reorder;
    };
    Camera bottomUp;
    // Read from the bottom, the lines arrive in reverse of the order they are stored in, so even a
    // single full-width tap needs the copy.
    bottomUp.taps[0].direction = TapDirection::LeftBottom;
    Camera bands;
    bands.sync = Rect(0, 0, 320, 480);
    // Each band fills only half of a row, so the halves have to be put side by side.
    bands.taps = {{Rect(0, 0, 320, 480)}, {Rect(320, 0, 320, 480)}};
    const Case cases[] = {
        {"one tap read top down", Kind::Normal, Camera{}, false},
        {"one tap read bottom up", Kind::Normal, bottomUp, true},
        {"two quadrants", Kind::LeftRight, bands, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GeometryUnit unit(c.camera);
        auto layout = Layout(unit, c.kind);
        int32_t status = 0;
        layout->ValidateTapRects(status);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(layout->IsComputed());
        EXPECT_EQ(layout->CopyTapData().needsReorder, c.reorder);
    }

    // A destination row longer than the image needs the reordering copy.
    GeometryUnit padded({}, {{kAttrRowBytes, Stored<uint32_t>(1024)}});
    auto layout = Layout(padded, Kind::Normal);
    int32_t status = 0;
    layout->ValidateTapRects(status);
    EXPECT_TRUE(layout->CopyTapData().needsReorder);
}

TEST(TapValidation, AFailedComputationIsPublishedButNotMarkedComputed)
{
    // The region ends at column 664, past the image's 640.
    GeometryUnit unit({}, {{kAttrUserRect, Stored<Rect>(Rect(600, 0, 64, 10))}});
    auto layout = Layout(unit, Kind::Normal);
    int32_t status = 0;
    layout->ValidateTapRects(status);
    EXPECT_EQ(status, kErrRegionOutOfRange);
    EXPECT_FALSE(layout->IsComputed());
    // The tap data is filled in even after a failure, so a reader has to ask IsComputed and not
    // judge by the data.
    EXPECT_EQ(layout->CopyTapData().tapCount, 1u);
    EXPECT_EQ(layout->CopyTapData().maxImageRect, kImage);

    // Fixed, it computes; invalidated, it says so until the next validation.
    unit.Set<Rect>(kAttrUserRect, Rect(0, 0, 640, 480));
    status = 0;
    layout->ValidateTapRects(status);
    EXPECT_TRUE(layout->IsComputed());
    layout->Invalidate();
    EXPECT_FALSE(layout->IsComputed());
}

} // namespace
} // namespace taptest
