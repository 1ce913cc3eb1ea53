// The configuration store's file as a cut-short write, a bad disk or an editor leaves it, read by the store. The file
// is one record: either it reads whole, and every object and property in it is what the store then holds, in the
// order of the file, or it is refused whole and named ("... is damaged (...); it is left as it is and not opened"),
// and the store holds nothing of it. A part taken and the rest dropped, or a refusal in silence, is a finding.
#include "fuzz/Input.h"
#include "fuzz/Root.h"
#include "fuzz/settings_files/Search.h"

#include "hosts/store/Database.h"
#include "hosts/store/StoreFile.h"
#include "platform/os/detail/ReportedLines.h"

#include <boost/crc.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace settings_search {
namespace {

using qv::bxl::Guid;

constexpr std::string_view kMagic = "QVTQSDB1";

/// Reads the documented fields, little-endian, and fails past the end.
class Cursor
{
public:
    explicit Cursor(std::string_view bytes) : m_bytes(bytes) {}

    bool Take(size_t count, std::string_view& out)
    {
        if (m_bytes.size() - m_at < count)
            return false;
        out = m_bytes.substr(m_at, count);
        m_at += count;
        return true;
    }
    std::optional<uint64_t> Number(size_t size)
    {
        std::string_view bytes;
        if (!Take(size, bytes))
            return std::nullopt;
        uint64_t value = 0;
        for (size_t i = size; i-- > 0;)
            value = (value << 8) | static_cast<unsigned char>(bytes[i]);
        return value;
    }
    std::optional<Guid> Id()
    {
        const auto data1 = Number(4);
        const auto data2 = Number(2);
        const auto data3 = Number(2);
        std::string_view tail;
        if (!data1 || !data2 || !data3 || !Take(8, tail))
            return std::nullopt;
        Guid::Tail bytes{};
        std::memcpy(bytes.data(), tail.data(), 8);
        return Guid(uint32_t(*data1), uint16_t(*data2), uint16_t(*data3), bytes);
    }
    std::optional<std::u16string> Text()
    {
        const auto count = Number(4);
        if (!count || *count > (m_bytes.size() - m_at) / 2)
            return std::nullopt;
        std::u16string text;
        for (uint64_t i = 0; i < *count; ++i)
            text.push_back(char16_t(*Number(2)));
        return text;
    }
    bool AtEnd() const { return m_at == m_bytes.size(); }
    size_t Left() const { return m_bytes.size() - m_at; }

private:
    std::string_view m_bytes;
    size_t m_at = 0;
};

/// The kind of value that a property's id names, as the schema gives it: by the id's top byte, and for a blob, its
/// list bit, which makes it a list of texts. The object's class reads but is never stored; any other id holds nothing.
std::optional<store::Kind> NamedKind(uint32_t property)
{
    constexpr uint32_t kListBit = 0x8000;
    switch (property >> 24) {
    case 0x5A: return store::Kind::I32;
    case 0x58: return store::Kind::U32;
    case 0x68: return store::Kind::F64;
    case 0xB8: return store::Kind::Text;
    case 0x20: return store::Kind::Reference;
    case 0xEE: return store::Kind::ReferenceArray;
    case 0xE2: return property & kListBit ? store::Kind::TextArray : store::Kind::Blob;
    default: return std::nullopt;
    }
}

struct ModelObject
{
    Guid id;
    Guid classId;
    store::Properties properties;
};

/// The objects of a whole store, in the file's order; nothing for a file that the form refuses.
std::optional<std::vector<ModelObject>> Model(std::string_view file)
{
    if (file.size() < 4)
        return std::nullopt;
    const std::string_view body = file.substr(0, file.size() - 4);
    boost::crc_32_type crc;
    crc.process_bytes(body.data(), body.size());
    Cursor tail(file.substr(body.size()));
    if (tail.Number(4) != crc.checksum())
        return std::nullopt;
    Cursor in(body);
    std::string_view magic;
    if (!in.Take(kMagic.size(), magic) || magic != kMagic)
        return std::nullopt;
    const auto objects = in.Number(4);
    if (!objects)
        return std::nullopt;
    std::vector<ModelObject> model;
    std::set<Guid> ids;
    for (uint64_t n = 0; n < *objects; ++n) {
        ModelObject object;
        const auto id = in.Id();
        const auto classId = in.Id();
        const auto count = in.Number(4);
        if (!id || !classId || !count)
            return std::nullopt;
        // Two objects of one id would lose one of them.
        if (!ids.insert(*id).second)
            return std::nullopt;
        object.id = *id;
        object.classId = *classId;
        for (uint64_t p = 0; p < *count; ++p) {
            const auto property = in.Number(4);
            const auto kind = in.Number(1);
            if (!property || !kind || NamedKind(uint32_t(*property)) != store::Kind(*kind))
                return std::nullopt;
            store::Value value;
            switch (store::Kind(*kind)) {
            case store::Kind::I32: {
                const auto v = in.Number(4);
                if (!v)
                    return std::nullopt;
                value = int32_t(uint32_t(*v));
                break;
            }
            case store::Kind::U32: {
                const auto v = in.Number(4);
                if (!v)
                    return std::nullopt;
                value = uint32_t(*v);
                break;
            }
            case store::Kind::F64: {
                const auto v = in.Number(8);
                if (!v)
                    return std::nullopt;
                double real = 0;
                std::memcpy(&real, &*v, sizeof real);
                value = real;
                break;
            }
            case store::Kind::Text: {
                auto text = in.Text();
                if (!text)
                    return std::nullopt;
                value = std::move(*text);
                break;
            }
            case store::Kind::TextArray: {
                const auto texts = in.Number(4);
                if (!texts || *texts > in.Left() / 4)
                    return std::nullopt;
                store::Texts list;
                for (uint64_t t = 0; t < *texts; ++t) {
                    auto text = in.Text();
                    if (!text)
                        return std::nullopt;
                    list.texts.push_back(std::move(*text));
                }
                value = std::move(list);
                break;
            }
            case store::Kind::Reference: {
                const auto set = in.Number(1);
                const auto target = in.Id();
                if (!set || *set > 1 || !target)
                    return std::nullopt;
                value = store::Reference{*target, *set == 1};
                break;
            }
            case store::Kind::ReferenceArray: {
                const auto count = in.Number(4);
                if (!count || *count > in.Left() / 16)
                    return std::nullopt;
                store::References list;
                for (uint64_t r = 0; r < *count; ++r)
                    list.ids.push_back(*in.Id());
                value = std::move(list);
                break;
            }
            case store::Kind::Blob: {
                const auto count = in.Number(4);
                std::string_view bytes;
                if (!count || !in.Take(*count, bytes))
                    return std::nullopt;
                value = store::Blob{{bytes.begin(), bytes.end()}};
                break;
            }
            default: return std::nullopt;
            }
            // Two values of one property would lose one of them.
            if (!object.properties.emplace(uint32_t(*property), std::move(value)).second)
                return std::nullopt;
        }
        model.push_back(std::move(object));
    }
    if (!in.AtEnd())
        return std::nullopt;
    return model;
}

/// Values compare by their bits: a real that is not a number is still the value the file holds.
bool SameValue(const store::Value& left, const store::Value& right)
{
    if (left.index() != right.index())
        return false;
    if (const auto* real = std::get_if<double>(&left))
        return std::memcmp(real, &std::get<double>(right), sizeof(double)) == 0;
    return left == right;
}

std::string WithCrc(std::string body)
{
    boost::crc_32_type crc;
    crc.process_bytes(body.data(), body.size());
    for (int i = 0; i < 4; ++i)
        body.push_back(char(crc.checksum() >> (8 * i)));
    return body;
}

/// What the controller's start says of the store: a damaged one is named and the tag engine's plug-in, which would
/// serve from it, does not start; one that reads lets every module start.
void CheckStoreStart(const char* controller, const std::string& file, bool whole)
{
    const StartedController start(controller, {{"store", file}});
    const bool named = start.log.find("tqs: the stored configuration " + (start.root / "store").string() +
                                      " is damaged (") != start.log.npos;
    start.Expect(named == !whole, "the start names a store that does not read whole, and no other");
    start.Expect((start.status == 0) == whole, "the controller's check passes exactly when the store reads whole");
    fuzz::Check(whole || start.said.find("qv_rovova_plugin_tqs") != start.said.npos,
                "the check names the plug-in that a damaged store keeps from serving");
    fuzz::Check(ReadAll(start.root / "store") == file || whole, "a damaged store is left as it is by a start");
}

} // namespace

