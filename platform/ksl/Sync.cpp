/*
 * Implements mutexes, locks, semaphores and events on one class that pairs a mutex with a
 * condition variable; the kind decides what a waiter waits for and what it consumes. Callers build
 * a parameter block, and syncOpen turns it into a handle, a thin front that checks the status and
 * forwards to the shared object. An event can be opened again through a two-word token, looked up
 * in a process-wide table that refers to events weakly, so only handles keep an object alive.
 */
#include "platform/ksl/Sync.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>

namespace {

// Process-wide and atomic, so it can be changed while other threads are acquiring.
std::atomic<void (*)()> acquireHook{nullptr};

constexpr uint32_t kNoCountLimit = 0x7FFFFFFF;

// The shared state of one object; every handle to it holds it.
class SyncObject
{
public:
    // The counts matter only to semaphores and the set flag only to events. A lock starts free,
    // with depth 0.
    SyncObject(tSyncKind kind, uint32_t count, uint32_t maximum, bool set)
        : m_kind(kind), m_count(count), m_maximum(maximum), m_set(set)
    {}

    tSyncKind Kind() const { return m_kind; }
    bool IsLock() const { return m_kind == kSyncKindMutex || m_kind == kSyncKindLock; }
    bool IsEvent() const { return m_kind == kSyncKindAutoResetEvent || m_kind == kSyncKindManualResetEvent; }

    // Returns 1 once the object is obtained and 0 on timeout; with a null status the return value
    // is the only sign of a timeout.
    uint32_t Acquire(uint32_t timeoutMs, tStatus* status)
    {
        std::unique_lock guard(m_lock);
        const auto self = std::this_thread::get_id();
        // Has to come before the wait: the owner would otherwise wait for its own depth to reach
        // 0.
        if (IsLock() && m_depth > 0 && m_owner == self) {
            ++m_depth;
            return 1;
        }
        const auto ready = [&] {
            switch (m_kind) {
            case kSyncKindSemaphore: return m_count > 0;
            case kSyncKindAutoResetEvent:
            case kSyncKindManualResetEvent: return m_set;
            default: return m_depth == 0;
            }
        };
        // The timed wait tests the condition before sleeping, so a timeout of 0 is a plain poll.
        if (timeoutMs == kSyncWaitForever) {
            m_changed.wait(guard, ready);
        } else if (!m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), ready)) {
            ksl::SetError(status, kKslStatusTimeout);
            return 0;
        }
        // Still under the lock that the condition was tested with, so two waiters cannot consume
        // the same thing. When a post wakes two waiters of an auto-reset event, the first clears
        // the flag and the second finds it false and sleeps on.
        switch (m_kind) {
        case kSyncKindSemaphore: --m_count; break;
        case kSyncKindAutoResetEvent: m_set = false; break;
        case kSyncKindManualResetEvent: break;
        default: m_owner = self; m_depth = 1;
        }
        return 1;
    }

    void Reset(tStatus* status)
    {
        if (!IsEvent())
            return ksl::SetError(status, kKslStatusBadState);
        // No waiter is woken, since clearing the flag cannot satisfy a wait.
        const std::lock_guard guard(m_lock);
        m_set = false;
    }

    // For a semaphore or an event this is a post of 1; a lock can be released only by the thread
    // that owns it.
    void Release(tStatus* status)
    {
        if (!IsLock())
            return Post(1, status);
        std::unique_lock guard(m_lock);
        if (m_depth == 0 || m_owner != std::this_thread::get_id())
            return ksl::SetError(status, kKslStatusBadState);
        // Nested acquires need as many releases: after two, the first release lowers the depth
        // from 2 to 1 and the lock stays held.
        if (--m_depth == 0) {
            guard.unlock();
            m_changed.notify_one();
        }
    }

    void Post(uint32_t count, tStatus* status)
    {
        if (IsLock())
            return ksl::SetError(status, kKslStatusBadState);
        const std::lock_guard guard(m_lock);
        if (m_kind == kSyncKindSemaphore) {
            // The count never exceeds the maximum, so the subtraction cannot wrap, whereas adding
            // first could. With a maximum of 5 and a count of 3, a post of 2 fits; a post of 3 is
            // refused whole and the count stays 3.
            if (count > m_maximum - m_count)
                return ksl::SetError(status, kKslStatusOutOfRange);
            m_count += count;
        } else {
            // The count plays no part for events, and setting one that is already set changes
            // nothing.
            m_set = true;
        }
        // An auto-reset event lets one waiter through, but which one is decided when it runs: wake them all. The
        // wake-up happens under the lock, so a waiter that returns and destroys the object finds the post finished.
        m_changed.notify_all();
    }

