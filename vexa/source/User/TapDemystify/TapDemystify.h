// The tap geometry of an acquisition unit: for a multi-tap camera, which part of the region each tap delivers, how
// the taps' pixels combine into quadrants of the destination buffer, and whether the pixels must be reordered. One
// subclass per camera layout supplies the layout's checks and arithmetic; this class holds the steps they share,
// the fitting of rectangles to the geometry and the published result that the unit hands to the kernel side.
#pragma once

#include "vexa/source/User/TapDemystify/TapGeometryHost.h"

#include "vexa/shared/Rect.h"
#include "vexa/source/Kernel/Interface/KernelTypes.h"

#include <cstdint>

using QVVEXAShared::Rect;

inline constexpr uint32_t kMaxTaps = 8;

/// The corner at which a tap starts reading.
namespace TapDirection {
enum Enum : uint32_t
{
    LeftBottom = 0,
    LeftTop = 1,
    RightBottom = 2,
    RightTop = 3,
};
inline bool StartsRight(uint32_t direction)
{
    return direction == RightBottom || direction == RightTop;
}
inline bool StartsBottom(uint32_t direction)
{
    return direction == LeftBottom || direction == RightBottom;
}
inline bool ReadsTopDown(uint32_t direction)
{
    return direction == LeftTop || direction == RightTop;
}
} // namespace TapDirection

/// The layout kinds of the factory.
namespace TapDemystifyKind {
enum Enum : uint32_t
{
    Normal = 0,
    LeftRight = 1,
    TopBottom = 2,
    Adjacent = 3,
    SplitAdjacent = 4,
    Stacked = 5,
    FourQuadrant = 6,
};
} // namespace TapDemystifyKind

struct TapInfo
{
    /// The tap's valid rectangle as the camera describes it.
    Rect validRect;
    /// The part of the current region that the tap delivers, in the tap's own coordinates.
    Rect rect;
    uint32_t direction = TapDirection::LeftBottom;
    /// Data lanes of the board that carry the tap.
    uint32_t dataLanes = 0;
};

/// The computed geometry.
struct TapData
{
    Rect maxImageRect;
    Rect windowRect;
    Rect regionRect;
    Rect syncRect;
    Rect quadBounds;
    TapInfo taps[kMaxTaps];
    QuadData quads[kMaxTaps];
    uint32_t bytesPerPixel = 0;
    uint32_t bitsPerPixel = 0;
    uint32_t hScale = 0;
    uint32_t vScale = 0;
    uint32_t pixelInterleave = 1;
    uint32_t lineInterleave = 1;
    uint32_t tapCount = 0;
    uint32_t activeTapCount = 0;
    uint32_t quadLineGroup = 1;
    bool fieldMode = false;
    bool verticalInvert = false;
    /// Carried for the kernel side.
    bool flag = false;
    bool needsReorder = true;
};

/// Rectangle arithmetic in the target's unsigned 32-bit words: right and bottom follow every change.
namespace TapRect {
inline uint32_t U(int32_t value)
{
    return static_cast<uint32_t>(value);
}
inline Rect Make(uint32_t left, uint32_t top, uint32_t width, uint32_t height)
{
    return Rect(static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(width),
                static_cast<int32_t>(height));
}
/// The smallest rectangle holding both; an empty rectangle adds nothing.
Rect Union(const Rect& a, const Rect& b);
KernelRect ToKernel(const Rect& rect);
Rect FromKernel(const KernelRect& rect);
} // namespace TapRect

class TapDemystify
{
public:
    explicit TapDemystify(TapGeometryHost* unit);
    virtual ~TapDemystify() = default;
    TapDemystify(const TapDemystify&) = delete;
    TapDemystify& operator=(const TapDemystify&) = delete;

    /// One tap's share of the camera image.
    virtual Rect GetSyncRect() const = 0;
    /// Reads the camera's taps for the region and window and checks the layout; the region as it came, possibly
    /// clipped to the window, or the all-zero Rect with the error.
    virtual Rect Reset(bool clip, const Rect& region, const Rect& window, uint32_t hScale, uint32_t vScale,
                       int32_t& status) = 0;
    virtual void CalcTapRects(int32_t& status) = 0;
    virtual void CalcQuadRects(int32_t& status) = 0;
    /// The window in the layout's own lines; unchanged unless the layout stores fields.
    virtual Rect ScaleAcqRect(const Rect& rect, bool reverse) const;

