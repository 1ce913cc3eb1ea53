// The camera head's partial-scan and binning modes: each cuts the sensor lines that an image keeps, so changing one
// rescales the image rectangles of the unit. The two exclude each other.
#pragma once

#include "vexa/source/User/Attributes/Policies/SimpleManagers.h"

#include "vexa/VexaAttributes.h"

namespace AttributeManagers {

/// The stored scan or binning mode: a value in range, and the last value in range that it held, from which the
/// next change scales even after an out-of-range value was stored.
struct ModeSetting : Simple<uint32_t, AttributeValidators::InRange<uint32_t>>
{
    uint32_t lastInRange = 0;

    void WriteNow(AcqUnitAttributeOwner* unit, const uint32_t& next, int32_t& status)
    {
        Simple::WriteNow(unit, next, status);
        Remember();
    }
    void WriteLater(AcqUnitAttributeOwner* unit, const uint32_t& next, int32_t& status)
    {
        Simple::WriteLater(unit, next, status);
        Remember();
    }

private:
    void Remember()
    {
        if (value >= validator.minimum && value <= validator.maximum)
            lastInRange = value;
    }
};

/// Partial scan (0x3FF601B7) and binning (0x3FF601B8) show the scan mode and the binning mode attribute.
template <uint32_t ModeId>
struct ZavennaScanMode
{
    uint32_t Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
    void WriteNow(AcqUnitAttributeOwner* unit, const uint32_t& value, int32_t& status) { Write(unit, value, status); }
    void WriteLater(AcqUnitAttributeOwner* unit, const uint32_t& value, int32_t& status) { Write(unit, value, status); }
    void Check(AcqUnitAttributeOwner* unit, int32_t& status);

private:
    void Write(AcqUnitAttributeOwner* unit, uint32_t value, int32_t& status);
};

using ZavennaPartialScan = ZavennaScanMode<kAttrScanMode>;
using ZavennaBinning = ZavennaScanMode<kAttrBinningMode>;

extern template struct ZavennaScanMode<kAttrScanMode>;
extern template struct ZavennaScanMode<kAttrBinningMode>;

/// Scales the height of the sensor area and makes it the acquisition window; the stored user rectangle no longer
/// fits and is cleared. On an error every rectangle returns to what it was.
void ScaleImageHeight(AcqUnitAttributeOwner* unit, float factor, int32_t& status);

} // namespace AttributeManagers
