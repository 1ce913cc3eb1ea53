// The managers of how a line lies in memory (pixels and bytes per row, bytes per pixel), of interlacing and the
// frame/field mode, and of the common scale factor. Most keep no value: they compute or write through.
#pragma once

#include "vexa/source/User/Attributes/Policies/SimpleManagers.h"

namespace AttributeManagers {

/// The override where one is set, else the user rectangle's width.
struct RowPixels
{
    uint32_t Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
    void WriteNow(AcqUnitAttributeOwner*, const uint32_t&, int32_t&) {}
    void WriteLater(AcqUnitAttributeOwner* unit, const uint32_t& value, int32_t& status);
    /// 0xBFF60117 for rows narrower than the user rectangle, 0xBFF60118 for row bytes off the alignment.
    void Check(AcqUnitAttributeOwner* unit, int32_t& status) const;
};

/// Bytes per pixel times row pixels; a write sets the row pixels.
struct RowBytes
{
    uint32_t Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
    void WriteNow(AcqUnitAttributeOwner*, const uint32_t&, int32_t&) {}
    /// 0xBFF600FE and nothing stored while the pixel depth gives no whole byte count to divide by.
    void WriteLater(AcqUnitAttributeOwner* unit, const uint32_t& value, int32_t& status);
    void Check(AcqUnitAttributeOwner*, int32_t&) {}
};

struct BytesPerPixel : ReadOnly<uint32_t>
{
    uint32_t Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
};

/// Interlaced only where the camera is, the user asks for it and the sync source does not forbid it.
struct Interlaced
{
    bool requested = false;

    uint32_t Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
    void WriteNow(AcqUnitAttributeOwner*, const uint32_t& value, int32_t&) { requested = value != 0; }
    void WriteLater(AcqUnitAttributeOwner*, const uint32_t& value, int32_t&) { requested = value != 0; }
    void Check(AcqUnitAttributeOwner*, int32_t&) {}
};

/// The frame/field mode: 1 frame, 0 field; a camera that is not interlaced reads 0.
struct FrameFieldInternal
{
    uint32_t mode = 0;

    uint32_t Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
    void WriteNow(AcqUnitAttributeOwner*, const uint32_t& value, int32_t&) { mode = value; }
    void WriteLater(AcqUnitAttributeOwner*, const uint32_t& value, int32_t&) { mode = value; }
    /// 0xBFF60055 for a mode other than 0 and 1.
    void Check(AcqUnitAttributeOwner*, int32_t& status) const;
};

/// The frame/field mode as the user changes it: a change halves or doubles the acquisition window's height.
struct FrameFieldUserOnly
{
    uint32_t Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
    void WriteNow(AcqUnitAttributeOwner* unit, const uint32_t& value, int32_t& status) { Write(unit, value, status); }
    void WriteLater(AcqUnitAttributeOwner* unit, const uint32_t& value, int32_t& status) { Write(unit, value, status); }
    void Check(AcqUnitAttributeOwner*, int32_t&) {}

private:
    static void Write(AcqUnitAttributeOwner* unit, uint32_t value, int32_t& status);
};

/// Both scale factors at once.
struct HVScale
{
    uint32_t Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
    void WriteNow(AcqUnitAttributeOwner*, const uint32_t&, int32_t&) {}
    void WriteLater(AcqUnitAttributeOwner* unit, const uint32_t& value, int32_t& status);
    void Check(AcqUnitAttributeOwner*, int32_t&) {}
};

} // namespace AttributeManagers
