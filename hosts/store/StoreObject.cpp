#include "hosts/store/StoreObject.h"

#include "hosts/store/Guarded.h"
#include "hosts/store/StoreText.h"

#include <algorithm>

namespace store {

namespace {

using qv::bxl::Guid;
using namespace qv::tagger::config::tqs;

/// The end of every `QueryInterface`: hands out `offered` (null when the interface is not offered) with a reference.
template <typename Self>
int32_t Answer(Self* self, void** object, void* offered)
{
    if (!object)
        return result::kPointer;
    *object = offered;
    if (!offered)
        return result::kNoInterface;
    self->AddRef();
    return result::kOk;
}

void* Offer(bool asked, void* interface)
{
    return asked ? interface : nullptr;
}

class Object final : public ItqsObject, public ItqsFastObject
{
public:
    Object(Configuration& session, const Guid& id) : m_session(&session), m_id(id) {}

    int32_t QueryInterface(const Guid& id, void** object) override
    {
        if (id == IID_ItqsFastObject)
            return Answer(this, object, static_cast<ItqsFastObject*>(this));
        return Answer(this, object, Offer(id == IID_IUnknown || id == IID_ItqsObject, static_cast<ItqsObject*>(this)));
    }
    uint32_t AddRef() override { return m_count.Add(); }
    uint32_t Release() override { return m_count.Release(this); }

    int32_t GetID(Guid* id) override
    {
        if (!id)
            return result::kPointer;
        *id = m_id;
        return result::kOk;
    }

    int32_t SetI32(uint32_t property, int32_t value) override { return Set(property, Kind::I32, value); }
    int32_t SetU32(uint32_t property, uint32_t value) override { return Set(property, Kind::U32, value); }
    int32_t SetF64(uint32_t property, double value) override { return Set(property, Kind::F64, value); }
    int32_t SetString(uint32_t property, const char16_t* text) override
    {
        return Set(property, Kind::Text, std::u16string(text ? text : u""));
    }
    int32_t SetReference(uint32_t property, ItqsObject* object) override
    {
        Reference reference;
        if (object) {
            if (const int32_t status = IdOf(object, reference.id); status < 0)
                return status;
            reference.set = true;
        }
        return Set(property, Kind::Reference, reference);
    }
    int32_t SetStringArray(uint32_t property, uint32_t count, const char16_t* const* texts) override
    {
        return Guarded([&] {
            if (count && !texts)
                return result::kPointer;
            Texts value;
            value.texts.reserve(count);
            for (uint32_t i = 0; i < count; ++i)
                value.texts.emplace_back(texts[i] ? texts[i] : u"");
            return Set(property, Kind::TextArray, std::move(value));
        });
    }
    int32_t SetReferenceArray(uint32_t property, uint32_t count, ItqsObject* const* objects) override
    {
        return Guarded([&] {
            if (count && !objects)
                return result::kPointer;
            References value;
            value.ids.resize(count);
            for (uint32_t i = 0; i < count; ++i)
                if (const int32_t status = objects[i] ? IdOf(objects[i], value.ids[i]) : result::kPointer; status < 0)
                    return status;
            return Set(property, Kind::ReferenceArray, std::move(value));
        });
    }

