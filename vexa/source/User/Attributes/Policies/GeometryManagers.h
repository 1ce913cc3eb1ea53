// The managers of the acquisition window, the user rectangle, their per-dimension views, the ROI compatibility mode
// and the line map. A configured unit ignores geometry writes: its ring buffers were sized for the geometry it has.
#pragma once

#include "vexa/source/User/Attributes/Policies/SimpleManagers.h"

namespace AttributeManagers {

/// The dimensions of a rectangle as the per-dimension attributes number them.
namespace RectDimension {
enum Enum : uint32_t
{
    Left = 0,
    Top = 1,
    Width = 2,
    Height = 3,
};
} // namespace RectDimension

/// The area of the camera image that the board digitises; until it is written, the camera's maximum image.
struct AcqWindowRect
{
    mutable Rect value;
    mutable bool initialised = false;

    /// Fitted to the tap geometry while the ROI compatibility mode is on; the stored window stays as it is.
    Rect Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
    void WriteNow(AcqUnitAttributeOwner*, const Rect&, int32_t&) {}
    void WriteLater(AcqUnitAttributeOwner*, const Rect& next, int32_t&)
    {
        value = next;
        initialised = true;
    }
    void Check(AcqUnitAttributeOwner*, int32_t&) {}
};

/// The caller's region within the acquisition window, stored in attribute 0x3FF60534; unset, it is the whole window.
struct UserRect
{
    Rect Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
    void WriteNow(AcqUnitAttributeOwner*, const Rect&, int32_t&) {}
    void WriteLater(AcqUnitAttributeOwner* unit, const Rect& next, int32_t& status);
    void Check(AcqUnitAttributeOwner*, int32_t&) {}
};

/// One dimension of another rectangle attribute of the unit.
struct RedirectRectDimension
{
    uint32_t rectId;
    uint32_t dimension;

    uint32_t Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
    void WriteNow(AcqUnitAttributeOwner*, const uint32_t&, int32_t&) {}
    /// Writes nothing once the rectangle's read has failed.
    void WriteLater(AcqUnitAttributeOwner* unit, const uint32_t& value, int32_t& status);
    void Check(AcqUnitAttributeOwner*, int32_t&) {}
};

/// One dimension of the user rectangle; a write stores the rectangle fitted within the acquisition window.
struct AlignedUserRectDimension
{
    uint32_t dimension;

    uint32_t Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
    void WriteNow(AcqUnitAttributeOwner*, const uint32_t&, int32_t&) {}
    /// Writes nothing when no fit exists, and the fit's error reaches the caller.
    void WriteLater(AcqUnitAttributeOwner* unit, const uint32_t& value, int32_t& status);
    void Check(AcqUnitAttributeOwner*, int32_t&) {}
};

/// On where the driver's registry says so, or where the user turned it on.
struct ROICompatibilityMode
{
    mutable bool checked = false;
    mutable bool registry = false;
    bool user = false;

    uint32_t Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
    void WriteNow(AcqUnitAttributeOwner*, const uint32_t& value, int32_t&) { user = value != 0; }
    void WriteLater(AcqUnitAttributeOwner*, const uint32_t& value, int32_t&) { user = value != 0; }
    void Check(AcqUnitAttributeOwner*, int32_t&) {}
};

/// This unit cannot remap lines: only the identity map validates.
struct LineMapUnmappable
{
    AttrVector64 map;

    static LineMapUnmappable Identity();

    AttrVector64 Read(AcqUnitAttributeOwner*, int32_t&) const { return map; }
    void WriteNow(AcqUnitAttributeOwner*, const AttrVector64&, int32_t&) {}
    void WriteLater(AcqUnitAttributeOwner*, const AttrVector64& next, int32_t&) { map = next; }
    void Check(AcqUnitAttributeOwner*, int32_t& status) const;
};

} // namespace AttributeManagers
