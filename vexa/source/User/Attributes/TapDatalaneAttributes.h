// The per-tap attributes of a tap's first data lane, shared by the tap-lane managers and the camera files.
#pragma once

#include <array>
#include <cstdint>

#include "vexa/VexaAttributes.h"

inline constexpr uint32_t kTapTableSize = 8;
/// A first data lane that names none: readers take the tap's own index.
inline constexpr uint32_t kNoDatalane = 0xFFFFFFFF;

/// Per tap, the unit attribute of its first data lane.
inline constexpr std::array<uint32_t, kTapTableSize> tapFirstDatalaneAttr = {
    kAttrTapFirstDatalane0, kAttrTapFirstDatalane1, kAttrTapFirstDatalane2, kAttrTapFirstDatalane3,
    kAttrTapFirstDatalane4, kAttrTapFirstDatalane5, kAttrTapFirstDatalane6, kAttrTapFirstDatalane7,
};
