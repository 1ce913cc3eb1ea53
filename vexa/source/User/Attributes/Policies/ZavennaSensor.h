// The managers of the camera head's frame timeout, pixel depth and sensor rectangles.
#pragma once

#include "vexa/source/User/Attributes/Policies/SimpleManagers.h"

namespace AttributeManagers {

/// Frames that no trigger paces may take as long as the slowest frame rate allows, plus a second; the user's time-out
/// applies only when a trigger paces them.
struct ZavennaFrameTimeout
{
    uint32_t timeout = 1000;

    uint32_t Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
    void WriteNow(AcqUnitAttributeOwner*, const uint32_t& value, int32_t&) { timeout = value; }
    void WriteLater(AcqUnitAttributeOwner*, const uint32_t& value, int32_t&) { timeout = value; }
    void Check(AcqUnitAttributeOwner*, int32_t&) {}
};

/// Bits per pixel; until it is set, the board's data width, taken on first use.
struct ZavennaBitsPerPixel
{
    mutable uint32_t value = 0;
    mutable bool present = false;

    void Bind(AcqUnitAttributeOwner*)
    {
        value = 0;
        present = false;
    }
    uint32_t Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
    void WriteNow(AcqUnitAttributeOwner*, const uint32_t& next, int32_t&) { Store(next); }
    void WriteLater(AcqUnitAttributeOwner*, const uint32_t& next, int32_t&) { Store(next); }
    /// 0xBFF600FE for 7 bits or fewer, or more than the board's data width.
    void Check(AcqUnitAttributeOwner* unit, int32_t& status) const;

private:
    void Store(uint32_t next)
    {
        value = next;
        present = true;
    }
};

struct ZavennaSyncRect : ReadOnly<Rect>
{
    Rect Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
};

/// Starts as the sensor's full image of the unit; binning and partial scan rescale its height.
struct ZavennaMaxImageRect
{
    Rect rect;

    void Bind(AcqUnitAttributeOwner* unit);
    Rect Read(AcqUnitAttributeOwner*, int32_t&) const { return rect; }
    void WriteNow(AcqUnitAttributeOwner*, const Rect& value, int32_t&) { rect = value; }
    void WriteLater(AcqUnitAttributeOwner*, const Rect& value, int32_t&) { rect = value; }
    /// At the origin and within the sensor area that binning and partial scan leave; 0xBFF60072 otherwise.
    void Check(AcqUnitAttributeOwner* unit, int32_t& status) const;
};

} // namespace AttributeManagers
