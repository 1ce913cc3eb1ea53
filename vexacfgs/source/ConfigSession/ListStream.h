// The stream form that the lists of records share: a 32-bit count, then the records, each saving and loading itself.
#pragma once

#include "vexacfgs/source/ConfigSession/ByteStream.h"

template <typename List>
ConfigStatus SaveEach(const List& list, ByteStream_struct& stream)
{
    ConfigStatus status = ByteStreamWrite<uint32_t>(stream, static_cast<uint32_t>(list.size()));
    for (auto it = list.begin(); status == kCfgOk && it != list.end(); ++it)
        status = it->Save(stream);
    return status;
}

/// The list becomes the records read. Storage grows only for records that arrived, and the records before a failing
/// one stay.
template <typename List>
ConfigStatus LoadEach(List& list, ByteStream_struct& stream)
{
    list.clear();
    list.shrink_to_fit();
    uint32_t count = 0;
    ConfigStatus status = ByteStreamRead(count, stream);
    for (uint32_t i = 0; status == kCfgOk && i < count; ++i) {
        typename List::value_type record;
        status = record.Load(stream);
        if (status == kCfgOk)
            list.push_back(std::move(record));
    }
    return status;
}
