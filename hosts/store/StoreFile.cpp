#include "hosts/store/StoreFile.h"

#include "platform/util/ByteReader.h"
#include "platform/util/ByteWriter.h"
#include "platform/util/StateRoot.h"

#include <boost/crc.hpp>

#include <bit>
#include <vector>

namespace store {

namespace {

using qv::bxl::Guid;
using util::ByteOrder;

constexpr std::string_view kMagic = "QVTQSDB1";
constexpr size_t kCrcSize = 4;

uint32_t Crc(std::span<const uint8_t> bytes)
{
    boost::crc_32_type crc;
    crc.process_bytes(bytes.data(), bytes.size());
    return crc.checksum();
}

void WriteGuid(util::ByteWriter& out, const Guid& id)
{
    out.Write<uint32_t>(id.Data1);
    out.Write<uint16_t>(id.Data2);
    out.Write<uint16_t>(id.Data3);
    out.WriteBytes(id.Data4);
}

Guid ReadGuid(util::ByteReader& in)
{
    Guid id;
    id.Data1 = in.Read<uint32_t>();
    id.Data2 = in.Read<uint16_t>();
    id.Data3 = in.Read<uint16_t>();
    const auto tail = in.ReadBytes(id.Data4.size());
    if (in.Ok())
        std::copy(tail.begin(), tail.end(), id.Data4.begin());
    return id;
}

void WriteText(util::ByteWriter& out, const std::u16string& text)
{
    out.Write<uint32_t>(uint32_t(text.size()));
    for (const char16_t unit : text)
        out.Write<uint16_t>(unit);
}

std::u16string ReadText(util::ByteReader& in)
{
    const uint32_t count = in.Read<uint32_t>();
    if (!in.Require(uint64_t(count) * 2))
        return {};
    std::u16string text(count, u'\0');
    for (char16_t& unit : text)
        unit = in.Read<uint16_t>();
    return text;
}

void WriteValue(util::ByteWriter& out, const Value& value)
{
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t>) {
                out.Write<T>(v);
            } else if constexpr (std::is_same_v<T, double>) {
                out.Write<uint64_t>(std::bit_cast<uint64_t>(v));
            } else if constexpr (std::is_same_v<T, std::u16string>) {
                WriteText(out, v);
            } else if constexpr (std::is_same_v<T, Texts>) {
                out.Write<uint32_t>(uint32_t(v.texts.size()));
                for (const auto& text : v.texts)
                    WriteText(out, text);
            } else if constexpr (std::is_same_v<T, Reference>) {
                out.Write<uint8_t>(v.set ? 1 : 0);
                WriteGuid(out, v.id);
            } else if constexpr (std::is_same_v<T, References>) {
                out.Write<uint32_t>(uint32_t(v.ids.size()));
                for (const Guid& id : v.ids)
                    WriteGuid(out, id);
            } else {
                out.Write<uint32_t>(uint32_t(v.bytes.size()));
                out.WriteBytes(v.bytes);
            }
        },
        value);
}

/// Fails the reader for a kind that no value has.
Value ReadValue(util::ByteReader& in, Kind kind)
{
    switch (kind) {
    case Kind::I32: return in.Read<int32_t>();
    case Kind::U32: return in.Read<uint32_t>();
    case Kind::F64: return std::bit_cast<double>(in.Read<uint64_t>());
    case Kind::Text: return ReadText(in);
    case Kind::TextArray: {
        Texts texts;
        const uint32_t count = in.Read<uint32_t>();
        // Every text takes at least its count.
        if (in.Require(uint64_t(count) * 4))
            for (uint32_t i = 0; i < count && in.Ok(); ++i)
                texts.texts.push_back(ReadText(in));
        return texts;
    }
    case Kind::Reference: {
        Reference reference;
        const uint8_t set = in.Read<uint8_t>();
        if (set > 1)
            in.Fail();
        reference.set = set == 1;
        reference.id = ReadGuid(in);
        return reference;
    }
    case Kind::ReferenceArray: {
        References references;
        const uint32_t count = in.Read<uint32_t>();
        if (in.Require(uint64_t(count) * Guid::serializedSize()))
            for (uint32_t i = 0; i < count; ++i)
                references.ids.push_back(ReadGuid(in));
        return references;
    }
    case Kind::Blob: {
        const uint32_t count = in.Read<uint32_t>();
        const auto bytes = in.ReadBytes(count);
        return Blob{{bytes.begin(), bytes.end()}};
    }
    default: in.Fail(); return int32_t(0);
    }
}

} // namespace

std::string Serialize(const Records& records)
{
    std::vector<const std::pair<const Guid, Record>*> ordered;
    ordered.reserve(records.size());
    for (const auto& entry : records)
        ordered.push_back(&entry);
    std::sort(ordered.begin(), ordered.end(),
              [](const auto* a, const auto* b) { return a->second.order < b->second.order; });

    util::ByteWriter out(ByteOrder::little);
    out.WriteText(kMagic);
    out.Write<uint32_t>(uint32_t(records.size()));
    for (const auto* entry : ordered) {
        WriteGuid(out, entry->first);
        WriteGuid(out, entry->second.classId);
        out.Write<uint32_t>(uint32_t(entry->second.properties.size()));
        for (const auto& [property, value] : entry->second.properties) {
            out.Write<uint32_t>(property);
            out.Write<uint8_t>(uint8_t(KindOf(value)));
            WriteValue(out, value);
        }
    }
    out.Write<uint32_t>(Crc(out.Bytes()));
    return std::string(util::AsText(out.Bytes()));
}

bool Parse(std::span<const uint8_t> bytes, Records& records, std::string& reason)
{
    records.clear();
    if (bytes.size() < kMagic.size() + kCrcSize || util::AsText(bytes.first(kMagic.size())) != kMagic) {
        reason = "not a store file";
        return false;
    }
    const auto body = bytes.first(bytes.size() - kCrcSize);
    util::ByteReader trailer(bytes.last(kCrcSize), ByteOrder::little);
    if (trailer.Read<uint32_t>() != Crc(body)) {
        reason = "checksum mismatch";
        return false;
    }

    util::ByteReader in(body.subspan(kMagic.size()), ByteOrder::little);
    const uint32_t count = in.Read<uint32_t>();
    for (uint32_t i = 0; i < count && in.Ok(); ++i) {
        const Guid id = ReadGuid(in);
        Record record;
        record.classId = ReadGuid(in);
        record.order = i;
        const uint32_t properties = in.Read<uint32_t>();
        for (uint32_t p = 0; p < properties && in.Ok(); ++p) {
            const uint32_t property = in.Read<uint32_t>();
            const auto kind = Kind(in.Read<uint8_t>());
            if (kind != KindOf(property))
                in.Fail();
            Value value = ReadValue(in, kind);
            // A property given twice would lose one of its values: the writer never writes one so.
            if (in.Ok() && !record.properties.emplace(property, std::move(value)).second)
                in.Fail();
        }
        if (in.Ok() && !records.emplace(id, std::move(record)).second)
            in.Fail();
    }
    if (!in.Ok() || in.Remaining() != 0) {
        reason = "malformed records";
        records.clear();
        return false;
    }
    return true;
}

std::filesystem::path StorePath()
{
    return util::StateRoot() / "store";
}

} // namespace store
