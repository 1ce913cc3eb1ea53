// The values of store properties, and the objects that hold them.
#pragma once

#include "hosts/store/Schema.h"

#include <map>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace store {

struct Texts
{
    std::vector<std::u16string> texts;
    friend bool operator==(const Texts&, const Texts&) = default;
};

/// A reference that is not set reads as no object.
struct Reference
{
    qv::bxl::Guid id;
    bool set = false;
    friend bool operator==(const Reference&, const Reference&) = default;
};

struct References
{
    std::vector<qv::bxl::Guid> ids;
    friend bool operator==(const References&, const References&) = default;
};

struct Blob
{
    std::vector<uint8_t> bytes;
    friend bool operator==(const Blob&, const Blob&) = default;
};

/// The alternatives stand in the order of `Kind`.
using Value = std::variant<int32_t, uint32_t, double, std::u16string, Texts, Reference, References, Blob>;

inline Kind KindOf(const Value& value)
{
    return static_cast<Kind>(value.index());
}

/// A property that was never written reads as its kind's empty value.
using Properties = std::map<uint32_t, Value>;

/// One committed object. `order` keeps the order of creation, in which the store enumerates.
struct Record
{
    qv::bxl::Guid classId;
    uint64_t order = 0;
    Properties properties;
};

/// Every field counts: time-based ids of one process differ mostly in their first one.
struct GuidHash
{
    size_t operator()(const qv::bxl::Guid& id) const noexcept
    {
        constexpr uint64_t kSpread = 0x9E3779B97F4A7C15ull;
        uint64_t tail = 0;
        for (const uint8_t byte : id.Data4)
            tail = (tail << 8) | byte;
        const uint64_t head = (uint64_t(id.Data1) << 32) | (uint64_t(id.Data2) << 16) | id.Data3;
        return size_t((head * kSpread) ^ (tail + kSpread + (head << 6) + (head >> 2)));
    }
};

/// Looked up on every property read, so hashed; the file and the enumerations follow `order`, not this map.
using Records = std::unordered_map<qv::bxl::Guid, Record, GuidHash>;

} // namespace store
