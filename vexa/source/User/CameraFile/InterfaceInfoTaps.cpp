// The translation between a description's old-style tap table and a unit's tap geometry (kind, valid rectangle and
// first data lane per tap).
#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/CameraFile/InterfaceInfo.h"

#include "vexa/source/User/CameraAttributes/CameraUnitAccess.h"
#include "vexa/source/User/TapDemystify/TapDemystify.h"

using QVVEXAShared::Rect;

namespace {

// Bit depths above this carry two taps on lanes that must start even.
constexpr uint32_t kSingleLaneBitDepth = 8;

// Position codes by first data lane, per band layout.
constexpr std::array<uint32_t, 4> positions = {15, 16, 17, 18};
constexpr std::array<uint32_t, 2> halfPositions = {TapPosition::HalfTop, TapPosition::HalfBottom};
constexpr std::array<uint32_t, 4> quadPositions = {11, 12, 13, 14};
constexpr std::array<uint32_t, 8> octPositions = {19, 20, 21, 22, 23, 24, 25, 26};

// Attribute access on the unit's map: an id the map lacks falls back to the map's refusing attribute of the type,
// which reports 0xBFF60056 and reads as zero.
template <typename T>
T Read(InterfaceInfoUnit& unit, uint32_t id, int32_t& status)
{
    return GetCameraTarget<T>(&unit.GetUnitAttributeMap(), id, status);
}

template <typename T>
void Write(InterfaceInfoUnit& unit, uint32_t id, const T& value, int32_t& status)
{
    SetCameraTarget<T>(&unit.GetUnitAttributeMap(), id, value, status);
}

// The layout's kind goes in first: setting it makes the unit create the geometry object for it.
Rect BeginLayout(InterfaceInfoUnit& unit, uint32_t kind, int32_t& status)
{
    Write<uint32_t>(unit, kAttrTapDemystifyType, kind, status);
    return Read<Rect>(unit, kAttrCameraMaxImageRect, status);
}

void SetTap(InterfaceInfoUnit& unit, uint32_t tap, const Rect& rect, int32_t& status)
{
    Write(unit, TapDemystify::TapValidRectAttrKey(tap), rect, status);
}

// The bit depth is read before n is tested, so a failed read reaches status for other tap counts
// too. Two taps at 10 bits give true; two taps at 8 bits, or four at 10, give false.
bool TwoWideTaps(InterfaceInfoUnit& unit, uint32_t n, int32_t& status)
{
    const uint32_t bitDepth = Read<uint32_t>(unit, kAttrBitDepth, status);
    return n == 2 && bitDepth > kSingleLaneBitDepth;
}

// Band layouts: the two taps take lanes 0 and 2.
void FixedLanes(InterfaceInfoUnit& unit, uint32_t n, int32_t& status)
{
    // Unless there are two taps deeper than 8 bits, the unit's first-lane attributes keep the
    // values they had.
    if (!TwoWideTaps(unit, n, status))
        return;
    Write<uint32_t>(unit, tapFirstDatalaneAttr[0], 0, status);
    Write<uint32_t>(unit, tapFirstDatalaneAttr[1], 2, status);
}

// Shared layouts: each tap's lane rounded up to an even one.
void EvenLanes(InterfaceInfoUnit& unit, uint32_t n, int32_t& status)
{
    if (!TwoWideTaps(unit, n, status))
        return;
    for (uint32_t tap = 0; tap < 2; ++tap) {
        const uint32_t lane = Read<uint32_t>(unit, tapFirstDatalaneAttr[tap], status);
        // Adding one and clearing the lowest bit leaves even lanes alone and moves odd ones up: 0
        // stays 0, 1 becomes 2, 2 stays 2, 3 becomes 4. Taps on lanes 0 and 1 therefore end on 0
        // and 2.
        Write<uint32_t>(unit, tapFirstDatalaneAttr[tap], (lane + 1) & ~1u, status);
    }
}

// Rect takes (left, top, width, height).
uint32_t W(const Rect& m)
{
    return static_cast<uint32_t>(m.width);
}
uint32_t H(const Rect& m)
{
    return static_cast<uint32_t>(m.height);
}
// The arguments are paired by axis, left with width and then top with height, which differs from
// Rect's own order. Swapping the two middle ones compiles without complaint, because they share a
// type.
Rect Make(uint32_t left, uint32_t width, uint32_t top, uint32_t height)
{
    return Rect(static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(width),
                static_cast<int32_t>(height));
}

} // namespace

