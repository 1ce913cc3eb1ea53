/*
 * Writes a set of attributes as a count followed by their records, and reads it back either as a
 * new set or as changes to the attributes already held. Each record is left to Attribute::Save and
 * Attribute::Load; this code handles the count and the keys.
 */
#include "vexacfgs/source/ConfigSession/AttributeMap.h"

#include <new>

ConfigStatus AttributeMap::Save(ByteStream_struct& stream, bool allComponents) const
{
    // Holds the count's place, since the number of attributes that travel is known only after the
    // loop. The real count is then written at offset 0, so the map has to be the first thing in
    // the stream.
    ConfigStatus status = ByteStreamWrite<uint32_t>(stream, 0);
    uint32_t count = 0;
    for (auto it = begin(); status == kCfgOk && it != end(); ++it) {
        if (!it->second || (!allComponents && it->second->IsDirty() == 0))
            continue;
        status = it->second->Save(stream, allComponents);
        ++count;
    }
    ByteStreamWriteAt(stream, count, 0);
    return status;
}

ConfigStatus AttributeMap::Load(ByteStream_struct& stream, bool replace)
{
    if (replace) {
        // The old attributes go before anything is read, so a failed replacement does not bring
        // them back.
        clear();
        // A record can only be rebuilt from a stream set up for reading.
        if (stream.cursor == nullptr)
            return kCfgErrBadPointer;
    }
    uint32_t count = 0;
    ConfigStatus status = ByteStreamRead(count, stream);
    for (uint32_t i = 0; status == kCfgOk && i < count; ++i) {
        if (replace) {
            std::unique_ptr<Attribute> attribute;
            status = CreateAttributeFromStream(attribute, stream);
            if (status != kCfgOk)
                break;
            // Taken before the call below, whose arguments may be evaluated in an order that
            // empties `attribute` first.
            const uint32_t key = attribute->GetKey();
            try {
                emplace(key, std::shared_ptr<Attribute>(std::move(attribute)));
            } catch (const std::bad_alloc&) {
                status = kCfgErrOutOfMemory;
            }
            continue;
        }
        uint32_t key = 0;
        status = ByteStreamRead(key, stream);
        if (status != kCfgOk)
            break;
        const auto it = find(key);
        // A key not held here ends the load; changes from earlier records stay in place.
        if (it == end() || !it->second)
            return kCfgErrUnknownAttributeType;
        status = it->second->Load(stream, false);
    }
    return status;
}

ConfigStatus AttributeMap::CreateAttributeFromStream(std::unique_ptr<Attribute>& out, ByteStream_struct& stream)
{
    out.reset();
    if (stream.cursor == nullptr)
        return kCfgErrBadPointer;
    uint32_t key = 0;
    VEXAcfgAttrType type{};
    ConfigStatus status = ByteStreamRead(key, stream);
    if (status == kCfgOk)
        status = ByteStreamRead(type, stream);
    std::unique_ptr<Attribute> attribute;
    // Only the value component is made here; the others come from the record.
    if (status == kCfgOk)
        status = CreateAttribute(attribute, type, false);
    if (status != kCfgOk)
        return status;
    attribute->SetKey(key);
    status = attribute->Load(stream, true);
    // `out` is filled only after a complete load, so a half-read attribute is dropped here.
    if (status == kCfgOk)
        out = std::move(attribute);
    return status;
}
