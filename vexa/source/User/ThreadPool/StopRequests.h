// The two requests with which a running unit stops itself off its caller's thread: when its primary engine stops,
// and when a stop trigger arrives. A unit builds one of each, reuses them for every run and deletes them at its end.
#pragma once

#include "vexa/source/User/ThreadPool/ThreadPool.h"

#include "platform/ksl/Sync.h"

#include <cstdint>

class AcqUnitServices;

/// What both requests share: the unit, the worker performing the request, and the event set while it performs.
class UnitStopRequestBase : public ThreadPoolRequest
{
public:
    ~UnitStopRequestBase() override;
    UnitStopRequestBase(const UnitStopRequestBase&) = delete;
    UnitStopRequestBase& operator=(const UnitStopRequestBase&) = delete;

    /// Waits until Perform has started on a worker and answers that worker's thread id, to which the unit then hands
    /// its board hold. Call it only after the request was queued without error.
    uint32_t WaitForCompletion();
    /// 0 while idle.
    uint32_t GetWorkerThreadId() const { return m_workerThreadId; }

    void Perform() final;

protected:
    UnitStopRequestBase(AcqUnitServices* unit, int32_t& status);
    /// The work, done while the worker holds the board.
    virtual void PerformWithBoard(int32_t& status) = 0;

    AcqUnitServices* m_unit;

private:
    tSyncAtomicU32 m_workerThreadId{0};
    iSync* m_started = nullptr;
};

/// Waits for the unit's primary engine to stop, then stops the unit unless it left its state another way.
class StopRequest final : public UnitStopRequestBase
{
public:
    StopRequest(AcqUnitServices* unit, int32_t& status) : UnitStopRequestBase(unit, status) {}

private:
    void PerformWithBoard(int32_t& status) override;
};

/// Waits for the acquisition engine to stop on the stop trigger and for its last buffer, then lets the pending
/// StopRequest see the primary engine stopped.
class StopTriggerRequest final : public UnitStopRequestBase
{
public:
    StopTriggerRequest(AcqUnitServices* unit, int32_t& status) : UnitStopRequestBase(unit, status) {}

private:
    void PerformWithBoard(int32_t& status) override;
};
