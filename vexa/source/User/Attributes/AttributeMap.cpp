#include "vexa/source/User/Attributes/AttributeMap.h"

#include <array>
#include <cinttypes>
#include <new>

namespace {

// The columns that the filtered key list consults.
constexpr std::array<DefaultAttributeMember, 1> zavennaEntries = {&DefaultAttributeEntry::zavenna};

// Ids that the filtered key list never shows, although the tables give them an attribute.
constexpr std::array<uint32_t, 13> suppressedKeys = {
    kAttrUnitReserved00AD, kAttrAcquireField,    kAttrCurrentAcqUnitNum, kAttrStcOutputFunction,
    kAttrUnitReserved0004, kAttrGrabBufferBytes, kAttrDetectPixelClock,  kAttrHorizontalScaling,
    kAttrVerticalScaling,  kAttrFrameFieldMode,  kAttrChannel,           kAttrNumCameraChannels,
    kAttrNumAcqUnits,
};

} // namespace

void AttributeMap::Build(void* owner, const DefaultAttributeEntry* begin, const DefaultAttributeEntry* end,
                         DefaultAttributeMember member, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    bool failed = false;
    try {
        for (const DefaultAttributeEntry* row = begin; row != end && !failed; ++row) {
            const Attribute* prototype = row->*member;
            if (prototype == nullptr)
                continue;
            std::unique_ptr<Attribute> copy(prototype->Duplicate(owner, status));
            failed = vexa::Failed(status) || copy == nullptr;
            // The tables hold every id once; a second row of an id would leave the first in place.
            if (!failed)
                m_entries.try_emplace(row->id, std::move(copy));
        }
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    if (failed) {
        Clear();
        vexa::SetError(status, kErrOutOfMemory);
    }
}

void AttributeMap::Clear()
{
    for (auto& [id, attribute] : m_entries)
        attribute.reset();
    m_entries.clear();
}

void AttributeMap::WriteToStream(FILE* file, int32_t&) const
{
    std::fprintf(file, "%" PRId32 "\n", static_cast<int32_t>(m_entries.size()));
    for (const auto& [id, attribute] : m_entries) {
        std::fprintf(file, "%" PRId32 " ", static_cast<int32_t>(id));
        int32_t own = 0;
        attribute->WriteToStream(file, own);
    }
}

void AttributeMap::ReadFromStream(FILE* file, int32_t& status)
{
    AttributeTextReader reader(file);
    int64_t count = 0;
    if (!reader.ReadSigned(count) || count < 0)
        return vexa::SetError(status, kErrInvalidArgument);
    reader.SkipWhiteSpace();
    for (int64_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        if (!reader.ReadNumber(id))
            return vexa::SetError(status, kErrInvalidArgument);
        Attribute* attribute = Find(id);
        if (attribute == nullptr) {
            // Its value may be of any type: the line says where it ends.
            vexa::SetError(status, kErrAttributeNotSupported);
            reader.SkipLine();
            continue;
        }
        int32_t entry = 0;
        attribute->ReadFromStream(file, entry);
        if (vexa::Failed(entry)) {
            vexa::SetError(status, entry);
            reader.SkipLine();
        }
    }
}

void AttributeMap::GetKeys(AttributeKey* keys, uint32_t* count, int32_t& status) const
{
    if (count == nullptr)
        return vexa::SetError(status, kErrInvalidArgument);
    if (keys != nullptr) {
        uint32_t i = 0;
        for (const auto& [id, attribute] : m_entries) {
            if (i >= *count)
                break;
            keys[i++] = AttributeKey{attribute->GetAttributeType(), id};
        }
    }
    *count = Count();
}

void AttributeMap::CopyInto(std::vector<AttributeKey>& keys, int32_t& status) const
{
    try {
        for (const auto& [id, attribute] : m_entries)
            keys.push_back(AttributeKey{attribute->GetAttributeType(), id});
    } catch (const std::bad_alloc&) {
        vexa::SetError(status, kErrOutOfMemory);
    }
}

void AttributeMap::ValidateAll(int32_t& status)
{
    for (const auto& [id, attribute] : m_entries) {
        if (vexa::Failed(status))
            return;
        attribute->Validate(status);
    }
}

Attribute* AttributeMap::Find(uint32_t id) const
{
    const auto found = m_entries.find(id);
    return found == m_entries.end() ? nullptr : found->second.get();
}

Attribute* AttributeMap::Lookup(uint32_t id, uint32_t fallbackId) const
{
    if (Attribute* found = Find(id))
        return found;
    return Find(fallbackId);
}

void GetFilteredKeys(std::initializer_list<DefaultAttributeTable> tables, std::set<uint32_t>& keys, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    try {
        for (const DefaultAttributeTable& table : tables) {
            for (const DefaultAttributeEntry& row : table) {
                for (DefaultAttributeMember member : zavennaEntries) {
                    if (row.*member != nullptr)
                        keys.insert(row.id);
                }
            }
        }
    } catch (const std::bad_alloc&) {
        vexa::SetError(status, kErrOutOfMemory);
    }
    for (uint32_t id : suppressedKeys)
        keys.erase(id);
}
