// The layouts whose taps do not interleave: one tap, column bands, row bands and a 2x2 grid.
#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/TapDemystify/TapDemystifyLayouts.h"

#include "vexa/VexaAttributes.h"

#include <algorithm>

using TapRect::Make;
using TapRect::U;

namespace {

/// A failed step of a Reset: its code, and the all-zero Rect.
Rect Refuse(int32_t& status, int32_t code)
{
    vexa::SetError(status, code);
    return Rect();
}

/// The tap's part of the region, relative to its valid rectangle across, down or both; a part that would start
/// before the tap starts at 0.
Rect RelativeTapRect(const TapInfo& tap, const Rect& region, bool across, bool down)
{
    const Rect rect = TapDemystify::Intersect(tap.validRect, region);
    if (TapDemystify::IsEmpty(rect))
        return rect;
    const int32_t left = static_cast<int32_t>(U(rect.left) - (across ? U(tap.validRect.left) : 0));
    const int32_t top = static_cast<int32_t>(U(rect.top) - (down ? U(tap.validRect.top) : 0));
    return Make(left < 0 ? 0 : U(left), top < 0 ? 0 : U(top), U(rect.width), U(rect.height));
}

/// Fills the quadrant from the tap.
void PlaceTap(QuadData& quad, const TapInfo& tap, uint32_t tapIndex, uint32_t byteOffset, uint32_t lineOffset)
{
    quad.rect = TapRect::ToKernel(tap.rect);
    quad.direction = tap.direction;
    quad.dataLanes = tap.dataLanes;
    quad.tapIndex = tapIndex;
    quad.byteOffset = byteOffset;
    quad.lineOffset = lineOffset;
}

} // namespace

// One tap.

Rect TapDemystifyNormal::GetSyncRect() const
{
    const Rect max = ReadRectQuietly(kAttrCameraMaxImageRect);
    if (!ReadsFields())
        return max;
    return Make(U(max.left), U(max.top), U(max.width), U(max.height) / 2);
}

Rect TapDemystifyNormal::ScaleAcqRect(const Rect& rect, bool reverse) const
{
    if (!ReadsFields())
        return rect;
    const uint32_t top = reverse ? U(rect.top) / 2 : U(rect.top) * 2;
    return Make(U(rect.left), top, U(rect.width), U(rect.height));
}

Rect TapDemystifyNormal::Reset(bool clip, const Rect& region, const Rect& window, uint32_t hScale, uint32_t vScale,
                               int32_t& status)
{
    ResetCommon(region, window, hScale, vScale, status);
    if (vexa::Failed(status))
        return Rect();
    TapInfo& tap = m_data.taps[0];
    if (tap.validRect.left != 0 || tap.validRect.top != 0)
        return Refuse(status, BadTapValidRectErrorCode(0));
    if (m_data.tapCount != 1)
        return Refuse(status, kErrBadNumTaps);
    if (ReadU32(kAttrScanType, status) != 0 && ReadU32(kAttrInterlacedCurrent, status) != 0)
        return Refuse(status, kErrInterlacedLineScan);
    if (m_data.fieldMode && m_data.vScale != 1) {
        // Every other line is a field's: half the scale covers the same region of the frame.
        m_data.vScale /= 2;
        m_data.fieldMode = false;
        tap.validRect =
            Make(U(tap.validRect.left), U(tap.validRect.top), U(tap.validRect.width), U(tap.validRect.height) / 2);
        const Rect& w = m_data.windowRect;
        m_data.windowRect = Make(U(w.left), U(w.top) / 2, U(w.width), U(w.height) / 2);
    }
    return FinishReset(clip, status);
}

void TapDemystifyNormal::CalcTapRects(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    TapInfo& tap = m_data.taps[0];
    if (!Within(m_data.regionRect, tap.validRect))
        return vexa::SetError(status, kErrRegionOutOfRange);
    tap.rect = m_data.regionRect;
    if (m_data.fieldMode) {
        if (U(tap.rect.top) % 2 != 0 || U(tap.rect.height) % 2 != 0)
            return vexa::SetError(status, kErrRegionOutOfRange);
        tap.rect = Make(U(tap.rect.left), U(tap.rect.top) / 2, U(tap.rect.width), U(tap.rect.height) / 2);
    }
    FinishTapRects(status);
}