    static Rect Intersect(const Rect& a, const Rect& b);
    /// `a` lies within `b`: their intersection is `a` in left, top, width and height.
    static bool Within(const Rect& a, const Rect& b);
    static bool SameArea(const Rect& a, const Rect& b);
    static bool IsEmpty(const Rect& rect) { return rect.width == 0 || rect.height == 0; }

    static uint32_t TapValidRectAttrKey(uint32_t tap);
    static uint32_t TapDirAttrKey(uint32_t tap);
    static uint32_t TapDataLanesAttrKey(uint32_t tap);
    static int32_t BadTapValidRectErrorCode(uint32_t tap);

    /// The number of taps of the unit's camera description: its non-empty tap valid rectangles.
    static uint32_t CountTapValidRects(TapGeometryHost* unit);
    /// How many of `count` lines in a row belong to `tap` when `n` taps take lines in turn and the first line has
    /// position `phase` in that turn.
    static uint32_t LinesOfTap(uint32_t n, uint32_t phase, uint32_t count, uint32_t tap);

    TapData CopyTapData() const { return m_published; }
    const TapData& WorkingTapData() const { return m_data; }
    void Invalidate() { m_computed = false; }
    bool IsComputed() const { return m_computed; }

    // Fitting a rectangle to the geometry, and publishing the unit's geometry.

    /// The row test of the quadrants after CalcQuadRects; sets quadBounds.
    void FitQuadBounds(int32_t& status);
    /// One whole attempt for one region: the region as Reset gave it, or the all-zero Rect.
    Rect TryFit(const Rect& region, const Rect& window, uint32_t hScale, uint32_t vScale, int32_t& status);
    /// The first acceptable region near `region`, in the search order callers and saved camera files rely on.
    Rect SearchFit(const Rect& region, const Rect& window, uint32_t hScale, uint32_t vScale, uint32_t shrink,
                   uint32_t sizeFirst, int32_t& status);
    /// The region itself when acceptable, else SearchFit's answer.
    Rect FitRect(const Rect& region, const Rect& window, uint32_t hScale, uint32_t vScale, uint32_t shrink,
                 uint32_t sizeFirst, int32_t& status);
    /// FitRect in the unit's fitting direction and order, then the other direction, then the whole window.
    Rect FitAcqWindow(const Rect& region, const Rect& window, uint32_t hScale, uint32_t vScale, int32_t& status);
    /// The acquisition window fitted into the camera's maximum image at scale 1.
    Rect GetFittedAcqWindow(const Rect& rect, int32_t& status);
    Rect FitAcqWindowForUnit(const Rect& rect, uint32_t shrink, uint32_t sizeFirst, int32_t& status);
    /// Computes the unit's geometry for its current settings and publishes it, failed or not; the computed flag
    /// tells which.
    void ValidateTapRects(int32_t& status);

protected:
    /// The common first step of every Reset.
    void ResetCommon(const Rect& region, const Rect& window, uint32_t hScale, uint32_t vScale, int32_t& status);
    /// The common last step of every Reset; its result is Reset's.
    Rect FinishReset(bool clip, int32_t& status);
    /// The common last step of every CalcTapRects.
    void FinishTapRects(int32_t& status);
    /// The common last step of every CalcQuadRects.
    void CheckQuadRects(int32_t& status);

    uint32_t ReadU32(uint32_t id, int32_t& status) const;
    Rect ReadRect(uint32_t id, int32_t& status) const;
    /// With a status of its own; 0 when the unit lacks the attribute.
    uint32_t ReadU32Quietly(uint32_t id) const;
    Rect ReadRectQuietly(uint32_t id) const;
    /// The unit acquires single fields of an interlaced camera.
    bool ReadsFields() const;
    /// The camera's maximum image cut to one tap's share across or down, by the unit's number of taps.
    Rect SyncShare(bool across) const;
    /// The sync rectangle repeated over the taps lies within the maximum image.
    bool RepeatedSyncFits(uint32_t across, uint32_t down) const;

    TapGeometryHost* m_unit;
    TapData m_data;
    TapData m_published;
    bool m_computed = false;
};

namespace TapDemystifyFactory {
/// A new object of the layout kind, owned by the caller; null with an error held, 0xBFF60073 for a kind above 6,
/// 0xBFF60003 when memory is short.
TapDemystify* Create(TapGeometryHost* unit, uint32_t kind, int32_t& status);
} // namespace TapDemystifyFactory
