// Reading and writing one attribute of a board's or a unit's map through its own rules. An id the map lacks reaches
// the map's catch-all of the type, which refuses with 0xBFF60056.
#pragma once

#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/Attributes/AttributeMap.h"

template <typename T>
T ReadMapAttribute(const AttributeMap& map, uint32_t id, int32_t& status)
{
    if (TypedAttribute<T>* attribute = map.LookupTyped<T>(id))
        return attribute->Get(status);
    vexa::SetError(status, kErrAttributeNotSupported);
    return ZeroValue<T>();
}

/// Does nothing when the status holds an error.
template <typename T>
void WriteMapAttribute(AttributeMap& map, uint32_t id, const T& value, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    if (TypedAttribute<T>* attribute = map.LookupTyped<T>(id))
        return attribute->Set(value, status);
    vexa::SetError(status, kErrAttributeNotSupported);
}

/// With a status of its own: the value, or `absent` when the map refuses the read.
template <typename T>
T ReadMapAttributeOr(const AttributeMap& map, uint32_t id, const T& absent)
{
    int32_t own = 0;
    const T value = ReadMapAttribute<T>(map, id, own);
    return vexa::Failed(own) ? absent : value;
}
