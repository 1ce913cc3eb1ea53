/*
 * Builds the attribute map that a layout reads its camera and fitting settings from, and answers
 * the layout's region-of-interest calls. A test describes a camera, overrides single attributes
 * through the extra values and gets a layout for the unit from Layout. The layout calls back into
 * the unit while it fits, so the unit has to outlive it.
 */
#include "GeometryUnit.h"

namespace taptest {

GeometryUnit::GeometryUnit(const Camera& camera, const Values& extra)
{
    Values values = {
        {kAttrCameraMaxImageRect, Stored<Rect>(camera.max)},
        {kAttrSyncRect, Stored<Rect>(camera.sync)},
        {kAttrBytesPerPixel, Stored<uint32_t>(camera.bytesPerPixel)},
        {kAttrBitDepth, Stored<uint32_t>(8 * camera.bytesPerPixel)},
        {kAttrInterlacedCurrent, Stored<uint32_t>(0)},
        {kAttrFrameMode, Stored<uint32_t>(0)},
        {kAttrScanType, Stored<uint32_t>(0)},
        {kAttrNumTaps, Stored<uint32_t>(static_cast<uint32_t>(camera.taps.size()))},
        {kAttrRoiCompatibilityMode, Stored<uint32_t>(0)},
        {kAttrFitOptionHorizontal, Stored<uint32_t>(0)},
        {kAttrFitOptionVertical, Stored<uint32_t>(0)},
        {kAttrRowAlignment, Stored<uint32_t>(1)},
        {kAttrMinTransferWidthBytes, Stored<uint32_t>(8)},
        {kAttrQuadAlignment, Stored<uint32_t>(8)},
        {kAttrTransferWindowAlignment, Stored<uint32_t>(8)},
        {kAttrUserRect, Stored<Rect>(Rect(0, 0, 640, 480))},
        {kAttrAcqWindowRect, Stored<Rect>(camera.max)},
        {kAttrHorizontalScaling, Stored<uint32_t>(1)},
        {kAttrVerticalScaling, Stored<uint32_t>(1)},
        {kAttrRowPixels, Stored<uint32_t>(640)},
        {kAttrRowBytes, Stored<uint32_t>(640 * camera.bytesPerPixel)},
    };
    for (uint32_t i = 0; i < kMaxTaps; ++i) {
        // Taps beyond the camera's own get an empty rectangle and no lanes, so a layout that looks
        // for a missing tap finds an empty one.
        const TapSpec tap = i < camera.taps.size() ? camera.taps[i] : TapSpec{};
        values[TapDemystify::TapValidRectAttrKey(i)] = Stored<Rect>(tap.valid);
        values[TapDemystify::TapDirAttrKey(i)] = Stored<uint32_t>(tap.direction);
        values[TapDemystify::TapDataLanesAttrKey(i)] = Stored<uint32_t>(tap.lanes);
    }
    // These go in last so that a test's value replaces the default, and before Build, which takes
    // the finished table.
    for (const auto& [id, prototype] : extra)
        values[id] = prototype;
    Build(values);
}

Rect GeometryUnit::EvaluateROI(const Rect& rect) const
{
    // Counted before a replacement runs, so a replacement that reads roiCalls sees 1 on its first
    // call.
    ++roiCalls;
    if (roi)
        return roi(rect);
    int32_t status = 0;
    const uint32_t bpp = map.LookupTyped<uint32_t>(kAttrBytesPerPixel)->Get(status);
    const uint32_t minimum = map.LookupTyped<uint32_t>(kAttrMinTransferWidthBytes)->Get(status);
    // With 2 bytes per pixel and a minimum of 8, a width of 3 is 6 bytes and becomes 4 columns;
    // the left edge stays.
    if (static_cast<uint32_t>(rect.width) * bpp >= minimum)
        return rect;
    return Rect(rect.left, rect.top, static_cast<int32_t>(minimum / bpp), rect.height);
}

std::unique_ptr<TapDemystify> Layout(GeometryUnit& unit, uint32_t kind)
{
    int32_t status = 0;
    std::unique_ptr<TapDemystify> layout(TapDemystifyFactory::Create(&unit, kind, status));
    EXPECT_EQ(status, 0);
    return layout;
}

} // namespace taptest
