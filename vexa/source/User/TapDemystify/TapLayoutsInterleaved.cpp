// The layouts whose taps interleave, pixel by pixel along each line or line by line, and merge into few quadrants.
#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/TapDemystify/TapDemystifyLayouts.h"

#include "vexa/VexaAttributes.h"

using TapRect::Make;
using TapRect::U;

namespace {

Rect Refuse(int32_t& status, int32_t code)
{
    vexa::SetError(status, code);
    return Rect();
}

/// Leaves out the taps that a scale skips: of every `scale` taps in a row of `count`, only the first stays. Each tap
/// left out gets an empty valid rectangle, as does its partner `pairOffset` taps on when that is not 0. The number
/// of taps left out.
uint32_t LeaveTapsOut(TapInfo* taps, uint32_t count, uint32_t scale, uint32_t pairOffset)
{
    uint32_t leftOut = 0;
    if (scale == 0)
        return 0;
    for (uint32_t i = 0; i < count; i += scale) {
        for (uint32_t j = i + 1; j < i + scale && j < count; ++j) {
            taps[j].validRect = Rect();
            if (pairOffset != 0)
                taps[j + pairOffset].validRect = Rect();
            ++leftOut;
        }
    }
    return leftOut;
}

/// The scale that remains once taps stand in for it.
uint32_t ReducedScale(uint32_t scale, uint32_t count, uint32_t leftOut)
{
    return scale / (count / (count - leftOut));
}

bool SameDirections(const TapInfo* taps, uint32_t first, uint32_t count, uint32_t direction)
{
    for (uint32_t i = first; i < first + count; ++i)
        if (taps[i].direction != direction)
            return false;
    return true;
}

/// The checks of a camera whose n taps all cover the same image, interleaved across (by pixel) or down (by line):
/// each tap's interleaved size a multiple of n, at the origin, of tap 0's size, no field mode, at least two taps, all
/// reading in tap 0's direction. The first failure's code, or 0.
int32_t CheckSharedTaps(const TapData& data, bool across)
{
    const uint32_t n = data.tapCount;
    const Rect& first = data.taps[0].validRect;
    for (uint32_t i = 0; i < n; ++i) {
        const Rect& v = data.taps[i].validRect;
        const uint32_t interleaved = U(across ? v.width : v.height);
        if (interleaved % n != 0 || v.left != 0 || v.top != 0 || v.width != first.width || v.height != first.height)
            return TapDemystify::BadTapValidRectErrorCode(i);
    }
    if (data.fieldMode)
        return kErrFieldModeNotSupported;
    if (n < 2)
        return kErrBadNumTaps;
    if (!SameDirections(data.taps, 0, n, data.taps[0].direction))
        return kErrBadTapDirection;
    return 0;
}

} // namespace

// Pixel by pixel.

Rect TapDemystifyAdjacent::GetSyncRect() const
{
    return SyncShare(true);
}

Rect TapDemystifyAdjacent::Reset(bool clip, const Rect& region, const Rect& window, uint32_t hScale, uint32_t vScale,
                                 int32_t& status)
{
    ResetCommon(region, window, hScale, vScale, status);
    if (vexa::Failed(status))
        return Rect();
    const uint32_t n = m_data.tapCount;
    if (const int32_t refusal = CheckSharedTaps(m_data, true))
        return Refuse(status, refusal);
    if (!RepeatedSyncFits(n, 1))
        return Refuse(status, kErrTapSyncRectOutside);
    m_data.pixelInterleave = n;
    const uint32_t leftOut = LeaveTapsOut(m_data.taps, n, m_data.hScale, 0);
    m_data.hScale = ReducedScale(m_data.hScale, n, leftOut);
    return FinishReset(clip, status);
}

void TapDemystifyAdjacent::CalcTapRects(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    const uint32_t interleave = m_data.pixelInterleave;
    const Rect& region = m_data.regionRect;
    if (U(region.left) % interleave != 0 || U(region.width) % interleave != 0)
        return vexa::SetError(status, kErrTapInterleave);
    for (uint32_t i = 0; i < m_data.tapCount; ++i) {
        Rect rect = Intersect(m_data.taps[i].validRect, region);
        if (!IsEmpty(rect)) {
            rect = Make(U(rect.left) / interleave, U(rect.top), U(rect.width) / interleave, U(rect.height));
            // Every tap delivers its share of the same pixels.
            if (i != 0 && !SameArea(rect, m_data.taps[0].rect))
                return vexa::SetError(status, kErrRegionOutOfRange);
        }
        m_data.taps[i].rect = rect;
    }
    FinishTapRects(status);
}

