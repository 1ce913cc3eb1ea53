// The interface type that a camera-file section or interface action applies to: a type word and a mask of the
// positions that must match.
#pragma once

#include <cstdint>

struct InterfaceType
{
    uint32_t type = 0;
    uint32_t mask = 0;

    /// Both sides agree on the positions that both of them fix.
    bool Matches(const InterfaceType& key) const
    {
        return (mask & key.type) == (type & mask) && (key.mask & type) == (key.type & key.mask);
    }

    bool operator==(const InterfaceType&) const = default;
};