void TapDemystifyNormal::CalcQuadRects(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    PlaceTap(m_data.quads[0], m_data.taps[0], 0, 0, 0);
    CheckQuadRects(status);
}

// Column bands.

Rect TapDemystifyLeftRight::GetSyncRect() const
{
    return SyncShare(true);
}

Rect TapDemystifyLeftRight::Reset(bool clip, const Rect& region, const Rect& window, uint32_t hScale, uint32_t vScale,
                                  int32_t& status)
{
    ResetCommon(region, window, hScale, vScale, status);
    if (vexa::Failed(status))
        return Rect();
    const Rect& first = m_data.taps[0].validRect;
    uint32_t left = 0;
    for (uint32_t i = 0; i < m_data.tapCount; ++i) {
        const Rect& v = m_data.taps[i].validRect;
        if (v.top != 0 || U(v.left) != left || v.width != first.width || v.height != first.height)
            return Refuse(status, BadTapValidRectErrorCode(i));
        left += U(v.width);
    }
    if (m_data.fieldMode)
        return Refuse(status, kErrFieldModeNotSupported);
    if (m_data.tapCount < 2)
        return Refuse(status, kErrBadNumTaps);
    if (!RepeatedSyncFits(m_data.tapCount, 1))
        return Refuse(status, kErrTapSyncRectOutside);
    return FinishReset(clip, status);
}

void TapDemystifyLeftRight::CalcTapRects(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    for (uint32_t i = 0; i < m_data.tapCount; ++i)
        m_data.taps[i].rect = RelativeTapRect(m_data.taps[i], m_data.regionRect, true, false);
    FinishTapRects(status);
}

void TapDemystifyLeftRight::CalcQuadRects(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    uint32_t placed = 0;
    uint32_t byteOffset = 0;
    for (uint32_t i = 0; i < kMaxTaps; ++i) {
        const TapInfo& tap = m_data.taps[i];
        if (IsEmpty(tap.rect))
            continue;
        PlaceTap(m_data.quads[placed++], tap, i, byteOffset, 0);
        byteOffset += U(tap.rect.width) / m_data.hScale * m_data.bytesPerPixel;
    }
    CheckQuadRects(status);
}

// Row bands.

Rect TapDemystifyTopBottom::GetSyncRect() const
{
    return SyncShare(false);
}

Rect TapDemystifyTopBottom::Reset(bool clip, const Rect& region, const Rect& window, uint32_t hScale, uint32_t vScale,
                                  int32_t& status)
{
    ResetCommon(region, window, hScale, vScale, status);
    if (vexa::Failed(status))
        return Rect();
    const Rect& first = m_data.taps[0].validRect;
    uint32_t top = 0;
    for (uint32_t i = 0; i < m_data.tapCount; ++i) {
        const Rect& v = m_data.taps[i].validRect;
        if (v.left != 0 || U(v.top) != top || v.width != first.width || v.height != first.height)
            return Refuse(status, BadTapValidRectErrorCode(i));
        top += U(v.height);
    }
    if (m_data.fieldMode)
        return Refuse(status, kErrFieldModeNotSupported);
    if (m_data.tapCount < 2)
        return Refuse(status, kErrBadNumTaps);
    if (ReadU32(kAttrScanType, status) != 0)
        return Refuse(status, kErrInterlacedLineScan);
    if (!RepeatedSyncFits(1, m_data.tapCount))
        return Refuse(status, kErrTapSyncRectOutside);
    return FinishReset(clip, status);
}

void TapDemystifyTopBottom::CalcTapRects(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    for (uint32_t i = 0; i < m_data.tapCount; ++i)
        m_data.taps[i].rect = RelativeTapRect(m_data.taps[i], m_data.regionRect, false, true);
    FinishTapRects(status);
}

