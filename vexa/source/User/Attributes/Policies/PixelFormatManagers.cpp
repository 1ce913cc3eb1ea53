/*
 * Derives pixel-format values from other attributes of the unit: the host image type, the bits per
 * component, the upper binary threshold and the data lanes of each tap. Where the user has set no
 * value, the component bits and the threshold are worked out afresh on each read, so they follow
 * changes in the pixel layout. Reads used only to choose a default or a limit take a local status,
 * which keeps their failures from the caller. The tap demystify kind is instead pushed to the
 * unit, and the lane calculation later reads it back as an attribute.
 */
#include "vexa/source/User/Attributes/Policies/PixelFormatManagers.h"

#include "vexa/source/User/Attributes/TapDatalaneAttributes.h"

#include "vexa/VexaAttributes.h"

#include <algorithm>
#include <array>

namespace AttributeManagers {

namespace {

/// Image-type codes of the host, by bytes per pixel.
namespace ImageType {
enum Enum : uint32_t
{
    OneByte = 0,
    TwoBytes = 1,
    FourBytes = 4,
    FourBytesAlternate = 5,
    EightBytes = 6,
};
} // namespace ImageType

/// The output function that makes four-byte pixels the alternate image type.
constexpr uint32_t kAlternateImageOutputFunction = 15;

/// P bits per pixel, N components and X phantom components.
struct Components
{
    uint32_t pixelBits;
    uint32_t count;
    uint32_t phantoms;

    Components(AcqUnitAttributeOwner* unit, int32_t& status)
        : pixelBits(ReadAttribute<uint32_t>(unit, kAttrBitsPerPixel, status)),
          count(ReadAttribute<uint32_t>(unit, kAttrNumComponents, status)),
          phantoms(ReadAttribute<uint32_t>(unit, kAttrNumPhantomComponents, status))
    {}

    /// Added in 64 bits: file values may make the 32-bit sum wrap to 0.
    uint64_t Slots() const { return uint64_t{count} + phantoms; }
};

constexpr uint32_t kWidestComponent = 32;
constexpr uint32_t kPackedPixelBits = 32;
constexpr uint32_t kPackedComponents = 3;

constexpr uint32_t kLanes = 8;
constexpr uint32_t kBitsPerLane = 8;
/// On this board type the second lane of a two-tap camera is lane 1, whatever the file says.
constexpr uint32_t kTwoTapLane1BoardType = 0x8340;
constexpr uint32_t kSplitAdjacentKind = 4;

uint32_t LaneBit(uint64_t lane)
{
    // Lanes past 7 add no bit, which also keeps the shift within range for large attribute values.
    return lane < kLanes ? 1u << lane : 0;
}

} // namespace

uint32_t ImageTypeManager::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    if (vexa::Failed(status))
        return 0;
    switch (ReadAttribute<uint32_t>(unit, kAttrBytesPerPixel, status)) {
    case 1: return ImageType::OneByte;
    case 2: return ImageType::TwoBytes;
    case 4:
        return ReadAttribute<uint32_t>(unit, kAttrStcOutputFunction, status) == kAlternateImageOutputFunction
                   ? ImageType::FourBytesAlternate
                   : ImageType::FourBytes;
    case 8: return ImageType::EightBytes;
    // Any other size, 3 for instance, takes the plain four-byte code.
    default: return ImageType::FourBytes;
    }
}

template <typename Validator>
bool BitsPerComponent<Validator>::Exempt(AcqUnitAttributeOwner* unit) const
{
    int32_t own = 0;
    const Components components(unit, own);
    // In these cases the stored value is neither reported nor checked: none was set, there is a
    // single component without phantoms, or 32-bit pixels hold three components and one phantom.
    return value == kUnset || (components.count == 1 && components.phantoms == 0) ||
           (components.pixelBits == kPackedPixelBits && components.count == kPackedComponents &&
            components.phantoms == 1);
}

template <typename Validator>
uint32_t BitsPerComponent<Validator>::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    if (!Exempt(unit))
        return value;
    const Components components(unit, status);
    // Zero components would otherwise leave a zero divisor.
    if (components.count == 0 || components.Slots() == 0)
        return 0;
    // Phantoms take a share too: 32 bits with 3 components and 1 phantom give 8. The division
    // rounds down, so 32 bits over 3 slots give 10.
    return static_cast<uint32_t>(components.pixelBits / components.Slots());
}

template <typename Validator>
void BitsPerComponent<Validator>::Check(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    if (Exempt(unit))
        return;
    const Components components(unit, status);
    // value x slots > P, without a product that could overflow.
    const uint64_t slots = components.Slots();
    // Rounding down does not change the outcome: with 24 bits in 3 slots 8 passes and 9 fails, and
    // with 32 bits in 3 slots 11 fails, as 33 bits would not fit.
    if (!vexa::Failed(status) && slots != 0 && value > components.pixelBits / slots)
        vexa::SetError(status, kErrBadBitsPerComponent);
    validator.Check(value, unit, status);
}