private:
    const tSyncKind m_kind;
    std::mutex m_lock;
    std::condition_variable m_changed;
    uint32_t m_count;
    const uint32_t m_maximum;
    bool m_set;
    // Meaningful only while the depth is above 0; the last release leaves the old id here, so the
    // depth is tested first.
    std::thread::id m_owner;
    uint32_t m_depth = 0;
};

// Events by token. A token stays valid while some handle keeps its event alive.
class TokenTable
{
public:
    // Gives the same event the same token each time. The object must not be null, because an
    // expired entry also locks to null and would match.
    iSync::tKernelToken Register(const std::shared_ptr<SyncObject>& object)
    {
        const std::lock_guard guard(m_lock);
        for (auto& [id, entry] : m_entries)
            if (entry.lock() == object)
                return Token(id);
        // Dead entries are dropped only when a new event is added.
        std::erase_if(m_entries, [](const auto& entry) { return entry.second.expired(); });
        const uint32_t id = ++m_lastId;
        m_entries.emplace(id, object);
        return Token(id);
    }

    // Returns a strong reference, so the event cannot vanish between lookup and use, or null if
    // the token is malformed or its event is gone. The pair 1 and 0xFFFFFFFE passes the check, 1
    // and 1 does not.
    std::shared_ptr<SyncObject> Find(const iSync::tKernelToken& token)
    {
        if (token.word[0] == 0 || token.word[1] != ~token.word[0])
            return nullptr;
        const std::lock_guard guard(m_lock);
        const auto found = m_entries.find(token.word[0]);
        return found == m_entries.end() ? nullptr : found->second.lock();
    }

private:
    // The second word checks the first, so that a stray pair of words is not taken for a token.
    static iSync::tKernelToken Token(uint32_t id) { return {{id, ~id}}; }

    std::mutex m_lock;
    std::unordered_map<uint32_t, std::weak_ptr<SyncObject>> m_entries;
    // Ids are not reused while the process lives; 2^32 events are never made.
    uint32_t m_lastId = 0;
};

// Never deleted, so the table stays usable while static objects are destroyed at exit.
TokenTable& Tokens()
{
    static auto* table = new TokenTable;
    return *table;
}

class SyncHandle final : public iSync
{
public:
    explicit SyncHandle(std::shared_ptr<SyncObject> object) : m_object(std::move(object)) {}

    uint32_t acquire(uint32_t timeoutMs, tStatus* status) override
    {
        if (ksl::Failed(status))
            return 0;
        // Loaded once into a local, so a hook removed meanwhile is not called through null. It
        // runs before the object's lock is taken.
        if (void (*hook)() = acquireHook.load())
            hook();
        return m_object->Acquire(timeoutMs, status);
    }
    void reset(tStatus* status) override
    {
        if (!ksl::Failed(status))
            m_object->Reset(status);
    }
    // Goes ahead even when the status already holds an error, which is then kept; a lock is thus
    // given up on a failure path too.
    void release(tStatus* status) override { m_object->Release(status); }
    void post(tSyncPostMode mode, uint32_t count, tStatus* status) override
    {
        if (mode != kSyncPostSet)
            return ksl::SetError(status, kKslStatusBadParameter);
        m_object->Post(count, status);
    }
    tKernelToken getKernelToken(tStatus* status) override
    {
        if (ksl::Failed(status))
            return {};
        if (!m_object->IsEvent()) {
            ksl::SetError(status, kKslStatusBadState);
            return {};
        }
        return Tokens().Register(m_object);
    }

private:
    const std::shared_ptr<SyncObject> m_object;
};