// Only the first tap's position and the tap count decide the kind; the positions of later taps are
// not looked at. EncodeTapConfiguration has to write tables that this function maps back to the
// same kind.
uint32_t InterfaceInfo::ClassifyTaps(uint32_t firstPosition, uint32_t numTaps, bool stacked)
{
    switch (firstPosition) {
    case TapPosition::Normal:
        // The stacked flag counts only together with the Normal position; with any other first
        // position it has no effect.
        if (stacked)
            return TapDemystifyKind::Stacked;
        return numTaps < 2 ? TapDemystifyKind::Normal : TapDemystifyKind::Adjacent;
    case TapPosition::Adjacent:
        // Four Adjacent taps mean two pairs, each pair on its own half of the image. Two or three
        // of them share the whole image instead, and a single one is no different from Normal.
        if (numTaps == 4)
            return TapDemystifyKind::SplitAdjacent;
        return numTaps == 1 ? TapDemystifyKind::Normal : TapDemystifyKind::Adjacent;
    case TapPosition::HalfTop:
    case TapPosition::HalfBottom: return TapDemystifyKind::TopBottom;
    case TapPosition::HalfLeft:
    case TapPosition::HalfRight: return TapDemystifyKind::LeftRight;
    default: break;
    }
    // These tests rely on the position codes of each family being consecutive, with the named
    // first and last codes at the ends.
    if (firstPosition >= TapPosition::QuadTopLeft && firstPosition <= TapPosition::QuadBottomRight)
        return TapDemystifyKind::FourQuadrant;
    if (firstPosition >= TapPosition::QuadHorizontal1 && firstPosition <= TapPosition::QuadHorizontal4)
        return TapDemystifyKind::TopBottom;
    if (firstPosition >= TapPosition::QuadVertical1 && firstPosition <= TapPosition::QuadVertical4)
        return TapDemystifyKind::LeftRight;
    if (firstPosition >= TapPosition::OctHorizontal1 && firstPosition <= TapPosition::OctHorizontal8)
        return TapDemystifyKind::TopBottom;
    // A position outside the cases and ranges above is treated as a single full-image tap and
    // raises no error.
    return TapDemystifyKind::Normal;
}

bool InterfaceInfo::HasMaxImageSize() const
{
    return Holds<Rect>(kAttrMaxImageRect);
}

// Rebuilds the unit's tap rectangles from the description. It does nothing when the description
// holds neither a tap table nor a camera size, so the unit's present geometry then stays.
void InterfaceInfo::DecodeTapConfiguration(InterfaceInfoUnit& unit, int32_t& status) const
{
    const bool hasMaxImageSize = HasMaxImageSize();
    const uint32_t numTaps = GetNumTaps();
    if (!hasMaxImageSize && numTaps == 0)
        return;
    uint32_t n = numTaps;
    uint32_t kind = 0;
    if (numTaps != 0) {
        kind = ClassifyTaps(m_tapPositions[0], numTaps, m_tapIsStacked);
    } else {
        // With a camera size but no tap table, the unit's own kind and tap count are laid out
        // again over the new size. The count must be taken before the loop below empties the
        // rectangles, because it is the number of non-empty ones.
        n = unit.CountTapValidRects();
        kind = Read<uint32_t>(unit, kAttrTapDemystifyType, status);
    }
    // Clearing the whole table first keeps rectangles of an earlier layout with more taps from
    // surviving: going from four taps to two would otherwise leave the last two counted.
    for (uint32_t tap = 0; tap < kTapTableSize; ++tap)
        SetTap(unit, tap, Rect{}, status);
    switch (kind) {
    // Normal and FourQuadrant take no count, as their layouts have exactly one and four taps.
    case TapDemystifyKind::Normal: DecodeNormalTaps(unit, status); break;
    case TapDemystifyKind::LeftRight: DecodeLeftRightTaps(unit, n, status); break;
    case TapDemystifyKind::TopBottom: DecodeTopBottomTaps(unit, n, status); break;
    case TapDemystifyKind::Adjacent: DecodeAdjacentTaps(unit, n, status); break;
    case TapDemystifyKind::SplitAdjacent: DecodeSplitAdjacentTaps(unit, n, status); break;
    case TapDemystifyKind::Stacked: DecodeStackedTaps(unit, n, status); break;
    case TapDemystifyKind::FourQuadrant: DecodeFourQuadrantTaps(unit, status); break;
    default: break;
    }
    // A window of the description's own was applied with the settings; only a camera size alone asks for a fit.
    if (!hasMaxImageSize || Holds<Rect>(kAttrAcqWindowRect))
        return;
    const Rect window = Read<Rect>(unit, kAttrAcqWindowRect, status);
    const Rect camera = Read<Rect>(unit, kAttrCameraMaxImageRect, status);
    // A window that already lies inside the camera's image is kept as it is; the fit runs only for
    // one that sticks out.
    if (TapDemystify::Within(window, camera))
        return;
    const Rect fitted = unit.FitAcqWindowForUnit(window, 1, 0, status);
    Write(unit, kAttrAcqWindowRect, fitted, status);
}

