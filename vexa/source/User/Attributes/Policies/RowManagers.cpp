/*
 * Computes row layout, interlacing and scaling from other attributes of the same unit, so a change
 * to one shows in the next read of those built on it. Bit depth gives bytes per pixel, which times
 * row pixels gives row bytes; a write of row bytes runs that path backwards and ends in the
 * row-pixels override. Reads and writes go through the attribute map, so each target's own gate
 * applies.
 */
#include "vexa/source/User/Attributes/Policies/RowManagers.h"

#include "vexa/VexaAttributes.h"

namespace AttributeManagers {

namespace {

// Writing this value as the row pixels removes the override, and the width of the user rectangle
// applies again.
constexpr uint32_t kNoRowPixelsOverride = 0xFFFFFFFF;
constexpr uint32_t kBitsPerByte = 8;

/// Sync sources under which a camera's interlacing is not used.
bool VetoesInterlacing(int32_t syncSource)
{
    return syncSource >= -5 && syncSource <= -3;
}

constexpr uint32_t kFrameMode = 1;
constexpr uint32_t kFieldMode = 0;

} // namespace

uint32_t RowPixels::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    const uint32_t override = ReadAttribute<uint32_t>(unit, kAttrRowPixelsOverride, status);
    if (override != kNoRowPixelsOverride)
        return override;
    return ReadAttribute<uint32_t>(unit, kAttrRoiWidth, status);
}

void RowPixels::WriteLater(AcqUnitAttributeOwner* unit, const uint32_t& value, int32_t& status)
{
    WriteAttribute<uint32_t>(unit, kAttrRowPixelsOverride, value, status);
}

// Narrow rows are stored by WriteLater and reported here. For the alignment, 100 pixels of 3 bytes
// give 300 row bytes; against an alignment of 8 the remainder is 4, an error.
void RowPixels::Check(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    const uint32_t pixels = Read(unit, status);
    if (pixels < ReadAttribute<uint32_t>(unit, kAttrRoiWidth, status))
        vexa::SetError(status, kErrRowPixelsTooSmall);
    const uint32_t bytes = ReadAttribute<uint32_t>(unit, kAttrRowBytes, status);
    const uint32_t alignment = ReadAttribute<uint32_t>(unit, kAttrQuadAlignment, status);
    // An alignment of 0 asks for none.
    if (alignment != 0 && bytes % alignment != 0)
        vexa::SetError(status, kErrRowBytesMisaligned);
}

uint32_t RowBytes::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    const uint32_t bytesPerPixel = ReadAttribute<uint32_t>(unit, kAttrBytesPerPixel, status);
    return bytesPerPixel * ReadAttribute<uint32_t>(unit, kAttrRowPixels, status);
}

void RowBytes::WriteLater(AcqUnitAttributeOwner* unit, const uint32_t& value, int32_t& status)
{
    const uint32_t bytesPerPixel = ReadAttribute<uint32_t>(unit, kAttrBytesPerPixel, status);
    // Tested before the depth, so that a failed read is not reported as a bad pixel depth.
    if (vexa::Failed(status))
        return;
    if (bytesPerPixel == 0)
        return vexa::SetError(status, kErrBadPixelDepth);
    // The division drops the remainder: 1000 bytes at 3 per pixel store 333 pixels, which read
    // back as 999 bytes.
    WriteAttribute<uint32_t>(unit, kAttrRowPixels, value / bytesPerPixel, status);
}

uint32_t BytesPerPixel::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    // Rounds up to whole bytes: 10 bits give 17 / 8 = 2, 8 bits give 1, and 0 bits give 0, which
    // RowBytes::WriteLater refuses.
    return (ReadAttribute<uint32_t>(unit, kAttrBitDepth, status) + kBitsPerByte - 1) / kBitsPerByte;
}

uint32_t Interlaced::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    // The sync source is absent from this driver's units; its read must not touch an error the caller holds.
    int32_t own = 0;
    const auto syncSource = static_cast<int32_t>(ReadAttribute<uint32_t>(unit, kAttrSyncSource, own));
    // A sync source that cannot be read vetoes nothing.
    const bool veto = !vexa::Failed(own) && VetoesInterlacing(syncSource);
    const uint32_t camera = ReadAttribute<uint32_t>(unit, kAttrInterlaced, status);
    return camera != 0 && requested && !veto ? 1 : 0;
}

uint32_t FrameFieldInternal::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    return ReadAttribute<uint32_t>(unit, kAttrInterlacedCurrent, status) == 0 ? 0 : mode;
}

void FrameFieldInternal::Check(AcqUnitAttributeOwner*, int32_t& status) const
{
    // Tests the stored mode, not what Read returns, so a bad mode is reported even while the
    // camera is not interlaced.
    if (mode > kFrameMode)
        vexa::SetError(status, kErrBadFrameFieldMode);
}

uint32_t FrameFieldUserOnly::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    return ReadAttribute<uint32_t>(unit, kAttrFrameMode, status);
}

void FrameFieldUserOnly::Write(AcqUnitAttributeOwner* unit, uint32_t value, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    const bool interlaced = ReadAttribute<uint32_t>(unit, kAttrInterlacedCurrent, status) != 0;
    const uint32_t mode = ReadAttribute<uint32_t>(unit, kAttrFrameMode, status);
    // An unchanged mode must not rescale, or repeated writes would keep halving the height. Going
    // from frame to field turns 480 lines into 240, and going back restores 480.
    if (interlaced && mode != value && (value == kFrameMode || value == kFieldMode) &&
        (mode == kFrameMode || mode == kFieldMode)) {
        // A field holds every other line of a frame.
        const uint32_t height = ReadAttribute<uint32_t>(unit, kAttrAcqWindowHeight, status);
        WriteAttribute<uint32_t>(unit, kAttrAcqWindowHeight, value == kFieldMode ? height / 2 : height * 2, status);
    }
    // The mode follows the height, so a refused height leaves the mode as it was.
    if (!vexa::Failed(status))
        WriteAttribute<uint32_t>(unit, kAttrFrameMode, value, status);
}

uint32_t HVScale::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    // The horizontal factor stands for both; a vertical factor set on its own does not show here.
    return ReadAttribute<uint32_t>(unit, kAttrHorizontalScaling, status);
}

void HVScale::WriteLater(AcqUnitAttributeOwner* unit, const uint32_t& value, int32_t& status)
{
    WriteAttribute<uint32_t>(unit, kAttrHorizontalScaling, value, status);
    WriteAttribute<uint32_t>(unit, kAttrVerticalScaling, value, status);
}

} // namespace AttributeManagers
