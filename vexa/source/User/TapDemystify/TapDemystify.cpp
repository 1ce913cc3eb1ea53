/*
 * Carries out the steps that the camera layouts share when they turn a requested region into tap
 * and quadrant rectangles. A layout's Reset goes through ResetCommon, which fills m_data from the
 * unit's attributes, and FinishReset, which moves the region into image coordinates;
 * FinishTapRects then mirrors the tap rectangles and CheckQuadRects tests the quadrants. The later
 * steps depend on what the earlier ones left in m_data, and each of the four returns at once when
 * status already holds a failure. Rectangle helpers and the factory for the layout objects
 * complete it.
 */
#include "vexa/source/User/TapDemystify/TapDemystify.h"

#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/TapDemystify/TapDemystifyLayouts.h"
#include "vexa/source/User/TriggerDrive/MapAttributes.h"

#include "vexa/VexaAttributes.h"

#include <algorithm>
#include <new>

using TapRect::Make;
using TapRect::U;

namespace {

// Four tables indexed by tap number, from 0 to kMaxTaps - 1. Their entries must keep the same tap
// order, since an entry left out would shift the later ones and end the table with a 0.
constexpr uint32_t tapValidRectAttrKeys[kMaxTaps] = {
    kAttrTapValidRect0, kAttrTapValidRect1, kAttrTapValidRect2, kAttrTapValidRect3,
    kAttrTapValidRect4, kAttrTapValidRect5, kAttrTapValidRect6, kAttrTapValidRect7,
};
constexpr uint32_t tapDirAttrKeys[kMaxTaps] = {
    kAttrTapDirection0, kAttrTapDirection1, kAttrTapDirection2, kAttrTapDirection3,
    kAttrTapDirection4, kAttrTapDirection5, kAttrTapDirection6, kAttrTapDirection7,
};
constexpr uint32_t tapDataLanesAttrKeys[kMaxTaps] = {
    kAttrTapMonoDatalane0, kAttrTapMonoDatalane1, kAttrTapMonoDatalane2, kAttrTapMonoDatalane3,
    kAttrTapMonoDatalane4, kAttrTapMonoDatalane5, kAttrTapMonoDatalane6, kAttrTapMonoDatalane7,
};
constexpr int32_t errorCodes[kMaxTaps] = {
    kErrBadTapValidRect0, kErrBadTapValidRect1, kErrBadTapValidRect2, kErrBadTapValidRect3,
    kErrBadTapValidRect4, kErrBadTapValidRect5, kErrBadTapValidRect6, kErrBadTapValidRect7,
};

constexpr uint32_t kFieldSelectionSingleFields = 1;

constexpr bool IsValidTapCount(uint32_t count)
{
    return count == 1 || count == 2 || count == 4 || count == 8;
}

} // namespace

namespace TapRect {

Rect Union(const Rect& a, const Rect& b)
{
    // Returning the other operand keeps a default Rect neutral: taken as a point at 0,0 it would
    // drag the union's left and top to 0. FitQuadBounds starts from such a Rect.
    if (TapDemystify::IsEmpty(a))
        return b;
    if (TapDemystify::IsEmpty(b))
        return a;
    const uint32_t left = std::min(U(a.left), U(b.left));
    const uint32_t top = std::min(U(a.top), U(b.top));
    const uint32_t right = std::max(U(a.right), U(b.right));
    const uint32_t bottom = std::max(U(a.bottom), U(b.bottom));
    return Make(left, top, right - left, bottom - top);
}

KernelRect ToKernel(const Rect& rect)
{
    return {U(rect.left), U(rect.width), U(rect.top), U(rect.height), U(rect.right), U(rect.bottom)};
}

Rect FromKernel(const KernelRect& rect)
{
    return Make(rect.left, rect.top, rect.width, rect.height);
}

} // namespace TapRect

TapDemystify::TapDemystify(TapGeometryHost* unit) : m_unit(unit) {}

Rect TapDemystify::ScaleAcqRect(const Rect& rect, bool) const
{
    return rect;
}