void InterfaceInfo::DecodeNormalTaps(InterfaceInfoUnit& unit, int32_t& status) const
{
    const Rect m = BeginLayout(unit, TapDemystifyKind::Normal, status);
    SetTap(unit, 0, m, status);
}

void InterfaceInfo::DecodeLeftRightTaps(InterfaceInfoUnit& unit, uint32_t n, int32_t& status) const
{
    const Rect m = BeginLayout(unit, TapDemystifyKind::LeftRight, status);
    // A count taken from the unit can be zero, which would make the division below fail.
    if (n != 0) {
        // The share is rounded down, so the bands never reach past the image. A width of 1024 with
        // 4 taps gives 256 each, starting at 0, 256, 512 and 768.
        const uint32_t share = W(m) / n;
        for (uint32_t i = 0; i < n && i < kTapTableSize; ++i)
            SetTap(unit, i, Make(i * share, share, 0, H(m)), status);
    }
    FixedLanes(unit, n, status);
}

void InterfaceInfo::DecodeTopBottomTaps(InterfaceInfoUnit& unit, uint32_t n, int32_t& status) const
{
    const Rect m = BeginLayout(unit, TapDemystifyKind::TopBottom, status);
    if (n != 0) {
        // The same split as for left and right, applied to the height: 480 lines and 2 taps give
        // bands of 240 lines starting at 0 and 240.
        const uint32_t share = H(m) / n;
        for (uint32_t i = 0; i < n && i < kTapTableSize; ++i)
            SetTap(unit, i, Make(0, W(m), i * share, share), status);
    }
    FixedLanes(unit, n, status);
}

void InterfaceInfo::DecodeAdjacentTaps(InterfaceInfoUnit& unit, uint32_t n, int32_t& status) const
{
    const Rect m = BeginLayout(unit, TapDemystifyKind::Adjacent, status);
    // Adjacent taps are not split into bands: each gets the full image rectangle, and only their
    // data lanes tell them apart.
    for (uint32_t i = 0; i < n && i < kTapTableSize; ++i)
        SetTap(unit, i, m, status);
    EvenLanes(unit, n, status);
}

void InterfaceInfo::DecodeSplitAdjacentTaps(InterfaceInfoUnit& unit, uint32_t n, int32_t& status) const
{
    const Rect m = BeginLayout(unit, TapDemystifyKind::SplitAdjacent, status);
    // The first half of the taps covers the left of the image and the rest the right. With n = 4
    // and a width of 1024, taps 0 and 1 start at 0 and taps 2 and 3 at 512, each 512 wide.
    const uint32_t half = n / 2;
    for (uint32_t i = 0; i < n && i < kTapTableSize; ++i) {
        const uint32_t left = i < half ? 0 : W(m) / 2;
        SetTap(unit, i, Make(left, W(m) / 2, 0, H(m)), status);
    }
}

void InterfaceInfo::DecodeStackedTaps(InterfaceInfoUnit& unit, uint32_t n, int32_t& status) const
{
    const Rect m = BeginLayout(unit, TapDemystifyKind::Stacked, status);
    for (uint32_t i = 0; i < n && i < kTapTableSize; ++i)
        SetTap(unit, i, m, status);
    // Stacked taps carry both fields at once: the unit sees a progressive frame.
    Write<uint32_t>(unit, kAttrInterlacedCurrent, 0, status);
    EvenLanes(unit, n, status);
}