void SearchStore(std::string_view input)
{
    if (input.empty())
        return;
    const std::filesystem::path& root = fuzz::Root::Path();
    const std::string file = input[0] & 1 ? WithCrc(std::string(input.substr(1))) : std::string(input.substr(1));
    os::detail::ForgetReportedLines();
    // A store that reads, so that the damage of the next file is news.
    const std::string empty = WithCrc(std::string(kMagic) + std::string(4, '\0'));
    fuzz::WriteInput("store", reinterpret_cast<const uint8_t*>(empty.data()), empty.size());
    {
        int32_t result = 0;
        const auto database = store::Database::Acquire(result);
        fuzz::Check(result == 0, "an empty store reads");
    }
    fuzz::WriteInput("store", reinterpret_cast<const uint8_t*>(file.data()), file.size());
    EmptyLog(root);

    const auto model = Model(file);
    store::Records records;
    std::string reason;
    const bool parsed =
        store::Parse(std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size()), records, reason);
    if (parsed != model.has_value())
        std::fprintf(stderr, "the store's reading: %s\n", parsed ? "whole" : reason.c_str());
    fuzz::Check(parsed == model.has_value(), "the store reads a file whole exactly when its form is whole");

    int32_t result = 0;
    const auto database = store::Database::Acquire(result);
    const std::string log = ReadAll(root / "system.log");
    const bool said =
        log.find("tqs: the stored configuration " + store::StorePath().string() + " is damaged (") != log.npos;
    fuzz::Check(said == !model, "a store that does not read whole is named, and one that does is not");
    fuzz::Check((result == 0) == model.has_value(), "a store that does not read whole is not opened");
    if (const char* controller = std::getenv("QV_SETTINGS_SEARCH_CONTROLLER"))
        CheckStoreStart(controller, file, model.has_value());
    if (!model) {
        fuzz::Check(ReadAll(root / "store") == file, "a damaged store is left as it is");
        return;
    }

    fuzz::Check(records.size() == model->size(), "the store holds every object of the file and no other");
    const store::Overlay none;
    std::map<Guid, std::vector<Guid>> byClass;
    for (size_t order = 0; order < model->size(); ++order) {
        const ModelObject& object = (*model)[order];
        const auto found = records.find(object.id);
        fuzz::Check(found != records.end() && found->second.classId == object.classId && found->second.order == order,
                    "each object of the file is held with its class, in the file's order");
        fuzz::Check(found->second.properties.size() == object.properties.size(),
                    "an object holds the properties of the file and no other");
        const std::lock_guard guard(database->mutex());
        const Guid* classId = database->ClassOf(none, object.id);
        fuzz::Check(classId != nullptr && *classId == object.classId, "the store finds each object with its class");
        for (const auto& [property, value] : object.properties) {
            const auto held = found->second.properties.find(property);
            fuzz::Check(held != found->second.properties.end() && SameValue(held->second, value),
                        "a property holds the value of the file");
            const store::Value* read = database->Read(none, object.id, property);
            fuzz::Check(read != nullptr && SameValue(*read, value), "the store reads a property as the file gives it");
        }
        byClass[object.classId].push_back(object.id);
    }
    // The store enumerates the objects of a class in the order of the file; a schema's class takes in the objects of
    // the classes derived from it too.
    const std::lock_guard guard(database->mutex());
    for (const auto& [classId, ids] : byClass) {
        const std::vector<Guid> listed = database->Enumerate(none, classId);
        size_t next = 0;
        for (const Guid& id : listed)
            if (next < ids.size() && id == ids[next])
                ++next;
        fuzz::Check(next == ids.size(), "the store enumerates the objects of a class in the file's order");
    }
}

} // namespace settings_search
