// The published quadrants of every layout, read pixel by pixel the way the camera sends them, must deliver each pixel
// of the region once and nothing else.
#include "GeometryUnit.h"

namespace taptest {
namespace {

using Kind = TapDemystifyKind::Enum;

// One camera with the layout kind that reads it and the region to deliver; the name shows up in
// the trace of a failure.
struct Layouted
{
    const char* name;
    Kind kind;
    Camera camera;
    Rect region;
};

TapSpec Tap(int32_t left, int32_t top, int32_t width, int32_t height, uint32_t direction)
{
    // The lanes stay 0 here; the test gives each tap its own lane later.
    return {Rect(left, top, width, height), direction};
}

std::vector<Layouted> Cameras()
{
    using D = TapDirection::Enum;
    // The region covers columns 8 to 55 and rows 1 to 12, so it crosses the middle of the image
    // both ways and every band or quadrant has a share. Its left edge and width are multiples of
    // 4, as four taps interleaved by pixel need, while its first row belongs to stacked tap 1 and
    // not to tap 0.
    const Rect image(0, 0, 64, 16);
    const Rect region(8, 1, 48, 12);
    return {
        {"one tap", Kind::Normal, {image, image, {Tap(0, 0, 64, 16, D::LeftTop)}}, region},
        {"column bands, the right one read from the right",
         Kind::LeftRight,
         {image, Rect(0, 0, 32, 16), {Tap(0, 0, 32, 16, D::LeftTop), Tap(32, 0, 32, 16, D::RightTop)}},
         region},
        {"row bands, the lower one read from the bottom",
         Kind::TopBottom,
         {image, Rect(0, 0, 64, 8), {Tap(0, 0, 64, 8, D::LeftTop), Tap(0, 8, 64, 8, D::LeftBottom)}},
         region},
        {"four quadrants read from their corners",
         Kind::FourQuadrant,
         {image,
          Rect(0, 0, 32, 8),
          {Tap(0, 0, 32, 8, D::LeftTop), Tap(32, 0, 32, 8, D::RightTop), Tap(0, 8, 32, 8, D::LeftBottom),
           Tap(32, 8, 32, 8, D::RightBottom)}},
         region},
        {"four taps interleaved by pixel",
         Kind::Adjacent,
         {image, Rect(0, 0, 16, 16), std::vector<TapSpec>(4, Tap(0, 0, 64, 16, D::LeftTop))},
         region},
        {"two halves of two taps, the right half read from the right",
         Kind::SplitAdjacent,
         {image,
          Rect(0, 0, 16, 16),
          {Tap(0, 0, 32, 16, D::LeftTop), Tap(0, 0, 32, 16, D::LeftTop), Tap(32, 0, 32, 16, D::RightTop),
           Tap(32, 0, 32, 16, D::RightTop)}},
         region},
        {"four taps interleaved by line, read from the bottom",
         Kind::Stacked,
         {image, Rect(0, 0, 64, 4), std::vector<TapSpec>(4, Tap(0, 0, 64, 16, D::LeftBottom))},
         region},
    };
}

/// Where pixel (u, v) that tap `t` sends in its own reading order lies in the camera image.
std::pair<int32_t, int32_t> CameraPixel(const Layouted& c, uint32_t t, int32_t u, int32_t v)
{
    const TapSpec& tap = c.camera.taps[t];
    const Rect& sync = c.camera.sync;
    // A tap's sync rectangle is the area it reads in its own coordinates, so mirroring happens
    // there, before the tap's place in the image is added. For the right one of two column bands,
    // u = 0 gives x = 31 and camera column 32 + 31 = 63, the right edge of the image.
    const int32_t x = TapDirection::StartsRight(tap.direction) ? sync.right - 1 - u : u;
    const int32_t y = TapDirection::StartsBottom(tap.direction) ? sync.bottom - 1 - v : v;
    const int32_t n = static_cast<int32_t>(c.camera.taps.size());
    switch (c.kind) {
    case Kind::Normal: return {x, y};
    case Kind::LeftRight: return {tap.valid.left + x, y};
    case Kind::TopBottom: return {x, tap.valid.top + y};
    case Kind::FourQuadrant: return {tap.valid.left + x, tap.valid.top + y};
    case Kind::Adjacent: return {x * n + int32_t(t), y};
    // Each half has n / 2 taps that take turns within it. Tap 3 of four, read from the right,
    // sends u = 0 as x = 15, which is column 32 + 15 * 2 + 1 = 63.
    case Kind::SplitAdjacent: return {tap.valid.left + x * (n / 2) + int32_t(t) % (n / 2), y};
    case Kind::Stacked: return {x, y * n + int32_t(t)};
    }
    // A kind without a case above lands outside every region, so the test fails instead of passing
    // unnoticed.
    return {-1, -1};
}

TEST(TapCoverage, ThePublishedQuadrantsDeliverEachPixelOfTheRegionOnce)
{
    // Taken by value, because the lanes of the copy are changed below.
    for (Layouted c : Cameras()) {
        SCOPED_TRACE(c.name);
        // Each tap on a data lane of its own, so that a quadrant names the taps that fill it.
        for (uint32_t t = 0; t < c.camera.taps.size(); ++t)
            c.camera.taps[t].lanes = 1u << t;
        // Minimum and alignments of 1 keep the fitting from widening or refusing the region, so
        // the quadrants can be held against exactly the region asked for.
        GeometryUnit unit(c.camera, {{kAttrUserRect, Stored<Rect>(c.region)},
                                     {kAttrAcqWindowRect, Stored<Rect>(c.camera.max)},
                                     {kAttrMinTransferWidthBytes, Stored<uint32_t>(1)},
                                     {kAttrQuadAlignment, Stored<uint32_t>(1)},
                                     {kAttrTransferWindowAlignment, Stored<uint32_t>(1)}});
        auto layout = Layout(unit, c.kind);
        int32_t status = 0;
        layout->ValidateTapRects(status);
        ASSERT_EQ(status, 0);
        ASSERT_TRUE(layout->IsComputed());
        const TapData data = layout->CopyTapData();

        std::vector<int> delivered(c.camera.max.width * c.camera.max.height, 0);
        int outside = 0;
        for (const QuadData& quad : data.quads) {
            if (!quad.IsActive())
                continue;
            for (uint32_t t = 0; t < c.camera.taps.size(); ++t) {
                // A quadrant can be filled by several taps, and its rectangle then counts the
                // columns of one tap. With four taps interleaved by pixel, each sends 12 columns
                // of 12 rows, and together they make the 48 columns of the region.
                if ((quad.dataLanes & (1u << t)) == 0)
                    continue;
                for (uint32_t v = quad.rect.top; v < quad.rect.bottom; ++v) {
                    for (uint32_t u = quad.rect.left; u < quad.rect.right; ++u) {
                        const auto [x, y] = CameraPixel(c, t, int32_t(u), int32_t(v));
                        // Only pixels inside the region are counted by index, which also keeps the
                        // index within the vector when a position is negative or past the image.
                        if (x < c.region.left || x >= c.region.right || y < c.region.top || y >= c.region.bottom)
                            ++outside;
                        else
                            ++delivered[y * c.camera.max.width + x];
                    }
                }
            }
        }
        EXPECT_EQ(outside, 0);
        int once = 0;
        for (int count : delivered)
            once += count == 1;
        // The region has 48 * 12 = 576 pixels and nothing outside it is counted, so 576 pixels
        // seen once leave none missing.
        EXPECT_EQ(once, c.region.width * c.region.height);
        EXPECT_EQ(std::count_if(delivered.begin(), delivered.end(), [](int count) { return count > 1; }), 0);
    }
}

} // namespace
} // namespace taptest