void InterfaceInfo::DecodeFourQuadrantTaps(InterfaceInfoUnit& unit, int32_t& status) const
{
    const Rect m = BeginLayout(unit, TapDemystifyKind::FourQuadrant, status);
    const uint32_t w = W(m) / 2;
    const uint32_t h = H(m) / 2;
    // The order is top left, top right, bottom left, bottom right. An image of 640 by 480 gives
    // quadrants of 320 by 240, the last one starting at (320, 240).
    SetTap(unit, 0, Make(0, w, 0, h), status);
    SetTap(unit, 1, Make(w, w, 0, h), status);
    SetTap(unit, 2, Make(0, w, h, h), status);
    SetTap(unit, 3, Make(w, w, h, h), status);
}

// Goes the opposite way to DecodeTapConfiguration: the table and stacked flag are rebuilt from the
// unit's kind, tap count and lanes. Both are reset first, so entries not written below read as
// Unused, and a kind without a case leaves the table entirely Unused.
void InterfaceInfo::EncodeTapConfiguration(InterfaceInfoUnit& unit, int32_t& status)
{
    m_tapPositions.fill(TapPosition::Unused);
    m_tapIsStacked = false;
    const uint32_t n = unit.CountTapValidRects();
    const uint32_t kind = Read<uint32_t>(unit, kAttrTapDemystifyType, status);
    // A lane beyond a position list names no band of it: the tap keeps its own place.
    const auto lane = [&](uint32_t tap, size_t listSize) {
        const uint32_t value = Read<uint32_t>(unit, tapFirstDatalaneAttr[tap], status);
        return value < listSize ? value : tap;
    };
    switch (kind) {
    case TapDemystifyKind::Normal: m_tapPositions[0] = TapPosition::Normal; break;
    case TapDemystifyKind::LeftRight:
        // Two taps get fixed positions without a look at their lanes, so the lanes 0 and 2 that
        // FixedLanes gives to wide taps do not disturb the result.
        if (n == 2) {
            m_tapPositions[0] = TapPosition::HalfLeft;
            m_tapPositions[1] = TapPosition::HalfRight;
        } else {
            // Any other count fills four entries, each chosen by the tap's lane: lanes 2, 3, 0, 1
            // give the codes 17, 18, 15, 16.
            for (uint32_t i = 0; i < positions.size(); ++i)
                m_tapPositions[i] = positions[lane(i, positions.size())];
        }
        break;
    case TapDemystifyKind::TopBottom:
        if (n == 2) {
            m_tapPositions[0] = halfPositions[0];
            m_tapPositions[1] = halfPositions[1];
        } else if (n == 4) {
            for (uint32_t i = 0; i < n; ++i)
                m_tapPositions[i] = quadPositions[lane(i, quadPositions.size())];
        } else {
            for (uint32_t i = 0; i < n && i < kTapTableSize; ++i)
                m_tapPositions[i] = octPositions[lane(i, octPositions.size())];
        }
        break;
    case TapDemystifyKind::Adjacent:
        if (n == 2) {
            m_tapPositions[0] = TapPosition::Adjacent;
            m_tapPositions[1] = TapPosition::Adjacent;
        } else {
            // Four Adjacent entries would classify as SplitAdjacent. Normal entries without the
            // stacked flag classify as Adjacent from two taps on, which keeps the kind through a
            // round trip.
            for (uint32_t i = 0; i < 4; ++i)
                m_tapPositions[i] = TapPosition::Normal;
        }
        break;
    case TapDemystifyKind::SplitAdjacent:
        for (uint32_t i = 0; i < 4; ++i)
            m_tapPositions[i] = TapPosition::Adjacent;
        break;
    case TapDemystifyKind::Stacked:
        for (uint32_t i = 0; i < n && i < kTapTableSize; ++i)
            m_tapPositions[i] = TapPosition::Normal;
        // The flag alone separates this table from that of unstacked Normal taps, which would
        // decode as Adjacent.
        m_tapIsStacked = true;
        break;
    case TapDemystifyKind::FourQuadrant:
        for (uint32_t i = 0; i < 4; ++i)
            m_tapPositions[i] = TapPosition::QuadTopLeft + i;
        break;
    default: break;
    }
}
