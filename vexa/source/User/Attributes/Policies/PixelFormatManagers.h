// The managers of the pixel format and of a multi-tap camera's taps: the image type, the bits per colour component,
// the upper binary threshold, the tap count, the tap readout kind and each tap's data lanes.
#pragma once

#include "vexa/source/User/Attributes/Policies/SimpleManagers.h"

namespace AttributeManagers {

/// The host's image-type code for the bytes per pixel.
struct ImageTypeManager : ReadOnly<uint32_t>
{
    uint32_t Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
};

/// Unset (0xFFFFFFFF), or for a single component, it reads as the bits per pixel shared among the components.
template <typename Validator>
struct BitsPerComponent
{
    static constexpr uint32_t kUnset = 0xFFFFFFFF;

    Validator validator;
    uint32_t value = kUnset;

    void Bind(AcqUnitAttributeOwner*) { value = kUnset; }
    uint32_t Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
    void WriteNow(AcqUnitAttributeOwner*, const uint32_t& next, int32_t&) { value = next; }
    void WriteLater(AcqUnitAttributeOwner*, const uint32_t& next, int32_t&) { value = next; }
    /// 0xBFF60080 for more bits than the pixel holds, or a value outside the list.
    void Check(AcqUnitAttributeOwner* unit, int32_t& status) const;

private:
    bool Exempt(AcqUnitAttributeOwner* unit) const;
};

/// Until the user sets it, the largest value a component holds.
struct BinThresholdHigh
{
    uint32_t value = 0;
    bool userSet = false;

    void Bind(AcqUnitAttributeOwner*)
    {
        value = 0;
        userSet = false;
    }
    uint32_t Read(AcqUnitAttributeOwner* unit, int32_t&) const;
    void WriteNow(AcqUnitAttributeOwner*, const uint32_t&, int32_t&) {}
    void WriteLater(AcqUnitAttributeOwner*, const uint32_t& next, int32_t&)
    {
        value = next;
        userSet = true;
    }
    /// 0xBFF60083 above the component's range.
    void Check(AcqUnitAttributeOwner* unit, int32_t& status) const;
};

/// The taps that the camera defines, from its tap rectangles.
template <typename Validator>
struct NumTaps : ReadOnly<uint32_t>
{
    Validator validator;

    uint32_t Read(AcqUnitAttributeOwner* unit, int32_t&) const { return unit->CountTapValidRects(); }
    void Check(AcqUnitAttributeOwner* unit, int32_t& status) const
    {
        validator.Check(unit->CountTapValidRects(), unit, status);
    }
};

/// Selects the unit's tap-geometry object; a unit's copy installs the kind it starts with.
struct TapDemystifyType
{
    uint32_t kind = 0;

    void Bind(AcqUnitAttributeOwner* unit);
    uint32_t Read(AcqUnitAttributeOwner*, int32_t&) const { return kind; }
    void WriteNow(AcqUnitAttributeOwner*, const uint32_t&, int32_t&) {}
    /// The kind is stored even when the unit refuses it (0xBFF60073).
    void WriteLater(AcqUnitAttributeOwner* unit, const uint32_t& next, int32_t& status);
    void Check(AcqUnitAttributeOwner*, int32_t&) {}
};

/// The data lanes, one bit each, that carry tap `tap` of a monochrome camera.
struct MonoTapDatalane : ReadOnly<uint32_t>
{
    uint32_t tap;

    uint32_t Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
};

extern template struct BitsPerComponent<AttributeValidators::EqualToListElement<uint32_t>>;

} // namespace AttributeManagers
