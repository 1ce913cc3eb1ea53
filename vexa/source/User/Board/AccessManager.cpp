/*
 * Keeps a thread's holds in a record that moves between an active, a pending and a suspended list
 * under m_lock, so that an exclusive holder shuts the other threads out. Admit is the centre: it
 * puts a record into the active list or queues it, and a thread that must wait does so there, on
 * its record's own event and with the lock released. Release, Suspend and TransferHold take a
 * record out of the active list and then offer the place to a waiter. Admission is decided from
 * the list sums, so a record's counts change only while it is in no list.
 */
#include "vexa/source/User/Board/AccessManager.h"

#include "vexa/source/Kernel/StatusRules.h"

#include "platform/ksl/Sync.h"
#include "platform/ksl/Thread.h"
#include "platform/os/TestPoint.h"

#include <new>

namespace {

/// Records made at construction, so that the first holds of a board allocate nothing.
constexpr uint32_t kInitialRecords = 100;
/// How long a thread waits before it tries again to make a record.
constexpr uint32_t kRecordRetryMs = 50;
constexpr uint32_t kSharedKind = 1;

} // namespace

void AccessManager::List::PushFront(Record* record)
{
    record->next = head;
    head = record;
    sharedSum += record->sharedCount;
    exclusiveSum += record->exclusiveCount;
}

void AccessManager::List::PushBack(Record* record)
{
    record->next = nullptr;
    Record** link = &head;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = record;
    sharedSum += record->sharedCount;
    exclusiveSum += record->exclusiveCount;
}

AccessManager::Record* AccessManager::List::PopFront()
{
    Record* record = head;
    if (record == nullptr)
        return nullptr;
    head = record->next;
    record->next = nullptr;
    sharedSum -= record->sharedCount;
    exclusiveSum -= record->exclusiveCount;
    return record;
}

AccessManager::Record* AccessManager::List::Take(uint32_t threadId)
{
    // link is the pointer that leads to the record, the head or a next field, so unlinking is the
    // same in both cases.
    for (Record** link = &head; *link != nullptr; link = &(*link)->next) {
        Record* record = *link;
        if (record->threadId != threadId)
            continue;
        *link = record->next;
        record->next = nullptr;
        sharedSum -= record->sharedCount;
        exclusiveSum -= record->exclusiveCount;
        return record;
    }
    return nullptr;
}

AccessManager::AccessManager(int32_t& status)
{
    for (uint32_t i = 0; i < kInitialRecords; ++i) {
        Record* record = NewRecord(status);
        if (record == nullptr) {
            // One failure undoes the lot: the records made so far are destroyed, and the count,
            // which PopFront leaves alone, goes back to 0.
            while (Record* made = m_free.PopFront())
                DestroyRecord(made);
            m_freeCount = 0;
            return;
        }
        m_free.PushFront(record);
        ++m_freeCount;
    }
}

AccessManager::~AccessManager()
{
    // Reaches idle records only, so every hold has to be given back before the manager goes.
    while (Record* record = m_free.PopFront())
        DestroyRecord(record);
}

AccessManager::Record* AccessManager::NewRecord(int32_t& status)
{
    if (vexa::Failed(status))
        return nullptr;
    auto* record = new (std::nothrow) Record;
    if (record == nullptr) {
        status = kKslStatusOutOfMemory;
        return nullptr;
    }
    tStatus own = 0;
    // With auto-reset, one post lets one wait through, and a post that comes before the wait is
    // kept. Admit relies on this, since it unlocks before it waits.
    record->wakeUp = syncOpen(SyncParamEvent(kSyncKindAutoResetEvent), &own);
    if (record->wakeUp == nullptr) {
        // A null event ends in an error even when the platform reported none.
        vexa::SetError(status, own < 0 ? own : kKslStatusOutOfMemory);
        delete record;
        return nullptr;
    }
    return record;
}

void AccessManager::DestroyRecord(Record* record)
{
    syncClose(record->wakeUp);
    delete record;
}