void TapDemystifyAdjacent::CalcQuadRects(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    // One quadrant pixel holds a pixel of every active tap.
    m_data.bytesPerPixel *= m_data.activeTapCount;
    QuadData& quad = m_data.quads[0];
    Rect merged;
    uint32_t lanes = 0;
    for (const TapInfo& tap : m_data.taps) {
        if (IsEmpty(tap.rect))
            continue;
        merged = TapRect::Union(merged, tap.rect);
        lanes |= tap.dataLanes;
    }
    quad.rect = TapRect::ToKernel(merged);
    quad.direction = m_data.taps[0].direction;
    quad.byteOffset = 0;
    quad.lineOffset = 0;
    quad.tapIndex = 0;
    quad.dataLanes = lanes;
    CheckQuadRects(status);
}

// Two halves, each pixel by pixel.

Rect TapDemystifySplitAdjacent::GetSyncRect() const
{
    return SyncShare(true);
}

Rect TapDemystifySplitAdjacent::Reset(bool clip, const Rect& region, const Rect& window, uint32_t hScale,
                                      uint32_t vScale, int32_t& status)
{
    ResetCommon(region, window, hScale, vScale, status);
    if (vexa::Failed(status))
        return Rect();
    const uint32_t n = m_data.tapCount;
    const uint32_t half = n / 2;
    const Rect& first = m_data.taps[0].validRect;
    for (uint32_t i = 0; i < n; ++i) {
        const Rect& v = m_data.taps[i].validRect;
        const bool widthFits = half == 0 || U(v.width) % half == 0;
        const uint32_t left = i < half ? 0 : U(first.width);
        // Only tap 0's top is fixed.
        if (!widthFits || U(v.left) != left || (i == 0 && v.top != 0) || v.width != first.width ||
            v.height != first.height)
            return Refuse(status, BadTapValidRectErrorCode(i));
    }
    if (m_data.fieldMode)
        return Refuse(status, kErrFieldModeNotSupported);
    if (n <= 2 || n % 2 != 0)
        return Refuse(status, kErrBadNumTaps);
    if (!SameDirections(m_data.taps, 0, half, m_data.taps[0].direction) ||
        !SameDirections(m_data.taps, half, half, m_data.taps[half].direction))
        return Refuse(status, kErrBadTapDirection);
    if (!RepeatedSyncFits(n, 1))
        return Refuse(status, kErrTapSyncRectOutside);
    m_data.pixelInterleave = half;
    const uint32_t leftOut = LeaveTapsOut(m_data.taps, half, m_data.hScale, half);
    m_data.hScale = ReducedScale(m_data.hScale, half, leftOut);
    return FinishReset(clip, status);
}

void TapDemystifySplitAdjacent::CalcTapRects(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    const uint32_t interleave = m_data.pixelInterleave;
    const Rect& region = m_data.regionRect;
    if (U(region.left) % interleave != 0 || U(region.width) % interleave != 0)
        return vexa::SetError(status, kErrTapInterleave);
    for (uint32_t i = 0; i < m_data.tapCount; ++i) {
        const TapInfo& tap = m_data.taps[i];
        Rect rect = Intersect(tap.validRect, region);
        if (!IsEmpty(rect)) {
            const int32_t left = static_cast<int32_t>(U(rect.left) - U(tap.validRect.left));
            const uint32_t relative = left < 0 ? 0 : U(left);
            const uint32_t top = rect.top < 0 ? 0 : U(rect.top);
            rect = Make(relative / interleave, top, U(rect.width) / interleave, U(rect.height));
        }
        m_data.taps[i].rect = rect;
    }
    // The taps of each half deliver their shares of the same pixels, empty or not.
    const uint32_t half = m_data.tapCount / 2;
    for (uint32_t i = 0; i < half; ++i) {
        if (!SameArea(m_data.taps[i].rect, m_data.taps[0].rect) ||
            !SameArea(m_data.taps[half + i].rect, m_data.taps[half].rect))
            return vexa::SetError(status, kErrRegionOutOfRange);
    }
    FinishTapRects(status);
}

