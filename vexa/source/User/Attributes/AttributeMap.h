// The attributes of one owner (a board or an acquisition unit), by id, built from a default attribute table; and the
// operations on all of them at once: the attribute file, the key lists and validation.
#pragma once

#include "vexa/source/User/Attributes/TypedAttribute.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <vector>

/// A row of a default attribute table: the id and one prototype per board family; null where the family has no
/// attribute of that id. This driver has one family.
struct DefaultAttributeEntry
{
    uint32_t id;
    Attribute* zavenna;
};

/// The column of a board family, as the board names it.
using DefaultAttributeMember = Attribute* DefaultAttributeEntry::*;

using DefaultAttributeTable = std::span<const DefaultAttributeEntry>;

/// One entry of a map, as callers see it.
struct AttributeKey
{
    uint32_t type; // AttributeType::Enum
    uint32_t id;
};

class AttributeMap
{
public:
    AttributeMap() = default;
    ~AttributeMap() { Clear(); }
    AttributeMap(const AttributeMap&) = delete;
    AttributeMap& operator=(const AttributeMap&) = delete;

    /// Copies for `owner` of every prototype of the column, in table order. Nothing with an error held. A copy that
    /// fails empties the map and keeps its error; a failed insertion empties it with 0xBFF60003.
    void Build(void* owner, const DefaultAttributeEntry* begin, const DefaultAttributeEntry* end,
               DefaultAttributeMember member, int32_t& status);
    void Build(void* owner, DefaultAttributeTable table, DefaultAttributeMember member, int32_t& status)
    {
        Build(owner, table.data(), table.data() + table.size(), member, status);
    }
    /// Destroys every attribute, in id order.
    void Clear();

    /// The entry count, then one line per entry in id order: the id, a blank and the value text. Nothing is
    /// reported: every attribute writes a value, whatever it thinks of its owner's state.
    void WriteToStream(FILE* file, int32_t& status) const;
    /// Reads what WriteToStream wrote. An id the map lacks gives 0xBFF60056 and its line is skipped; an entry count
    /// or id that cannot be read, or an early end, stops with 0xBFF6009D; a value that cannot be read gives
    /// 0xBFF6009D and its line is skipped. The entries before the fault are applied.
    void ReadFromStream(FILE* file, int32_t& status);

    /// `*count` in: the room of `keys`; out: the number of entries. A null `keys` only counts; a null `count` is
    /// 0xBFF6009D.
    void GetKeys(AttributeKey* keys, uint32_t* count, int32_t& status) const;
    /// Appends one key per entry, in id order; 0xBFF60003 when the vector cannot grow.
    void CopyInto(std::vector<AttributeKey>& keys, int32_t& status) const;
    /// Validates in id order, stopping at the first error. Nothing with an error held.
    void ValidateAll(int32_t& status);

    /// The entry of `id`, or null.
    Attribute* Find(uint32_t id) const;
    /// The entry of `id`, else the entry under `fallbackId`; null only when the map has neither.
    Attribute* Lookup(uint32_t id, uint32_t fallbackId = kUntypedFallbackId) const;
    /// The entry of `id` when it holds a T, else the catch-all of T; null only when the map has no catch-all.
    template <typename T>
    TypedAttribute<T>* LookupTyped(uint32_t id) const
    {
        if (auto* found = dynamic_cast<TypedAttribute<T>*>(Find(id)))
            return found;
        return dynamic_cast<TypedAttribute<T>*>(Find(AttributeValueTraits<T>::fallbackId));
    }

    uint32_t Count() const { return static_cast<uint32_t>(m_entries.size()); }

private:
    std::map<uint32_t, std::unique_ptr<Attribute>> m_entries;
};

/// The ids that the family gives an attribute to across the tables, less those that callers are not shown. Nothing
/// with an error held; 0xBFF60003 when the set cannot grow.
void GetFilteredKeys(std::initializer_list<DefaultAttributeTable> tables, std::set<uint32_t>& keys, int32_t& status);
