// Whether a region can be acquired under the board's row rules, the search for the nearest one that can, and the
// publication of the unit's geometry.
#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/TapDemystify/TapDemystify.h"

#include "vexa/VexaAttributes.h"

using TapRect::Make;
using TapRect::U;

namespace {

constexpr uint32_t kMaxFitPasses = 512;
// FitAcqWindow gets the opposite direction as kShrink - shrink, so this must stay 1 with 0 meaning
// grow.
constexpr uint32_t kShrink = 1;

// The unit's row rules, named for the part they play here. All are in bytes.
constexpr uint32_t kAttrMinRowBytes = kAttrMinTransferWidthBytes;
/// The byte position of a row's first pixel must be a multiple of it.
constexpr uint32_t kAttrLeftEdgeAlignment = kAttrTransferWindowAlignment;
/// Not 0: a region is clipped to the window before it is tried.
constexpr uint32_t kAttrClipToWindow = kAttrRoiCompatibilityMode;
/// 0: shrink first, else grow first.
constexpr uint32_t kAttrFitDirection = kAttrFitOptionHorizontal;
/// 0: edge by edge, else size first.
constexpr uint32_t kAttrFitOrder = kAttrFitOptionVertical;

/// An alignment of 0 asks for none.
uint32_t Alignment(uint32_t value)
{
    return value == 0 ? 1 : value;
}

uint32_t RoundUp(uint32_t value, uint32_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

/// Widens the rectangle by `d` columns and moves its left edge back by `back`, not past column 0.
Rect Widen(const Rect& rect, uint32_t d, uint32_t back)
{
    // At column 0 the clamp turns the rest into growth on the right: left 4 and width 20, widened
    // by 8 and moved back 8, give left 0 and width 28, so right goes from 24 to 28.
    const int32_t left = static_cast<int32_t>(U(rect.left) - back);
    return Make(left < 0 ? 0 : U(left), U(rect.top), U(rect.width) + d, U(rect.height));
}

bool IsNegative(uint32_t value)
{
    return static_cast<int32_t>(value) < 0;
}

} // namespace

// Encloses the active quadrants in one rectangle and widens it for the three byte rules in turn,
// repeating until EvaluateROI returns it unchanged. Widths are divided by the scale before they
// are counted in bytes, because a row holds scaled pixels.
void TapDemystify::FitQuadBounds(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    const uint32_t bpp = m_data.bytesPerPixel;
    const uint32_t h = m_data.hScale;

    Rect bounds;
    for (const QuadData& quad : m_data.quads)
        if (quad.IsActive())
            bounds = TapRect::Union(bounds, TapRect::FromKernel(quad.rect));

    bool converged = false;
    for (uint32_t pass = 1; pass <= kMaxFitPasses; ++pass) {
        const uint32_t a = Alignment(ReadU32(kAttrRowAlignment, status));
        uint32_t bytes = U(bounds.width) / h * bpp;
        if (bytes % a != 0) {
            const uint32_t d = (a - bytes % a) / bpp * h;
            bounds = Widen(bounds, d, d);
        }
        const uint32_t m = ReadU32(kAttrMinRowBytes, status);
        bytes = U(bounds.width) / h * bpp;
        if (bytes < m) {
            // Rounding the shortage up to the row alignment keeps the result of the previous step:
            // with an alignment of 64, 128 bytes against a minimum of 200 are short by 72, which
            // becomes 128.
            const uint32_t d = RoundUp(m - bytes, a) / bpp * h;
            bounds = Widen(bounds, d, d);
        }
        const uint32_t e = Alignment(ReadU32(kAttrLeftEdgeAlignment, status));
        const uint32_t leftBytes = U(bounds.left) / h * bpp;
        if (leftBytes % e != 0) {
            // One alignment step in columns. It is 0 when a pixel has more bytes than the
            // alignment, and RoundUp would then divide by 0.
            uint32_t u = a / bpp * h;
            if (u == 0)
                u = 1;
            const uint32_t d = leftBytes % e / bpp * h;
            // Left moves back by d to the boundary while the width grows by whole alignment steps,
            // so the row length stays aligned: with d 2 and u 64, the left edge moves 2 columns
            // and the right edge 62.
            bounds = Widen(bounds, RoundUp(d, u), d);
        }
        const Rect evaluated = m_unit->EvaluateROI(bounds);
        if (SameArea(evaluated, bounds)) {
            converged = true;
            break;
        }
        bounds = evaluated;
    }
    // Stored before the checks, since ValidateTapRects reads and publishes it even after a
    // failure.
    m_data.quadBounds = bounds;

    // The row checks run also when the region-of-interest object never settled, and a failure there is the one
    // reported; they read the rules before that failure is stored.
    const Rect& sync = m_data.syncRect;
    if (!Within(bounds, sync) || IsEmpty(bounds)) {
        const uint32_t minimum = ReadU32(kAttrMinRowBytes, status);
        return vexa::SetError(status, U(sync.width) < minimum ? kErrBadSensorRegion : kErrTapInterleave);
    }
    const uint32_t quadAlignment = Alignment(ReadU32(kAttrQuadAlignment, status));
    for (const QuadData& quad : m_data.quads) {
        if (!quad.IsActive())
            continue;
        // The gap before the quadrant, the quadrant and the gap behind it each have to fill whole
        // alignment units. At 1 byte per pixel and scale 1, bounds from 0 to 128 and a quadrant
        // from 32 to 96 give 32, 64 and 32: an alignment of 16 accepts them, 64 does not.
        const uint32_t pieces[] = {quad.rect.left - U(bounds.left), quad.rect.width, U(bounds.right) - quad.rect.right};
        for (uint32_t piece : pieces)
            if (piece * bpp / h % quadAlignment != 0)
                return vexa::SetError(status, kErrTapInterleave);
    }
    if (!converged)
        vexa::SetError(status, kErrFitDidNotConverge);
}

Rect TapDemystify::TryFit(const Rect& region, const Rect& window, uint32_t hScale, uint32_t vScale, int32_t& status)
{
    if (vexa::Failed(status))
        return Rect();
    const bool clip = ReadU32(kAttrClipToWindow, status) != 0;
    const Rect result = Reset(clip, region, window, hScale, vScale, status);
    // Each step works on what the one before left in m_data, so the order is fixed. A failure is
    // passed along in status, and FitQuadBounds does nothing then.
    CalcTapRects(status);
    CalcQuadRects(status);
    FitQuadBounds(status);
    return vexa::Failed(status) ? Rect() : result;
}

Rect TapDemystify::SearchFit(const Rect& region, const Rect& window, uint32_t hScale, uint32_t vScale, uint32_t shrink,
                             uint32_t sizeFirst, int32_t& status)
{
    if (vexa::Failed(status))
        return Rect();
    // Clipping is forced here whatever the unit asks for. This Reset also fills tapCount and
    // fieldMode, which set the reach of the search below.
    const Rect bounds = Reset(true, region, window, hScale, vScale, status);
    if (vexa::Failed(status))
        return Rect();
    const uint32_t xr = ReadU32(kAttrQuadAlignment, status) * hScale;
    const uint32_t yr = m_data.tapCount * vScale * (m_data.fieldMode ? 2 : 1);
    // Edges move inwards when shrinking, outwards otherwise; the arithmetic wraps as the target's does.
    const uint32_t s = shrink == kShrink ? 1u : 0xFFFFFFFFu;
    const uint32_t B_left = U(bounds.left), B_top = U(bounds.top);
    const uint32_t B_width = U(bounds.width), B_height = U(bounds.height);
    const uint32_t B_right = U(bounds.right), B_bottom = U(bounds.bottom);

    Rect found;
    auto accepts = [&](uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
        // Clears the failure of the previous try, without which TryFit would return at once. When
        // nothing is accepted, status is left with the last try's error.
        status = 0;
        found = TryFit(Make(left, top, width, height), window, hScale, vScale, status);
        return !vexa::Failed(status);
    };

    if (sizeFirst == 0) {
        for (uint32_t dl = 0; dl <= xr; ++dl) {
            const uint32_t L = B_left + s * dl;
            if (IsNegative(L) || L >= B_right)
                return Rect();
            for (uint32_t dt = 0; dt <= yr; ++dt) {
                const uint32_t T = B_top + s * dt;
                if (IsNegative(T) || T >= B_bottom)
                    break;
                for (uint32_t dr = 0; dr <= xr; ++dr) {
                    // Both horizontal moves change the width: left 100, width 50, dl 2 and dr 3
                    // give, when shrinking, left 102 and width 45, so right goes from 150 to 147.
                    const uint32_t W = B_width - s * (dl + dr);
                    if (static_cast<int32_t>(W) <= 0)
                        break;
                    // The bottom edge varies fastest and the left edge slowest, and the first
                    // match wins, so reordering the loops changes the answer. An xr of 8 and a yr
                    // of 2 allow 9 * 3 * 9 * 3 = 729 tries.
                    for (uint32_t db = 0; db <= yr; ++db) {
                        const uint32_t H = B_height - s * (dt + db);
                        if (static_cast<int32_t>(H) <= 0)
                            break;
                        if (accepts(L, T, W, H))
                            return found;
                    }
                }
            }
        }
        return Rect();
    }
    // A size is tried at its whole range of offsets before the next one, so keeping the size
    // counts for more than keeping the place. Height gives way before width.
    for (uint32_t dw = 0; dw <= xr; ++dw) {
        const uint32_t W = B_width - s * dw;
        if (static_cast<int32_t>(W) <= 0)
            return Rect();
        for (uint32_t dh = 0; dh <= yr; ++dh) {
            const uint32_t H = B_height - s * dh;
            if (static_cast<int32_t>(H) <= 0)
                break;
            for (uint32_t ox = 0; ox <= xr; ++ox) {
                const uint32_t L = B_left + s * ox;
                if (IsNegative(L))
                    break;
                for (uint32_t oy = 0; oy <= yr; ++oy) {
                    const uint32_t T = B_top + s * oy;
                    if (IsNegative(T))
                        break;
                    if (accepts(L, T, W, H))
                        return found;
                }
            }
        }
    }
    return Rect();
}

Rect TapDemystify::FitRect(const Rect& region, const Rect& window, uint32_t hScale, uint32_t vScale, uint32_t shrink,
                           uint32_t sizeFirst, int32_t& status)
{
    if (vexa::Failed(status))
        return Rect();
    const Rect direct = TryFit(region, window, hScale, vScale, status);
    if (!vexa::Failed(status))
        return direct;
    status = 0;
    const Rect searched = SearchFit(region, window, hScale, vScale, shrink, sizeFirst, status);
    return vexa::Failed(status) ? Rect() : searched;
}

Rect TapDemystify::FitAcqWindow(const Rect& region, const Rect& window, uint32_t hScale, uint32_t vScale,
                                int32_t& status)
{
    if (vexa::Failed(status))
        return Rect();
    const uint32_t shrink = ReadU32(kAttrFitDirection, status) == 0 ? kShrink : 0;
    const uint32_t sizeFirst = ReadU32(kAttrFitOrder, status) != 0 ? 1 : 0;
    Rect fitted = FitRect(region, window, hScale, vScale, shrink, sizeFirst, status);
    if (!vexa::Failed(status))
        return fitted;
    status = 0;
    fitted = FitRect(region, window, hScale, vScale, kShrink - shrink, sizeFirst, status);
    if (!vexa::Failed(status))
        return fitted;
    // The last resort gives up the requested region. It shrinks, because FinishReset refuses or
    // clips what lies outside the window.
    status = 0;
    return FitRect(window, window, hScale, vScale, kShrink, sizeFirst, status);
}

Rect TapDemystify::GetFittedAcqWindow(const Rect& rect, int32_t& status)
{
    if (vexa::Failed(status))
        return Rect();
    const Rect region = ScaleAcqRect(rect, false);
    const Rect window = ReadRect(kAttrCameraMaxImageRect, status);
    return ScaleAcqRect(FitAcqWindow(region, window, 1, 1, status), true);
}

Rect TapDemystify::FitAcqWindowForUnit(const Rect& rect, uint32_t shrink, uint32_t sizeFirst, int32_t& status)
{
    if (vexa::Failed(status))
        return Rect();
    const Rect region = ScaleAcqRect(rect, false);
    const Rect window = ReadRect(kAttrCameraMaxImageRect, status);
    // Direction and order come from the caller, and there is no second direction or whole window
    // to fall back on as in FitAcqWindow.
    return ScaleAcqRect(FitRect(region, window, 1, 1, shrink, sizeFirst, status), true);
}

void TapDemystify::ValidateTapRects(int32_t& status)
{
    m_computed = false;
    const Rect region = ReadRect(kAttrUserRect, status);
    const Rect window = ReadRect(kAttrAcqWindowRect, status);
    const uint32_t hScale = ReadU32(kAttrHorizontalScaling, status);
    const uint32_t vScale = ReadU32(kAttrVerticalScaling, status);
    const Rect fitted = TryFit(region, window, hScale, vScale, status);

    uint32_t active = 0;
    for (const QuadData& quad : m_data.quads)
        if (quad.IsActive())
            ++active;
    // One quadrant that fills each destination row exactly, in the order rows are stored, needs no reordering.
    const QuadData& first = m_data.quads[0];
    const Rect& bounds = m_data.quadBounds;
    const uint32_t bpp = m_data.bytesPerPixel;
    const uint32_t h = m_data.hScale;
    // Tested in this order; a test runs only when those before it held.
    const bool inOrder = active == 1 && h != 0 && (first.rect.left - U(bounds.left)) * bpp / h == 0 &&
                         (U(bounds.right) - first.rect.right) * bpp / h == 0 &&
                         U(fitted.width) == ReadU32(kAttrRowPixels, status) &&
                         U(bounds.width) / h * bpp * active == ReadU32(kAttrRowBytes, status) &&
                         TapDirection::ReadsTopDown(first.direction) == !m_data.verticalInvert;
    // For example, a 640-column row at 2 bytes per pixel and scale 1 must match a row length of
    // 1280. A tap that reads from the bottom counts as in order only with verticalInvert set.
    m_data.needsReorder = !inOrder;

    // A copy, so later fits that overwrite m_data do not alter what CopyTapData returns.
    m_published = m_data;
    // Evaluated last, because the row attributes read above can still fail.
    m_computed = !vexa::Failed(status);
}