Rect TapDemystify::Intersect(const Rect& a, const Rect& b)
{
    // Must precede the subtractions, which are unsigned: a right edge of 10 against a left edge of
    // 20 would give a width of 4294967286 instead of none.
    if (U(a.right) < U(b.left) || U(b.right) < U(a.left) || U(a.bottom) < U(b.top) || U(b.bottom) < U(a.top))
        return Rect();
    const uint32_t left = std::max(U(a.left), U(b.left));
    const uint32_t top = std::max(U(a.top), U(b.top));
    const uint32_t width = std::min(U(a.right), U(b.right)) - left;
    const uint32_t height = std::min(U(a.bottom), U(b.bottom)) - top;
    // Rectangles that only touch share nothing.
    if (width == 0 || height == 0)
        return Rect();
    return Make(left, top, width, height);
}

bool TapDemystify::SameArea(const Rect& a, const Rect& b)
{
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

bool TapDemystify::Within(const Rect& a, const Rect& b)
{
    // Intersect answers an empty overlap with the all-zero Rect, so an empty `a` passes when it is
    // all zero and fails when it has an offset, as 5,5 with width 0 does.
    return SameArea(Intersect(a, b), a);
}

uint32_t TapDemystify::TapValidRectAttrKey(uint32_t tap)
{
    return tapValidRectAttrKeys[tap];
}

uint32_t TapDemystify::TapDirAttrKey(uint32_t tap)
{
    return tapDirAttrKeys[tap];
}

uint32_t TapDemystify::TapDataLanesAttrKey(uint32_t tap)
{
    return tapDataLanesAttrKeys[tap];
}

int32_t TapDemystify::BadTapValidRectErrorCode(uint32_t tap)
{
    return errorCodes[tap];
}

uint32_t TapDemystify::ReadU32(uint32_t id, int32_t& status) const
{
    return ReadMapAttribute<uint32_t>(m_unit->GetAttributeMap(), id, status);
}

Rect TapDemystify::ReadRect(uint32_t id, int32_t& status) const
{
    return ReadMapAttribute<Rect>(m_unit->GetAttributeMap(), id, status);
}

uint32_t TapDemystify::ReadU32Quietly(uint32_t id) const
{
    return ReadMapAttributeOr<uint32_t>(m_unit->GetAttributeMap(), id, 0);
}

Rect TapDemystify::ReadRectQuietly(uint32_t id) const
{
    return ReadMapAttributeOr<Rect>(m_unit->GetAttributeMap(), id, Rect());
}

bool TapDemystify::ReadsFields() const
{
    return ReadU32Quietly(kAttrInterlacedCurrent) != 0 && ReadU32Quietly(kAttrFrameMode) == kFieldSelectionSingleFields;
}

Rect TapDemystify::SyncShare(bool across) const
{
    const Rect max = ReadRectQuietly(kAttrCameraMaxImageRect);
    // A unit that gives no number of taps leaves the image whole.
    const uint32_t taps = std::max<uint32_t>(ReadU32Quietly(kAttrNumTaps), 1);
    return across ? Make(U(max.left), U(max.top), U(max.width) / taps, U(max.height))
                  : Make(U(max.left), U(max.top), U(max.width), U(max.height) / taps);
}

bool TapDemystify::RepeatedSyncFits(uint32_t across, uint32_t down) const
{
    const Rect& sync = m_data.syncRect;
    return Within(Make(U(sync.left), U(sync.top), U(sync.width) * across, U(sync.height) * down), m_data.maxImageRect);
}

uint32_t TapDemystify::CountTapValidRects(TapGeometryHost* unit)
{
    uint32_t count = 0;
    for (uint32_t tap = 0; tap < kMaxTaps; ++tap)
        if (!IsEmpty(ReadMapAttributeOr<Rect>(unit->GetAttributeMap(), TapValidRectAttrKey(tap), Rect())))
            ++count;
    return count;
}

uint32_t TapDemystify::LinesOfTap(uint32_t n, uint32_t phase, uint32_t count, uint32_t tap)
{
    if (count == 0 || n == 0)
        return 0;
    // phase and tap must be below n. With n 4, phase 3 and 6 lines, the lines go to taps 3, 0, 1,
    // 2, 3, 0: turns is 2 and the last turn ends at distance 1, so tap 0 at distance 1 gets 2
    // lines and tap 1 at distance 2 gets 1.
    const uint32_t turns = (count + n - 1) / n;
    const uint32_t distance = phase <= tap ? tap - phase : tap + n - phase;
    return (count - 1) % n < distance ? turns - 1 : turns;
}

void TapDemystify::ResetCommon(const Rect& region, const Rect& window, uint32_t hScale, uint32_t vScale,
                               int32_t& status)
{
    if (vexa::Failed(status))
        return;
    // Starts from defaults so that tap and quadrant rectangles of an earlier attempt cannot leak
    // into this one; SearchFit runs many attempts on the same object.
    m_data = TapData{};
    m_data.regionRect = region;
    m_data.windowRect = ScaleAcqRect(window, false);
    m_data.hScale = hScale;
    m_data.vScale = vScale;
    // The scales are stored unchecked and divide everything below.
    if (hScale == 0 || vScale == 0)
        return vexa::SetError(status, kErrRegionOutOfRange);

    m_data.maxImageRect = ReadRect(kAttrCameraMaxImageRect, status);
    m_data.syncRect = ReadRect(kAttrSyncRect, status);
    for (uint32_t i = 0; i < kMaxTaps; ++i) {
        TapInfo& tap = m_data.taps[i];
        tap.validRect = ReadRect(TapValidRectAttrKey(i), status);
        if (!IsEmpty(tap.validRect))
            ++m_data.tapCount;
        tap.dataLanes = ReadU32(TapDataLanesAttrKey(i), status);
        tap.direction = ReadU32(TapDirAttrKey(i), status);
        if (vexa::Failed(status))
            return;
        if (!Within(tap.validRect, m_data.maxImageRect))
            return vexa::SetError(status, BadTapValidRectErrorCode(i));
        if (tap.direction > TapDirection::RightTop)
            return vexa::SetError(status, kErrBadTapDirection);
    }

    // The frame mode is read only for an interlaced camera, so failing to read it cannot reject
    // any other camera.
    m_data.fieldMode =
        ReadU32(kAttrInterlacedCurrent, status) != 0 && ReadU32(kAttrFrameMode, status) == kFieldSelectionSingleFields;
    m_data.bytesPerPixel = ReadU32(kAttrBytesPerPixel, status);
    m_data.bitsPerPixel = ReadU32(kAttrBitDepth, status);
    if (vexa::Failed(status))
        return;
    if (m_data.bytesPerPixel == 0)
        return vexa::SetError(status, kErrBadPixelDepth);

    // A status of its own makes the attribute optional: if the read fails, verticalInvert stays
    // false and the attempt goes on.
    int32_t own = 0;
    const uint32_t invert = ReadMapAttribute<uint32_t>(m_unit->GetAttributeMap(), kAttrVerticalInvert, own);
    if (!vexa::Failed(own))
        m_data.verticalInvert = invert != 0;

    if (!IsValidTapCount(m_data.tapCount))
        return vexa::SetError(status, kErrBadNumTaps);
    if (!Within(m_data.windowRect, m_data.maxImageRect))
        vexa::SetError(status, kErrWindowOutsideMaxImage);
}

Rect TapDemystify::FinishReset(bool clip, int32_t& status)
{
    if (vexa::Failed(status))
        return Rect();
    const Rect& region = m_data.regionRect;
    const Rect& window = m_data.windowRect;
    for (const Rect* rect : {&region, &window}) {
        // Later steps treat these words as unsigned, where a negative value would look huge.
        // Testing right and bottom also catches an origin plus size that wrapped past the signed
        // range.
        if (rect->left < 0 || rect->width < 0 || rect->top < 0 || rect->height < 0 || rect->right < 0 ||
            rect->bottom < 0) {
            vexa::SetError(status, kErrRegionOutOfRange);
            return Rect();
        }
    }
    const uint32_t h = m_data.hScale;
    const uint32_t v = m_data.vScale;
    // Copied first, because region refers to m_data.regionRect, which is overwritten below. The
    // copy stays in the caller's units, while the member becomes image columns and lines.
    Rect result = region;

    // The region counts scaled pixels from the window's corner: left 10 at scale 2 in a window
    // starting at 100 gives 120, and a width of 50 gives 100. A sum that wraps to a negative value
    // is set to 0.
    const int32_t left = static_cast<int32_t>(U(region.left) * h + U(window.left));
    const int32_t top = static_cast<int32_t>(U(region.top) * v + U(window.top));
    m_data.regionRect = Make(left < 0 ? 0 : U(left), top < 0 ? 0 : U(top), U(region.width) * h, U(region.height) * v);

    if (clip) {
        const Rect clipped = Intersect(m_data.regionRect, window);
        // Cuts the clipped size to whole scaled pixels: 101 columns at scale 2 become 100, and the
        // caller gets a width of 50.
        const uint32_t width = U(clipped.width) - U(clipped.width) % h;
        const uint32_t height = U(clipped.height) - U(clipped.height) % v;
        m_data.regionRect = Make(U(clipped.left), U(clipped.top), width, height);
        result = Make(U(result.left), U(result.top), width / h, height / v);
    }
    // The emptiness test is needed as well, since clipping a region that misses the window leaves
    // the all-zero Rect, which passes Within.
    if (!Within(m_data.regionRect, window) || IsEmpty(m_data.regionRect)) {
        vexa::SetError(status, kErrRegionOutOfRange);
        return Rect();
    }
    return result;
}

void TapDemystify::FinishTapRects(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    m_data.activeTapCount = 0;
    if (m_data.tapCount == 0)
        return vexa::SetError(status, kErrRegionOutOfRange);
    const Rect& sync = m_data.syncRect;
    for (uint32_t i = 0; i < m_data.tapCount && i < kMaxTaps; ++i) {
        TapInfo& tap = m_data.taps[i];
        if (IsEmpty(tap.rect))
            continue;
        ++m_data.activeTapCount;
        uint32_t left = U(tap.rect.left);
        uint32_t top = U(tap.rect.top);
        // A tap that starts at the right or the bottom counts from there: mirrored within the sync rectangle.
        if (TapDirection::StartsRight(tap.direction))
            left = U(sync.right) - U(tap.rect.right);
        if (TapDirection::StartsBottom(tap.direction))
            top = U(sync.bottom) - U(tap.rect.bottom);
        tap.rect = Make(left, top, U(tap.rect.width), U(tap.rect.height));
    }
    if (m_data.activeTapCount == 0)
        vexa::SetError(status, kErrRegionOutOfRange);
}

void TapDemystify::CheckQuadRects(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    for (const QuadData& quad : m_data.quads) {
        // A remainder would mean a partial scaled pixel at the quadrant's edge. The scales are not
        // 0 here, as ResetCommon refuses that.
        if (quad.IsActive() && (quad.rect.width % m_data.hScale != 0 || quad.rect.height % m_data.vScale != 0))
            return vexa::SetError(status, kErrRegionOutOfRange);
    }
    if (TapDirection::StartsRight(m_data.quads[0].direction))
        vexa::SetError(status, kErrBadTapDirection);
}

TapDemystify* TapDemystifyFactory::Create(TapGeometryHost* unit, uint32_t kind, int32_t& status)
{
    if (vexa::Failed(status))
        return nullptr;
    TapDemystify* geometry = nullptr;
    switch (kind) {
    case TapDemystifyKind::Normal: geometry = new (std::nothrow) TapDemystifyNormal(unit); break;
    case TapDemystifyKind::LeftRight: geometry = new (std::nothrow) TapDemystifyLeftRight(unit); break;
    case TapDemystifyKind::TopBottom: geometry = new (std::nothrow) TapDemystifyTopBottom(unit); break;
    case TapDemystifyKind::Adjacent: geometry = new (std::nothrow) TapDemystifyAdjacent(unit); break;
    case TapDemystifyKind::SplitAdjacent: geometry = new (std::nothrow) TapDemystifySplitAdjacent(unit); break;
    case TapDemystifyKind::Stacked: geometry = new (std::nothrow) TapDemystifyStacked(unit); break;
    case TapDemystifyKind::FourQuadrant: geometry = new (std::nothrow) TapDemystifyFourQuadrant(unit); break;
    default: vexa::SetError(status, kErrBadTapDemystifyType); return nullptr;
    }
    // The nothrow form of new lets a memory shortage reach the caller through status instead of an
    // exception.
    if (geometry == nullptr)
        vexa::SetError(status, kErrOutOfMemory);
    return geometry;
}