// A null result comes with an error in the status, if there is one.
std::shared_ptr<SyncObject> NewObject(const iSync::tParam& param, tStatus* status)
{
    const tSyncKind kind = param.word[kSyncWordKind];
    switch (kind) {
    case kSyncKindMutex:
    case kSyncKindLock: return std::make_shared<SyncObject>(kind, 0, 0, false);
    case kSyncKindSemaphore: {
        const uint32_t initial = param.word[kSyncWordInitialCount];
        const uint32_t maximum =
            param.word[kSyncWordMaximumCount] == 0 ? kNoCountLimit : param.word[kSyncWordMaximumCount];
        // Leaves the switch for the bad-parameter error below, as an unknown kind does; an initial
        // count of 3 with a maximum of 2 ends there.
        if (maximum > kNoCountLimit || initial > maximum)
            break;
        return std::make_shared<SyncObject>(kind, initial, maximum, false);
    }
    case kSyncKindAutoResetEvent:
    case kSyncKindManualResetEvent: {
        const iSync::tKernelToken token{{param.word[kSyncWordToken], param.word[kSyncWordToken + 1]}};
        // Two zero words ask for a new event. With a token the existing event is joined as it is,
        // and the initially-set word has no effect.
        if (token.word[0] == 0 && token.word[1] == 0)
            return std::make_shared<SyncObject>(kind, 0, 0, param.word[kSyncWordInitiallySet] != 0);
        auto object = Tokens().Find(token);
        if (!object)
            ksl::SetError(status, kKslStatusInvalidHandle);
        return object;
    }
    }
    ksl::SetError(status, kKslStatusBadParameter);
    return nullptr;
}

} // namespace

iSync::tParam SyncParamLock(tSyncKind kind, tSyncAttributes attributes)
{
    iSync::tParam param;
    param.word[kSyncWordVersion] = kSyncParamVersion;
    param.word[kSyncWordKind] = kind;
    param.word[kSyncWordAttributes] = attributes;
    return param;
}

iSync::tParam SyncParamSemaphore(uint32_t initialCount, uint32_t maximumCount)
{
    iSync::tParam param;
    param.word[kSyncWordVersion] = kSyncParamVersion;
    param.word[kSyncWordKind] = kSyncKindSemaphore;
    param.word[kSyncWordInitialCount] = initialCount;
    param.word[kSyncWordMaximumCount] = maximumCount;
    return param;
}

iSync::tParam SyncParamEvent(tSyncKind kind, tSyncAttributes attributes, bool initiallySet)
{
    iSync::tParam param = SyncParamLock(kind, attributes);
    param.word[kSyncWordInitiallySet] = initiallySet ? 1 : 0;
    return param;
}

// The token is only copied, not checked, and keeps nothing alive: some handle must still hold the
// event when syncOpen looks it up.
iSync::tParam SyncParamFromToken(const iSync::tKernelToken& token, tSyncKind kind, tSyncAttributes attributes)
{
    iSync::tParam param = SyncParamLock(kind, attributes);
    param.word[kSyncWordToken] = token.word[0];
    param.word[kSyncWordToken + 1] = token.word[1];
    return param;
}

iSync* syncOpen(const iSync::tParam& param, tStatus* status)
{
    if (ksl::Failed(status))
        return nullptr;
    if (param.word[kSyncWordVersion] != kSyncParamVersion) {
        ksl::SetError(status, kKslStatusBadParameter);
        return nullptr;
    }
    auto object = NewObject(param, status);
    if (!object)
        return nullptr;
    auto* handle = new (std::nothrow) SyncHandle(std::move(object));
    if (handle == nullptr)
        ksl::SetError(status, kKslStatusOutOfMemory);
    return handle;
}

void syncSetAcquireHookForTests(void (*hook)())
{
    acquireHook.store(hook);
}

// Drops this handle's share; an event lives on while other handles hold it. Null is accepted.
void syncClose(iSync* sync, tStatus* /*status*/)
{
    delete sync;
}
