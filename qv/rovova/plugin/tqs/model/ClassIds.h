// The store classes of the tag engine's configuration. Objects are created with these ids, and reference arrays are
// read with them as class filters.
#pragma once

#include "qv/bxl/Guid.h"

namespace qv::tagger::config::tqs {

namespace detail {
inline constexpr bxl::Guid::Tail kClassIdTail{0x80, 0xDA, 0x87, 0xB1, 0x3D, 0xD1, 0xC8, 0xE7};
}

/// The base of every class below; observers filter by it.
inline constexpr bxl::Guid TgrRovovaBaseID{0x284BBA63, 0x196C, 0x11DA, detail::kClassIdTail};
inline constexpr bxl::Guid TgrNodeID{0xF9415CC0, 0x196C, 0x11DA, detail::kClassIdTail};
inline constexpr bxl::Guid TgrFolderID{0xB8EBABE4, 0x196E, 0x11DA, detail::kClassIdTail};
inline constexpr bxl::Guid TgrMonadID{0xD2E05ACF, 0x196E, 0x11DA, detail::kClassIdTail};
inline constexpr bxl::Guid TgrProcessID{0x948640E0, 0x196D, 0x11DA, detail::kClassIdTail};
inline constexpr bxl::Guid TgrConnectionID{0xF7A523BB, 0x196F, 0x11DA, detail::kClassIdTail};
inline constexpr bxl::Guid TgrClassID{0x6FAC02D3, 0x196C, 0x11DA, detail::kClassIdTail};
inline constexpr bxl::Guid TgrClassConfigurationID{0x33E1A2DF, 0x196C, 0x11DA, detail::kClassIdTail};
inline constexpr bxl::Guid TgrProjectID{0x8D1327E0, 0x1970, 0x11DA, detail::kClassIdTail};
inline constexpr bxl::Guid TgrSerialPortID{0xCE5509E7, 0x1970, 0x11DA, detail::kClassIdTail};
inline constexpr bxl::Guid TgrRovovaID{0x619299C0, 0x1973, 0x11DA, detail::kClassIdTail};

} // namespace qv::tagger::config::tqs
