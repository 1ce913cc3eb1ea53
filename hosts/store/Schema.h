// The store's schema: the kind of value a property holds, read from its id, and the classes of the tag engine's
// configuration with their bases, so that a class filter also takes the classes derived from it.
#pragma once

#include "qv/bxl/Guid.h"

#include <cstdint>

namespace store {

/// In the order of the alternatives of `Value`, so that a value's index is its kind.
enum class Kind : uint8_t
{
    I32,
    U32,
    F64,
    Text,
    TextArray,
    Reference,
    ReferenceArray,
    Blob,
    /// The object's class, which only reads.
    ClassId,
    None,
};

/// The top byte of an id names the kind; a blob id with the list bit set holds texts.
Kind KindOf(uint32_t property);

/// The property that reads an object's class.
inline constexpr uint32_t kClassProperty = 0xE0C10003;

/// Whether objects of `classId` pass the filter `base`: the class itself or one derived from it. A class the schema
/// does not know passes only itself.
bool IsKindOf(const qv::bxl::Guid& classId, const qv::bxl::Guid& base);

} // namespace store