void TapDemystifySplitAdjacent::CalcQuadRects(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    const uint32_t half = m_data.tapCount / 2;
    const TapInfo* taps = m_data.taps;
    uint32_t pairs = 0;
    uint32_t leftLanes = 0;
    uint32_t rightLanes = 0;
    Rect leftMerged;
    Rect rightMerged;
    for (uint32_t i = 0; i < half; ++i) {
        const TapInfo& left = taps[i];
        const TapInfo& right = taps[half + i];
        if (IsEmpty(left.rect) && IsEmpty(right.rect))
            continue;
        ++pairs;
        leftLanes |= left.dataLanes;
        rightLanes |= right.dataLanes;
        leftMerged = TapRect::Union(leftMerged, left.rect);
        rightMerged = TapRect::Union(rightMerged, right.rect);
    }
    m_data.bytesPerPixel *= pairs;
    uint32_t next = 0;
    if (!IsEmpty(leftMerged)) {
        QuadData& quad = m_data.quads[next++];
        quad.rect = TapRect::ToKernel(leftMerged);
        quad.direction = taps[0].direction;
        quad.byteOffset = 0;
        quad.lineOffset = 0;
        quad.dataLanes = leftLanes;
        quad.tapIndex = 0;
    }
    if (!IsEmpty(rightMerged)) {
        QuadData& quad = m_data.quads[next];
        quad.rect = TapRect::ToKernel(rightMerged);
        quad.direction = taps[half].direction;
        quad.byteOffset = next == 1 ? m_data.quads[0].rect.width * m_data.bytesPerPixel : 0;
        quad.lineOffset = 0;
        quad.dataLanes = rightLanes;
        quad.tapIndex = 1;
    }
    CheckQuadRects(status);
}

// Line by line.

Rect TapDemystifyStacked::GetSyncRect() const
{
    return SyncShare(false);
}

Rect TapDemystifyStacked::Reset(bool clip, const Rect& region, const Rect& window, uint32_t hScale, uint32_t vScale,
                                int32_t& status)
{
    ResetCommon(region, window, hScale, vScale, status);
    if (vexa::Failed(status))
        return Rect();
    const uint32_t n = m_data.tapCount;
    if (const int32_t refusal = CheckSharedTaps(m_data, false))
        return Refuse(status, refusal);
    if (ReadU32(kAttrScanType, status) != 0)
        return Refuse(status, kErrInterlacedLineScan);
    if (!RepeatedSyncFits(1, n))
        return Refuse(status, kErrTapSyncRectOutside);
    m_data.lineInterleave = n;
    const uint32_t leftOut = LeaveTapsOut(m_data.taps, n, m_data.vScale, 0);
    m_data.vScale = ReducedScale(m_data.vScale, n, leftOut);
    return FinishReset(clip, status);
}

void TapDemystifyStacked::CalcTapRects(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    const uint32_t interleave = m_data.lineInterleave;
    for (uint32_t i = 0; i < m_data.tapCount; ++i) {
        Rect rect = Intersect(m_data.taps[i].validRect, m_data.regionRect);
        if (!IsEmpty(rect)) {
            // Tap i takes the lines whose number leaves remainder i, counted in its own lines.
            const uint32_t top = LinesOfTap(interleave, 0, U(rect.top), i);
            const uint32_t height = LinesOfTap(interleave, U(rect.top) % interleave, U(rect.height), i);
            rect = Make(U(rect.left), top, U(rect.width), height);
        }
        m_data.taps[i].rect = rect;
    }
    FinishTapRects(status);
}

void TapDemystifyStacked::CalcQuadRects(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    m_data.quadLineGroup = m_data.activeTapCount;
    uint32_t k = 0;
    for (uint32_t i = 0; i < kMaxTaps; ++i) {
        const TapInfo& tap = m_data.taps[i];
        if (IsEmpty(tap.rect))
            continue;
        QuadData& quad = m_data.quads[k++];
        quad.rect = TapRect::ToKernel(tap.rect);
        quad.direction = tap.direction;
        quad.dataLanes = tap.dataLanes;
        quad.tapIndex = i;
        quad.byteOffset = 0;
    }
    if (k != 0) {
        QuadData* quads = m_data.quads;
        const bool topDown = TapDirection::ReadsTopDown(quads[0].direction);
        // The quadrant whose tap holds the region's first line starts the group.
        uint32_t start = topDown ? 0 : k - 1;
        if (topDown) {
            for (uint32_t q = 0; q < k; ++q) {
                if (quads[q].rect.top < quads[0].rect.top) {
                    start = q;
                    break;
                }
            }
        } else {
            for (uint32_t q = k; q-- > 0;) {
                if (quads[q].rect.top < quads[k - 1].rect.top) {
                    start = q;
                    break;
                }
            }
        }
        for (uint32_t j = 0; j < k; ++j)
            quads[topDown ? (start + j) % k : (start + k - j) % k].lineOffset = j;
    }
    CheckQuadRects(status);
}
