// All attributes of a device, by key, and their stream form: a count, then the attribute records in key order.
#pragma once

#include "vexacfgs/source/ConfigSession/Attribute.h"

#include <map>
#include <memory>

class AttributeMap : public std::map<uint32_t, std::shared_ptr<Attribute>>
{
public:
    virtual ~AttributeMap() = default;

    /// Writes the map, which must start the stream: its count is patched at offset 0. Without allComponents only the
    /// dirty attributes travel, each with its dirty components.
    ConfigStatus Save(ByteStream_struct& stream, bool allComponents) const;
    /// With replace the map becomes the record's attributes, each clean; a key that comes twice keeps its first
    /// attribute. Without, each record updates the attribute of its key, and an unknown key ends the load with
    /// kCfgErrUnknownAttributeType, the attributes before it updated. A stream without a read position empties the
    /// map and gives kCfgErrBadPointer when it would be rebuilt.
    ConfigStatus Load(ByteStream_struct& stream, bool replace);

    /// Reads a record's key and type, makes the attribute and lets it read the rest.
    static ConfigStatus CreateAttributeFromStream(std::unique_ptr<Attribute>& out, ByteStream_struct& stream);
};
