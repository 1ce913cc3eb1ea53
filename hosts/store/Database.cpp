#include "hosts/store/Database.h"

#include "hosts/store/StoreFile.h"
#include "platform/os/Log.h"
#include "platform/os/PlatformSettings.h"
#include "platform/util/FileLock.h"
#include "platform/util/ReplaceFile.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace store {

namespace {

using qv::bxl::Guid;
using namespace qv::tagger::config::tqs;

struct Instance
{
    std::mutex mutex;
    std::weak_ptr<Database> current;
    std::shared_ptr<Database> held;
    /// The damaged file last reported, so that each start, and each session that finds it so, does not say it
    /// again; empty once a file reads.
    std::mutex reportLock;
    std::string reportedDamage;
};

Instance& TheInstance()
{
    static Instance instance;
    return instance;
}

/// Beside the store file: the lock that processes sharing the file commit under.
std::filesystem::path LockPath()
{
    std::filesystem::path path = StorePath();
    path += ".lock";
    return path;
}

/// How long a commit waits for the lock while another process holds it, by default: long enough for any commit of
/// a process that works, short enough that one that hangs is soon named.
constexpr int64_t kDefaultLockWaitMs = 10000;
constexpr int64_t kLongestLockWaitMs = 600000;

/// "[store] lock_wait_ms", or the default where the settings cannot be read (which the controller has said).
std::chrono::milliseconds LockWaitLimit()
{
    int64_t limit = kDefaultLockWaitMs;
    try {
        limit = os::NumberSetting(os::PlatformSettings(), "store", "lock_wait_ms", kDefaultLockWaitMs, 0,
                                  kLongestLockWaitMs);
    } catch (const os::SettingsError&) {
    }
    return std::chrono::milliseconds(limit);
}

/// Whether the damage `reason` of the file `path`, holding `bytes`, is yet to be reported; nothing when the
/// file reads, which makes a later damage news again.
bool DamageIsNews(const std::filesystem::path& path, const std::optional<std::string>& bytes, std::string_view reason)
{
    Instance& instance = TheInstance();
    std::string damage;
    if (!reason.empty())
        damage = path.string() + '\0' + std::string(reason) + '\0' + bytes.value_or("");
    const std::lock_guard guard(instance.reportLock);
    if (damage == instance.reportedDamage)
        return false;
    instance.reportedDamage = std::move(damage);
    return !instance.reportedDamage.empty();
}

/// The file's bytes; nothing when there is no file, or when it cannot be read, which `reason` then says.
std::optional<std::string> ReadStoreFile(const std::filesystem::path& path, std::string& reason)
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) {
        // A link that leads nowhere, or to a loop, stands for a store kept elsewhere: it is not taken for none, which
        // the first commit would write over the link.
        std::error_code notALink;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, notALink)))
            reason =
                error && error != std::errc::no_such_file_or_directory ? error.message() : "a symbolic link to nothing";
        return std::nullopt;
    }
    if (!std::filesystem::is_regular_file(status)) {
        reason = "not a file";
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (!file.good() && !file.eof()) {
        reason = "unreadable";
        return std::nullopt;
    }
    return bytes;
}

/// The properties whose values differ between two states of an object, one written in only one of them included.
std::vector<uint32_t> ChangedProperties(const Properties& before, const Properties& after)
{
    std::vector<uint32_t> changed;
    for (const auto& [property, value] : after) {
        const auto was = before.find(property);
        if (was == before.end() || was->second != value)
            changed.push_back(property);
    }
    for (const auto& [property, value] : before)
        if (!after.count(property))
            changed.push_back(property);
    std::sort(changed.begin(), changed.end());
    return changed;
}

/// What a commit that turned `before` into `after` changed, each list in the order of creation.
Changes Difference(const Records& before, const Records& after)
{
    std::vector<std::pair<uint64_t, Changes::Change>> added, modified, removed;
    for (const auto& [id, record] : before)
        if (!after.count(id))
            removed.push_back({record.order, {id, record.classId, {}}});
    for (const auto& [id, record] : after) {
        const auto old = before.find(id);
        if (old == before.end()) {
            added.push_back({record.order, {id, record.classId, {}}});
            continue;
        }
        std::vector<uint32_t> properties = ChangedProperties(old->second.properties, record.properties);
        if (!properties.empty())
            modified.push_back({record.order, {id, record.classId, std::move(properties)}});
    }
    const auto inOrder = [](std::vector<std::pair<uint64_t, Changes::Change>>& list) {
        std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<Changes::Change> changes;
        for (auto& entry : list)
            changes.push_back(std::move(entry.second));
        return changes;
    };
    return {inOrder(added), inOrder(modified), inOrder(removed)};
}

} // namespace

