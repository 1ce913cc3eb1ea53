#include "hosts/store/Database.h"

#include "hosts/store/StoreFile.h"
#include "platform/os/Log.h"
#include "platform/util/ReplaceFile.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace store {

namespace {

using qv::bxl::Guid;
using namespace qv::tagger::config::tqs;

struct Instance
{
    std::mutex mutex;
    std::weak_ptr<Database> current;
    std::shared_ptr<Database> held;
};

Instance& TheInstance()
{
    static Instance instance;
    return instance;
}

} // namespace

std::shared_ptr<Database> Database::Acquire(int32_t& result)
{
    Instance& instance = TheInstance();
    std::lock_guard guard(instance.mutex);
    std::shared_ptr<Database> database = instance.current.lock();
    if (!database) {
        database = std::make_shared<Database>();
        database->Load();
        instance.current = database;
    } else if (database->m_damaged) {
        // A file mended since may read now.
        std::lock_guard data(database->m_mutex);
        database->Load();
    }
    result = database->m_damaged ? result::kDamaged : result::kOk;
    return database;
}

void Database::Hold(bool held)
{
    if (held) {
        int32_t ignored;
        std::shared_ptr<Database> database = Acquire(ignored);
        std::lock_guard guard(TheInstance().mutex);
        TheInstance().held = std::move(database);
        return;
    }
    std::shared_ptr<Database> dropped;
    std::lock_guard guard(TheInstance().mutex);
    dropped.swap(TheInstance().held);
}

int32_t Database::Load()
{
    m_records.clear();
    m_nextOrder = 0;
    m_damaged = false;
    const auto path = StorePath();
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return result::kOk;

    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::string reason;
    if (!file.good() && !file.eof())
        reason = "unreadable";
    else if (Parse(bytes, m_records, reason)) {
        m_nextOrder = m_records.size();
        return result::kOk;
    }
    m_damaged = true;
    logMsg("tqs: the stored configuration %s is damaged (%s); it is left as it is and not opened\n", path.c_str(),
           reason.c_str());
    return result::kDamaged;
}

bool Database::Exists(const Overlay& overlay, const Guid& id) const
{
    return ClassOf(overlay, id) != nullptr;
}

const Guid* Database::ClassOf(const Overlay& overlay, const Guid& id) const
{
    if (overlay.removed.count(id))
        return nullptr;
    const auto record = m_records.find(id);
    if (record != m_records.end())
        return &record->second.classId;
    const auto delta = overlay.changes.find(id);
    if (delta != overlay.changes.end() && delta->second.created)
        return &delta->second.classId;
    return nullptr;
}

const Value* Database::Read(const Overlay& overlay, const Guid& id, uint32_t property) const
{
    const auto delta = overlay.changes.find(id);
    if (delta != overlay.changes.end()) {
        const auto value = delta->second.properties.find(property);
        if (value != delta->second.properties.end())
            return &value->second;
    }
    const auto record = m_records.find(id);
    if (record == m_records.end())
        return nullptr;
    const auto value = record->second.properties.find(property);
    return value == record->second.properties.end() ? nullptr : &value->second;
}

void Database::Write(Overlay& overlay, const Guid& id, uint32_t property, Value value)
{
    auto& delta = overlay.changes[id];
    delta.properties[property] = std::move(value);
}

Guid Database::Create(Overlay& overlay, const Guid& classId)
{
    const Guid id = qv::bxl::osdep::MakeGUID();
    auto& delta = overlay.changes[id];
    delta.classId = classId;
    delta.order = m_nextOrder++;
    delta.created = true;
    return id;
}

void Database::Remove(Overlay& overlay, const Guid& id)
{
    const auto delta = overlay.changes.find(id);
    const bool created = delta != overlay.changes.end() && delta->second.created;
    if (delta != overlay.changes.end())
        overlay.changes.erase(delta);
    if (!created)
        overlay.removed.insert(id);
}

std::vector<Guid> Database::Enumerate(const Overlay& overlay, const Guid& classId) const
{
    std::vector<std::pair<uint64_t, Guid>> found;
    for (const auto& [id, record] : m_records)
        if (IsKindOf(record.classId, classId) && !overlay.removed.count(id))
            found.emplace_back(record.order, id);
    for (const auto& [id, delta] : overlay.changes)
        if (delta.created && IsKindOf(delta.classId, classId))
            found.emplace_back(delta.order, id);
    std::sort(found.begin(), found.end());
    std::vector<Guid> ids;
    ids.reserve(found.size());
    for (const auto& entry : found)
        ids.push_back(entry.second);
    return ids;
}

int32_t Database::Commit(Overlay& overlay, Changes& changes)
{
    changes = {};
    if (m_damaged)
        return result::kDamaged;
    if (overlay.changes.empty() && overlay.removed.empty())
        return result::kOk;

    // The new state is built aside and replaces the old one only once the file holds it.
    Records next = m_records;
    for (const Guid& id : overlay.removed) {
        const auto record = next.find(id);
        if (record == next.end())
            continue; // another session removed it first
        changes.removed.push_back({id, record->second.classId, {}});
        next.erase(record);
    }
    for (const auto& [id, delta] : overlay.changes) {
        if (delta.created) {
            next[id] = Record{delta.classId, delta.order, delta.properties};
            changes.added.push_back({id, delta.classId, {}});
            continue;
        }
        const auto record = next.find(id);
        if (record == next.end())
            continue; // removed by another session's commit
        Changes::Change change{id, record->second.classId, {}};
        for (const auto& [property, value] : delta.properties) {
            // Writing what is stored already changes nothing that an observer would act on.
            const auto stored = record->second.properties.find(property);
            if (stored == record->second.properties.end() || stored->second != value)
                change.properties.push_back(property);
            record->second.properties[property] = value;
        }
        if (!change.properties.empty())
            changes.modified.push_back(std::move(change));
    }

    if (const std::error_code error = util::ReplaceFile(StorePath(), Serialize(next))) {
        logMsg("tqs: the configuration could not be committed: %s\n", error.message().c_str());
        changes = {};
        return result::kWriteFault;
    }
    m_records.swap(next);
    overlay = {};
    return result::kOk;
}

void Database::AddObserver(Registration registration)
{
    m_observers.push_back(std::move(registration));
}

std::optional<Database::Registration> Database::TakeObserver(const Configuration* session, const IUnknown* key)
{
    const auto found = std::find_if(m_observers.begin(), m_observers.end(),
                                    [&](const Registration& r) { return r.session == session && r.key == key; });
    if (found == m_observers.end())
        return std::nullopt;
    Registration taken = std::move(*found);
    m_observers.erase(found);
    return taken;
}

std::vector<Database::Registration> Database::TakeObservers(const Configuration* session)
{
    std::vector<Registration> taken;
    std::erase_if(m_observers, [&](Registration& r) {
        if (r.session != session)
            return false;
        taken.push_back(std::move(r));
        return true;
    });
    return taken;
}

std::vector<Database::Registration> Database::Observers() const
{
    return m_observers;
}

} // namespace store
