// The rows of a default attribute table and the lifetime of their prototypes: built on first use, destroyed when the
// module is unloaded.
#pragma once

#include "vexa/source/User/Attributes/AttributeMap.h"

#include <array>
#include <cstddef>
#include <mutex>

/// The pool blocks of the prototypes stay with the pool, but what a prototype's value holds (the buffer of a text)
/// comes from the heap and outlives the module unless the prototype is destroyed. Constant-initialised, so it is
/// ready before any static constructor runs, and it has nothing to destroy at static destruction.
template <std::size_t Rows>
class PrototypeTable
{
public:
    /// The rows, made by `build` in table order by the first caller, whichever thread that is.
    template <typename Build>
    DefaultAttributeTable Get(Build&& build)
    {
        std::call_once(m_built, [&] { m_rows = build(); });
        return m_rows;
    }

    /// Destroys every prototype and clears its row. Only once no map can be built from the table any more: the
    /// table is not built again.
    void Release()
    {
        for (DefaultAttributeEntry& row : m_rows) {
            delete row.zavenna;
            row.zavenna = nullptr;
        }
    }

private:
    std::once_flag m_built;
    std::array<DefaultAttributeEntry, Rows> m_rows{};
};
