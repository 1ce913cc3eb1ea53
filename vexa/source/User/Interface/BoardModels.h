// The board models that the interface files treat apart, by their PCI identifiers (device in the high half, vendor in
// the low half): two of the 8320, which keeps the flat file layout and no active file, and two of a second model that
// is handled like it but gives no values from its units. The identifiers are a setting of the product build.
#pragma once

#include "vexa/VexaTypes.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace BoardModels {

inline constexpr std::array<uint32_t, 2> k8320PciIds = {0x83205156, 0x83215156};
inline constexpr std::array<uint32_t, 2> kFlatModelPciIds = {0x83225156, 0x83235156};

inline uint32_t PciId(const ConfigurationInfo& configuration)
{
    return (uint32_t{configuration.pciDeviceId} << 16) | configuration.pciVendorId;
}

inline bool Is8320(uint32_t pciId)
{
    return std::find(k8320PciIds.begin(), k8320PciIds.end(), pciId) != k8320PciIds.end();
}

inline bool IsFlatModel(uint32_t pciId)
{
    return std::find(kFlatModelPciIds.begin(), kFlatModelPciIds.end(), pciId) != kFlatModelPciIds.end();
}

/// One of the four models whose interface files are deployed on every call.
inline bool IsFixedModel(uint32_t pciId)
{
    return Is8320(pciId) || IsFlatModel(pciId);
}

} // namespace BoardModels
