// The overwrite modes a caller may name. A word that names none is refused before it reaches a unit's buffer lookup.
#pragma once

#include "vexa/VexaEnums.h"

#include <cstdint>

namespace vexa {

inline bool IsOverwriteMode(uint32_t mode)
{
    return mode <= kImgOverwriteGetNewest;
}

} // namespace vexa
