// Serialises the threads that work on one board (or one serial connection): re-entrant holds per thread, admitted
// first come first served, which a holder may suspend while it waits for an event or hand to a named thread.
#pragma once

#include "vexa/source/User/Interrupt/AcqUnitServices.h"

#include <cstdint>
#include <mutex>

class iSync;

class AccessManager final : public BoardAccess
{
public:
    /// Makes the lock and the first records; the platform's error when one cannot be made.
    explicit AccessManager(int32_t& status);
    ~AccessManager();
    AccessManager(const AccessManager&) = delete;
    AccessManager& operator=(const AccessManager&) = delete;

    /// One more exclusive hold for the calling thread; waits until it is admitted.
    void Acquire() override;
    /// The same hold as Acquire: no caller takes a shared one.
    void AcquireShared() { Acquire(); }
    /// Gives back the calling thread's innermost hold and admits waiters.
    void Release() override;
    /// Sets the calling thread's holds aside, so that waiters get in while it waits for an event.
    void Suspend() override;
    /// Puts the suspended holds back in line; waits until they are admitted.
    void Resume() override;
    /// Hands the board to `threadId` and waits until that thread has given it back.
    void TransferHold(uint32_t threadId) override;
    /// Visits the records of the lists "active", "pending" and "suspended"; prints nothing.
    void DebugDump();

    /// The calling thread's hold count (shared and exclusive); for checks.
    uint32_t HoldsOfCurrentThread();
    /// The records that the manager keeps for reuse.
    uint32_t FreeRecordCount();
    /// The threads waiting to be admitted; for checks.
    uint32_t PendingCount();

private:
    struct Record
    {
        uint32_t threadId = 0;
        uint32_t sharedCount = 0;
        uint32_t exclusiveCount = 0;
        /// One bit per nested hold, the innermost in bit 0: 1 shared, 0 exclusive.
        uint32_t kindStack = 0;
        bool transferred = false;
        iSync* wakeUp = nullptr;
        Record* next = nullptr;
    };

    struct List
    {
        Record* head = nullptr;
        uint32_t sharedSum = 0;
        uint32_t exclusiveSum = 0;

        bool Empty() const { return sharedSum == 0 && exclusiveSum == 0; }
        void PushFront(Record* record);
        void PushBack(Record* record);
        Record* PopFront();
        /// Takes out the record of `threadId`, or null.
        Record* Take(uint32_t threadId);
        template <typename Visit>
        void ForEach(Visit visit) const
        {
            for (const Record* record = head; record != nullptr; record = record->next)
                visit(*record);
        }
    };

    enum AdmitFlags : uint32_t
    {
        kNone = 0,
        kPriority = 1,
        kOtherThread = 2,
    };

    /// Called with the lock held; may release and take it again while the calling thread waits.
    void Admit(Record* record, uint32_t flags, std::unique_lock<std::mutex>& lock);
    bool Admissible(const Record& record, bool priority) const;
    Record* GetRecord();
    void FreeRecord(Record* record);
    static Record* NewRecord(int32_t& status);
    static void DestroyRecord(Record* record);
    static void PushExclusive(Record& record);
    static void PopHold(Record& record);

    std::mutex m_lock;
    List m_active;
    List m_pending;
    List m_suspended;
    List m_free;
    uint32_t m_freeCount = 0;
};