void TapDemystifyTopBottom::CalcQuadRects(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    uint32_t placed = 0;
    uint32_t lineOffset = 0;
    for (uint32_t i = 0; i < kMaxTaps; ++i) {
        const TapInfo& tap = m_data.taps[i];
        if (IsEmpty(tap.rect))
            continue;
        PlaceTap(m_data.quads[placed++], tap, i, 0, lineOffset);
        lineOffset += U(tap.rect.height) / m_data.vScale;
    }
    if (m_data.verticalInvert && placed != 0) {
        // Stored bottom up, the last band comes first.
        uint32_t offset = 0;
        m_data.quads[placed - 1].lineOffset = 0;
        for (uint32_t q = placed - 1; q-- > 0;) {
            offset += m_data.quads[q + 1].rect.height / m_data.vScale;
            m_data.quads[q].lineOffset = offset;
        }
    }
    CheckQuadRects(status);
}

// A 2x2 grid.

Rect TapDemystifyFourQuadrant::GetSyncRect() const
{
    const Rect max = ReadRectQuietly(kAttrCameraMaxImageRect);
    return Make(U(max.left), U(max.top), U(max.width) / 2, U(max.height) / 2);
}

Rect TapDemystifyFourQuadrant::Reset(bool clip, const Rect& region, const Rect& window, uint32_t hScale,
                                     uint32_t vScale, int32_t& status)
{
    ResetCommon(region, window, hScale, vScale, status);
    if (vexa::Failed(status))
        return Rect();
    const Rect& first = m_data.taps[0].validRect;
    const uint32_t W = U(first.width);
    const uint32_t H = U(first.height);
    const uint32_t lefts[] = {0, W, 0, W};
    const uint32_t tops[] = {0, 0, H, H};
    for (uint32_t i = 0; i < 4; ++i) {
        const Rect& v = m_data.taps[i].validRect;
        if (U(v.width) != W || U(v.height) != H || U(v.left) != lefts[i] || U(v.top) != tops[i])
            return Refuse(status, BadTapValidRectErrorCode(i));
    }
    if (m_data.fieldMode)
        return Refuse(status, kErrFieldModeNotSupported);
    if (m_data.tapCount != 4)
        return Refuse(status, kErrBadNumTaps);
    if (ReadU32(kAttrScanType, status) != 0)
        return Refuse(status, kErrInterlacedLineScan);
    if (!RepeatedSyncFits(2, 2))
        return Refuse(status, kErrTapSyncRectOutside);
    return FinishReset(clip, status);
}

void TapDemystifyFourQuadrant::CalcTapRects(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    for (uint32_t i = 0; i < m_data.tapCount; ++i)
        m_data.taps[i].rect = RelativeTapRect(m_data.taps[i], m_data.regionRect, true, true);
    FinishTapRects(status);
}

void TapDemystifyFourQuadrant::CalcQuadRects(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    const TapInfo* taps = m_data.taps;
    const bool invert = m_data.verticalInvert;
    const uint32_t W = std::max(U(taps[0].rect.width), U(taps[2].rect.width)) / m_data.hScale * m_data.bytesPerPixel;
    const uint32_t H =
        std::max(U(taps[invert ? 2 : 0].rect.height), U(taps[invert ? 3 : 1].rect.height)) / m_data.vScale;
    const uint32_t byteOffsets[] = {0, W, 0, W};
    const uint32_t lineOffsets[] = {0, 0, H, H};
    // Stored bottom up, the upper taps fill the lower half of the destination.
    constexpr uint32_t invertTaps[] = {2, 3, 0, 1};
    for (uint32_t i = 0; i < 4; ++i) {
        if (IsEmpty(taps[i].rect))
            continue;
        const uint32_t q = invert ? invertTaps[i] : i;
        PlaceTap(m_data.quads[i], taps[i], i, byteOffsets[q], lineOffsets[q]);
    }
    CheckQuadRects(status);
}