    int32_t GetI32(uint32_t property, int32_t* value) override { return Get(property, Kind::I32, value); }
    int32_t GetU32(uint32_t property, uint32_t* value) override { return Get(property, Kind::U32, value); }
    int32_t GetF64(uint32_t property, double* value) override { return Get(property, Kind::F64, value); }
    int32_t GetGuid(uint32_t property, Guid* value) override
    {
        if (!value)
            return result::kPointer;
        if (m_session->Fails("GetGuid"))
            return result::kFail;
        Database& database = m_session->database();
        std::lock_guard guard(database.mutex());
        const Guid* classId = database.ClassOf(m_session->overlay(), m_id);
        if (!classId)
            return result::kNotFound;
        if (KindOf(property) != Kind::ClassId)
            return result::kTypeMismatch;
        *value = *classId;
        return result::kOk;
    }
    int32_t GetString(uint32_t property, char16_t** text) override
    {
        if (!text)
            return result::kPointer;
        *text = nullptr;
        return Access(property, Kind::Text, [&](const Value* value) {
            // A text never written is handed out as no text at all.
            if (!value)
                return result::kOk;
            *text = HandOut(std::get<std::u16string>(*value));
            return *text ? result::kOk : result::kOutOfMemory;
        });
    }
    int32_t GetBlob(uint32_t property, ItqsBlob** blob) override;
    int32_t GetReference(uint32_t property, ItqsObject** object) override
    {
        if (!object)
            return result::kPointer;
        *object = nullptr;
        return Access(property, Kind::Reference, [&](const Value* value) {
            const auto* reference = value ? &std::get<Reference>(*value) : nullptr;
            // A reference to an object that is gone reads as no object.
            if (reference && reference->set && m_session->database().Exists(m_session->overlay(), reference->id))
                *object = NewObject(*m_session, reference->id);
            return result::kOk;
        });
    }
    int32_t GetStringArray(uint32_t property, uint32_t capacity, char16_t** texts, uint32_t* count) override
    {
        if (!count)
            return result::kPointer;
        return Access(property, Kind::TextArray, [&](const Value* value) {
            const auto& stored = value ? std::get<Texts>(*value).texts : std::vector<std::u16string>{};
            if (!capacity || !texts) {
                *count = uint32_t(stored.size());
                return result::kOk;
            }
            const uint32_t filled = std::min<uint32_t>(capacity, uint32_t(stored.size()));
            for (uint32_t i = 0; i < filled; ++i) {
                texts[i] = HandOut(stored[i]);
                if (!texts[i]) {
                    for (uint32_t j = 0; j < i; ++j)
                        std::free(std::exchange(texts[j], nullptr));
                    return result::kOutOfMemory;
                }
            }
            *count = filled;
            return result::kOk;
        });
    }
    int32_t GetReferenceArray(uint32_t property, uint32_t capacity, ItqsObject** objects, uint32_t* count) override
    {
        return ReadReferences(property, capacity, nullptr, objects, count);
    }
    int32_t GetReferenceArray(uint32_t property, uint32_t capacity, Guid classId, ItqsObject** objects,
                              uint32_t* count) override
    {
        return ReadReferences(property, capacity, &classId, objects, count);
    }
    int32_t GetStorage(ItqsStorage** storage) override
    {
        if (!storage)
            return result::kPointer;
        *storage = m_session->storage();
        (*storage)->AddRef();
        return result::kOk;
    }

private:
    static int32_t IdOf(ItqsObject* object, Guid& id) { return object->GetID(&id); }

    /// Runs `work` under the lock on the stored value of `property` (null when never written), once the object is
    /// known to exist and `property` to hold values of `kind`.
    template <typename Work>
    int32_t Access(uint32_t property, Kind kind, Work&& work)
    {
        return Guarded([&] {
            Database& database = m_session->database();
            std::lock_guard guard(database.mutex());
            if (!database.Exists(m_session->overlay(), m_id))
                return result::kNotFound;
            if (KindOf(property) != kind)
                return result::kTypeMismatch;
            return work(database.Read(m_session->overlay(), m_id, property));
        });
    }

    int32_t Set(uint32_t property, Kind kind, Value value)
    {
        return Access(property, kind, [&](const Value*) {
            m_session->database().Write(m_session->overlay(), m_id, property, std::move(value));
            return result::kOk;
        });
    }

    template <typename T>
    int32_t Get(uint32_t property, Kind kind, T* out)
    {
        if (!out)
            return result::kPointer;
        return Access(property, kind, [&](const Value* value) {
            *out = value ? std::get<T>(*value) : T{};
            return result::kOk;
        });
    }

    /// Only the objects that exist, and with a filter only those of its class or one derived from it, are counted.
    int32_t ReadReferences(uint32_t property, uint32_t capacity, const Guid* classId, ItqsObject** objects,
                           uint32_t* count)
    {
        if (!count)
            return result::kPointer;
        return Access(property, Kind::ReferenceArray, [&](const Value* value) {
            Database& database = m_session->database();
            std::vector<Guid> ids;
            if (value)
                for (const Guid& id : std::get<store::References>(*value).ids) {
                    const Guid* found = database.ClassOf(m_session->overlay(), id);
                    if (found && (!classId || IsKindOf(*found, *classId)))
                        ids.push_back(id);
                }
            if (!capacity || !objects) {
                *count = uint32_t(ids.size());
                return result::kOk;
            }
            const uint32_t filled = std::min<uint32_t>(capacity, uint32_t(ids.size()));
            for (uint32_t i = 0; i < filled; ++i)
                objects[i] = NewObject(*m_session, ids[i]);
            *count = filled;
            return result::kOk;
        });
    }

    RefCount m_count;
    ComPtr<Configuration> m_session;
    Guid m_id;
};

/// A blob reads and writes its object's property through the session at each call.
class BlobOfObject final : public ItqsBlob
{
public:
    BlobOfObject(Configuration& session, const Guid& id, uint32_t property)
        : m_session(&session), m_id(id), m_property(property)
    {}

    int32_t QueryInterface(const Guid& id, void** object) override
    {
        return Answer(this, object, Offer(id == IID_IUnknown || id == IID_ItqsBlob, static_cast<ItqsBlob*>(this)));
    }
    uint32_t AddRef() override { return m_count.Add(); }
    uint32_t Release() override { return m_count.Release(this); }