std::shared_ptr<Database> Database::Acquire(int32_t& result)
{
    Instance& instance = TheInstance();
    std::lock_guard guard(instance.mutex);
    std::shared_ptr<Database> database = instance.current.lock();
    const bool found = database != nullptr;
    if (!found) {
        database = std::make_shared<Database>();
        instance.current = database;
    }
    // Under the data lock: another process's commit, taken in on the store's own thread, may find the file damaged.
    std::lock_guard data(database->m_mutex);
    // A file mended since may read now.
    if (!found || database->m_damaged)
        database->Load();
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
    m_fileBytes.clear();
    const auto path = StorePath();
    bool outside = false;
    const std::filesystem::path behind = util::FileBehindLink(path, outside);
    std::string reason;
    const std::optional<std::string> bytes = ReadStoreFile(path, reason);
    // One line for a link to nothing: where it leads out to is part of why the store is not opened.
    if (outside && !bytes && !reason.empty())
        reason += ", out of the state folder, to " + behind.string();
    else if (outside)
        os::ReportOnce("tqs: the stored configuration " + path.string() +
                       " is a symbolic link out of the state folder, to " + behind.string() +
                       "; the store is read and written there, and the link is kept");
    if (!bytes && reason.empty())
        return result::kOk;
    if (bytes && Take(*bytes, m_records, reason)) {
        m_nextOrder = m_records.size();
        DamageIsNews(path, bytes, {});
        return result::kOk;
    }
    m_damaged = true;
    if (DamageIsNews(path, bytes, reason))
        logMsg("tqs: the stored configuration %s is damaged (%s); it is left as it is and not opened\n", path.c_str(),
               reason.c_str());
    return result::kDamaged;
}

bool Database::Take(const std::string& bytes, Records& records, std::string& reason)
{
    m_fileBytes = bytes;
    const std::span<const uint8_t> raw(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return Parse(raw, records, reason);
}

void Database::Refresh(Changes& changes)
{
    changes = {};
    const auto path = StorePath();
    std::string reason;
    const std::optional<std::string> bytes = ReadStoreFile(path, reason);
    if (!bytes || *bytes == m_fileBytes)
        return;
    Records records;
    if (!Take(*bytes, records, reason)) {
        m_damaged = true;
        if (DamageIsNews(path, bytes, reason))
            logMsg("tqs: the stored configuration %s was replaced by a damaged one (%s); it is not written over\n",
                   path.c_str(), reason.c_str());
        return;
    }
    changes = Difference(m_records, records);
    m_records.swap(records);
    m_nextOrder = std::max<uint64_t>(m_nextOrder, m_records.size());
    m_damaged = false;
    DamageIsNews(path, bytes, {});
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

int32_t Database::Commit(Overlay& overlay, Changes& outside, Changes& changes)
{
    changes = {};
    outside = {};
    if (overlay.changes.empty() && overlay.removed.empty())
        return m_damaged ? result::kDamaged : result::kOk;
    const std::filesystem::path lockPath = LockPath();
    const std::chrono::milliseconds limit = LockWaitLimit();
    const util::LockWait wait{limit, [&](int holder) {
                                  logMsg("tqs: waiting for the lock %s, which %s holds\n", lockPath.c_str(),
                                         util::HolderNamed(holder).c_str());
                              }};
    std::error_code locked;
    const util::FileLock lock(lockPath, wait, locked);
    if (locked == std::errc::timed_out) {
        logMsg("tqs: the configuration could not be committed: its lock %s was held by %s for "
               "longer than %lld ms\n",
               lockPath.c_str(), util::HolderNamed(lock.HolderPid()).c_str(), static_cast<long long>(limit.count()));
        return result::kWriteFault;
    }
    if (locked) {
        logMsg("tqs: the configuration could not be committed: its lock %s: %s\n", lockPath.c_str(),
               locked.message().c_str());
        return result::kWriteFault;
    }
    Refresh(outside);
    if (m_damaged)
        return result::kDamaged;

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

    std::string bytes = Serialize(next);
    // A link is kept, and the file it leads to written.
    bool elsewhere = false;
    if (const std::error_code error = util::ReplaceFile(util::FileBehindLink(StorePath(), elsewhere), bytes)) {
        logMsg("tqs: the configuration could not be committed to %s: %s\n", StorePath().c_str(),
               error.message().c_str());
        changes = {};
        return result::kWriteFault;
    }
    m_records.swap(next);
    m_fileBytes = std::move(bytes);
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