// The template's members are defined in this source file, so each validator type used elsewhere
// needs an instantiation here to link.
template struct BitsPerComponent<AttributeValidators::EqualToListElement<uint32_t>>;

namespace {

uint32_t ThresholdMaximum(AcqUnitAttributeOwner* unit)
{
    int32_t own = 0;
    const uint32_t bits = ReadAttribute<uint32_t>(unit, kAttrBitsPerComponent, own);
    // 8 bits give 255. Shifting a 32-bit one by 32 or more is undefined, so such widths take the
    // full range directly.
    return bits >= kWidestComponent ? 0xFFFFFFFF : (1u << bits) - 1;
}

} // namespace

uint32_t BinThresholdHigh::Read(AcqUnitAttributeOwner* unit, int32_t&) const
{
    return userSet ? value : ThresholdMaximum(unit);
}

void BinThresholdHigh::Check(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    if (vexa::Failed(status))
        return;
    const uint32_t maximum = ThresholdMaximum(unit);
    // An unset threshold equals the maximum and passes. At 8 bits a set value of 255 passes and
    // 256 fails; narrowing the components later can make a stored value fail.
    if ((userSet ? value : maximum) > maximum)
        vexa::SetError(status, kErrBinaryThresholdHighRange);
}

void TapDemystifyType::Bind(AcqUnitAttributeOwner* unit)
{
    // A refused kind leaves the unit as it is; the copy is made all the same.
    int32_t own = 0;
    if (unit != nullptr)
        unit->SetTapDemystify(kind, own);
}

void TapDemystifyType::WriteLater(AcqUnitAttributeOwner* unit, const uint32_t& next, int32_t& status)
{
    kind = next;
    unit->SetTapDemystify(kind, status);
}

// Builds a bit mask of the lanes that carry one tap. The first lanes of all taps are gathered
// before one is picked, because a column swap exchanges lanes between taps.
uint32_t MonoTapDatalane::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    // The cap keeps the index within the attribute table and the lane array when the unit counts
    // more taps than they hold.
    const uint32_t taps = std::min<uint32_t>(unit->CountTapValidRects(), tapFirstDatalaneAttr.size());
    if (tap >= taps)
        return 0;
    std::array<uint32_t, tapFirstDatalaneAttr.size()> lanes{};
    for (uint32_t i = 0; i < taps; ++i) {
        const uint32_t first = ReadAttribute<uint32_t>(unit, tapFirstDatalaneAttr[i], status);
        // A tap without a lane of its own takes the lane of its index.
        lanes[i] = first == kNoDatalane ? i : first;
    }
    int32_t boardStatus = 0;
    // Lanes 0 and 2 become 0 and 1 here. A failed board read only skips this step, as its status
    // is local. It must precede the swap, which works on the final lanes.
    if (taps == 2 && ReadBoardAttribute<uint32_t>(unit, kAttrBoardType, boardStatus) == kTwoTapLane1BoardType) {
        for (uint32_t i = 0; i < 2; ++i)
            lanes[i] = lanes[i] == 2 ? 1 : lanes[i];
    }
    int32_t swapStatus = 0;
    const uint32_t swap = ReadAttribute<uint32_t>(unit, kAttrSwapColumns, swapStatus);
    // A unit that does not support column swapping simply has none; other failures reach the
    // caller.
    if (swapStatus != kErrAttributeNotSupported)
        vexa::MergeStatus(status, swapStatus);
    if (!vexa::Failed(swapStatus) && swap != 0) {
        auto* end = lanes.data() + taps;
        // With lanes 0, 1, 2, 3, this kind reverses each half to give 1, 0, 3, 2; the other kinds
        // reverse the whole to 3, 2, 1, 0.
        if (ReadAttribute<uint32_t>(unit, kAttrTapDemystifyType, status) == kSplitAdjacentKind) {
            std::reverse(lanes.data(), lanes.data() + taps / 2);
            std::reverse(lanes.data() + taps / 2, end);
        } else {
            std::reverse(lanes.data(), end);
        }
    }
    const uint32_t pixelBits = ReadAttribute<uint32_t>(unit, kAttrBitDepth, status);
    const uint64_t first = lanes[tap];
    uint32_t result = LaneBit(first);
    // One more lane is added for each started 8 bits, up to four in all. At 12 bits a tap starting
    // on lane 2 gives 0x0C; starting on lane 7 it gives 0x80, since lane 8 adds nothing. The
    // 64-bit sum cannot wrap back to a low lane.
    for (uint32_t more = 1; more < 4 && pixelBits > more * kBitsPerLane; ++more)
        result |= LaneBit(first + more);
    return result;
}

} // namespace AttributeManagers