// Never returns null: Acquire and TransferHold have no status to report through, so a failed
// record is tried again every 50 ms. Runs with m_lock held, the sleep included.
AccessManager::Record* AccessManager::GetRecord()
{
    if (Record* record = m_free.PopFront()) {
        --m_freeCount;
        return record;
    }
    for (;;) {
        int32_t status = 0;
        if (Record* record = NewRecord(status))
            return record;
        tThreadUtility::sleep(kRecordRetryMs);
    }
}

// The event stays with the record for its next thread. Records made beyond the first 100 are kept
// as well, so the count can pass 100.
void AccessManager::FreeRecord(Record* record)
{
    record->threadId = 0;
    record->sharedCount = 0;
    record->exclusiveCount = 0;
    record->kindStack = 0;
    record->transferred = false;
    m_free.PushFront(record);
    ++m_freeCount;
}

void AccessManager::PushExclusive(Record& record)
{
    // An exclusive hold is a 0 in bit 0, which the shift alone brings in; the older holds move up
    // one bit.
    record.kindStack <<= 1;
}

void AccessManager::PopHold(Record& record)
{
    // The kind has to be read before the shift drops it. The counts stop at 0 instead of wrapping.
    const bool shared = (record.kindStack & kSharedKind) != 0;
    record.kindStack >>= 1;
    if (shared) {
        if (record.sharedCount > 0)
            --record.sharedCount;
    } else if (record.exclusiveCount > 0) {
        --record.exclusiveCount;
    }
}

// An exclusive record needs an active list without holds; a shared one can join other shared ones.
// Without priority, anyone already waiting keeps a newcomer out, which is what makes the order
// first come, first served.
bool AccessManager::Admissible(const Record& record, bool priority) const
{
    return (priority || m_pending.Empty()) && m_active.exclusiveSum == 0 &&
           (record.exclusiveCount == 0 || m_active.Empty());
}

// For the calling thread's own record this returns once it is admitted. With kOtherThread it never
// waits: the record is admitted and its thread woken, or it is queued. A null record, from an
// empty queue or a caller without holds, does nothing.
void AccessManager::Admit(Record* record, uint32_t flags, std::unique_lock<std::mutex>& lock)
{
    while (record != nullptr) {
        const bool priority = (flags & kPriority) != 0;
        const bool other = (flags & kOtherThread) != 0;
        if (Admissible(*record, priority)) {
            m_active.PushFront(record);
            if (other)
                record->wakeUp->post(kSyncPostSet, 1);
            return;
        }
        if (priority) {
            // The front, not the back: a waiter popped just to be tried keeps its turn.
            m_pending.PushFront(record);
        } else {
            // Whoever heads the queue may be admissible now; it goes first.
            Record* head = m_pending.PopFront();
            m_pending.PushBack(record);
            if (head != nullptr)
                Admit(head, kPriority | kOtherThread, lock);
        }
        if (other)
            return;
        lock.unlock();
        os::TestPoint("AccessManager::Admit::waiting");
        // Whoever posts the event has already moved this record to the active list, so it is not
        // tried again after the wait.
        record->wakeUp->acquire(kSyncWaitForever);
        lock.lock();
        // Admitted: let the next waiter try as well.
        record = m_pending.PopFront();
        // The next record belongs to another thread, so the following round returns without a
        // second wait.
        flags = kPriority | kOtherThread;
    }
}

void AccessManager::Acquire()
{
    const uint32_t self = tThreadUtility::getCurrentThreadId();
    std::unique_lock lock(m_lock);
    if (Record* record = m_active.Take(self)) {
        const bool hadExclusive = record->exclusiveCount > 0;
        if (record->transferred) {
            // The hold was counted when it was handed over. This call takes it up without adding
            // one, so that a single Release gives it back.
            record->transferred = false;
        } else {
            ++record->exclusiveCount;
            PushExclusive(*record);
        }
        // A thread that already holds exclusively goes straight back: queued behind threads that
        // wait for it, it would never be admitted.
        if (hadExclusive)
            m_active.PushFront(record);
        else
            Admit(record, kNone, lock);
        return;
    }
    Record* record = GetRecord();
    record->threadId = self;
    record->sharedCount = 0;
    record->exclusiveCount = 1;
    record->kindStack = 0;
    record->transferred = false;
    Admit(record, kNone, lock);
}