    int32_t SetBytes(uint32_t count, const uint8_t* bytes) override
    {
        if (count && !bytes)
            return result::kPointer;
        return Guarded([&] {
            Database& database = m_session->database();
            std::lock_guard guard(database.mutex());
            if (!database.Exists(m_session->overlay(), m_id))
                return result::kNotFound;
            database.Write(m_session->overlay(), m_id, m_property, Blob{{bytes, bytes + count}});
            return result::kOk;
        });
    }

    int32_t GetBytes(uint32_t capacity, uint8_t* bytes, uint32_t* count) override
    {
        if (!count)
            return result::kPointer;
        Database& database = m_session->database();
        std::lock_guard guard(database.mutex());
        if (!database.Exists(m_session->overlay(), m_id))
            return result::kNotFound;
        const Value* value = database.Read(m_session->overlay(), m_id, m_property);
        const auto& stored = value ? std::get<Blob>(*value).bytes : std::vector<uint8_t>{};
        if (!capacity || !bytes) {
            *count = uint32_t(stored.size());
            return result::kOk;
        }
        const uint32_t copied = std::min<uint32_t>(capacity, uint32_t(stored.size()));
        std::copy_n(stored.begin(), copied, bytes);
        *count = copied;
        return result::kOk;
    }

private:
    RefCount m_count;
    ComPtr<Configuration> m_session;
    Guid m_id;
    uint32_t m_property;
};

int32_t Object::GetBlob(uint32_t property, ItqsBlob** blob)
{
    if (!blob)
        return result::kPointer;
    *blob = nullptr;
    return Access(property, Kind::Blob, [&](const Value*) {
        *blob = new BlobOfObject(*m_session, m_id, property);
        return result::kOk;
    });
}

/// The store's own id for its queries, which no client asks for.
constexpr Guid kIID_Query{0x0B6F3A52, 0x7C1D, 0x4E8A, {0x9A, 0x31, 0x5E, 0x02, 0xC4, 0x7D, 0x11, 0x90}};

class Query final : public IUnknown
{
public:
    explicit Query(const Guid& classId) : m_classId(classId) {}

    int32_t QueryInterface(const Guid& id, void** object) override
    {
        return Answer(this, object, Offer(id == IID_IUnknown || id == kIID_Query, static_cast<IUnknown*>(this)));
    }
    uint32_t AddRef() override { return m_count.Add(); }
    uint32_t Release() override { return m_count.Release(this); }

    const Guid& classId() const { return m_classId; }

private:
    RefCount m_count;
    Guid m_classId;
};

class Enumeration final : public ItqsEnumID
{
public:
    Enumeration(std::vector<Guid> ids, bool failing) : m_ids(std::move(ids)), m_failing(failing) {}

    int32_t QueryInterface(const Guid& id, void** object) override
    {
        return Answer(this, object, Offer(id == IID_IUnknown || id == IID_ItqsEnumID, static_cast<ItqsEnumID*>(this)));
    }
    uint32_t AddRef() override { return m_count.Add(); }
    uint32_t Release() override { return m_count.Release(this); }

    /// Success with fewer than `count` when the enumeration runs out.
    int32_t Next(uint32_t count, Guid* ids, uint32_t* fetched) override
    {
        if (count && !ids)
            return result::kPointer;
        if (fetched)
            *fetched = 0;
        if (m_failing)
            return result::kFail;
        std::lock_guard guard(m_mutex);
        const auto taken = uint32_t(std::min<size_t>(count, m_ids.size() - m_next));
        std::copy_n(m_ids.begin() + ptrdiff_t(m_next), taken, ids);
        m_next += taken;
        if (fetched)
            *fetched = taken;
        return taken == count ? result::kOk : result::kFalse;
    }

private:
    RefCount m_count;
    std::mutex m_mutex;
    std::vector<Guid> m_ids;
    size_t m_next = 0;
    bool m_failing;
};

} // namespace

ItqsObject* NewObject(Configuration& session, const Guid& id)
{
    return new Object(session, id);
}

IUnknown* NewQuery(const Guid& classId)
{
    return new Query(classId);
}

bool ClassOfQuery(IUnknown* query, Guid& classId)
{
    void* found = nullptr;
    if (!query || query->QueryInterface(kIID_Query, &found) < 0 || !found)
        return false;
    auto* ours = static_cast<Query*>(static_cast<IUnknown*>(found));
    classId = ours->classId();
    ours->Release();
    return true;
}

ItqsEnumID* NewEnumeration(std::vector<Guid> ids, bool failing)
{
    return new Enumeration(std::move(ids), failing);
}

} // namespace store