void AccessManager::Release()
{
    const uint32_t self = tThreadUtility::getCurrentThreadId();
    std::unique_lock lock(m_lock);
    Record* record = m_active.Take(self);
    if (record == nullptr)
        return;
    PopHold(*record);
    if (record->sharedCount > 0 || record->exclusiveCount > 0)
        m_active.PushFront(record);
    else
        FreeRecord(record);
    // If this thread still holds exclusively, the waiter popped here is not admissible and returns
    // to the front.
    Admit(m_pending.PopFront(), kPriority | kOtherThread, lock);
}

void AccessManager::Suspend()
{
    const uint32_t self = tThreadUtility::getCurrentThreadId();
    std::unique_lock lock(m_lock);
    Record* record = m_active.Take(self);
    if (record == nullptr)
        return;
    if (record->exclusiveCount > 0 && record->transferred) {
        // The hold handed to this thread is given up, not kept for its return.
        record->transferred = false;
        PopHold(*record);
    }
    // The counts stay in the record, so a thread suspended with 3 nested holds asks for all 3
    // again in Resume.
    m_suspended.PushFront(record);
    Admit(m_pending.PopFront(), kPriority | kOtherThread, lock);
}

void AccessManager::Resume()
{
    const uint32_t self = tThreadUtility::getCurrentThreadId();
    std::unique_lock lock(m_lock);
    // Without priority the thread lines up behind those already waiting. No suspended record, as
    // after TransferHold has made it active, means nothing to wait for.
    if (Record* record = m_suspended.Take(self))
        Admit(record, kNone, lock);
}

void AccessManager::TransferHold(uint32_t threadId)
{
    const uint32_t self = tThreadUtility::getCurrentThreadId();
    std::unique_lock lock(m_lock);
    // Taking the caller out first removes its holds from the active sums, so that the target can
    // be admitted below. Null when the caller holds nothing.
    Record* caller = m_active.Take(self);
    const auto handOver = [](Record& target) {
        // A target that already counts an exclusive hold, such as a waiter in Acquire, needs no
        // second one.
        if (target.exclusiveCount > 0)
            return;
        if (target.transferred) {
            target.transferred = false;
            return;
        }
        target.exclusiveCount = 1;
        PushExclusive(target);
        target.transferred = true;
    };
    if (Record* target = m_pending.Take(threadId)) {
        handOver(*target);
        Admit(target, kPriority | kOtherThread, lock);
    } else if (Record* suspended = m_suspended.Take(threadId)) {
        handOver(*suspended);
        // Moved without a post: a suspended thread is not waiting on its event in Admit.
        m_active.PushFront(suspended);
    } else {
        Record* fresh = GetRecord();
        fresh->threadId = threadId;
        fresh->sharedCount = 0;
        fresh->exclusiveCount = 1;
        fresh->kindStack = 0;
        // The hold lies ready under the thread's id until its first Acquire takes it up.
        fresh->transferred = true;
        m_active.PushFront(fresh);
    }
    // The caller waits at the head of the queue with its counts unchanged, and so gets back the
    // nesting depth it had.
    Admit(caller, kPriority, lock);
}

void AccessManager::DebugDump()
{
    std::unique_lock lock(m_lock);
    uint32_t visited = 0;
    for (const List* list : {&m_active, &m_pending, &m_suspended})
        list->ForEach([&visited](const Record&) { ++visited; });
    static_cast<void>(visited);
}

uint32_t AccessManager::HoldsOfCurrentThread()
{
    const uint32_t self = tThreadUtility::getCurrentThreadId();
    std::unique_lock lock(m_lock);
    uint32_t holds = 0;
    // Holds that are suspended or still waiting count too, so a result above 0 does not mean that
    // the thread is admitted.
    for (const List* list : {&m_active, &m_pending, &m_suspended})
        list->ForEach([&](const Record& record) {
            if (record.threadId == self)
                holds += record.sharedCount + record.exclusiveCount;
        });
    return holds;
}

uint32_t AccessManager::FreeRecordCount()
{
    std::unique_lock lock(m_lock);
    return m_freeCount;
}

uint32_t AccessManager::PendingCount()
{
    std::unique_lock lock(m_lock);
    uint32_t count = 0;
    m_pending.ForEach([&](const Record&) { ++count; });
    return count;
}
