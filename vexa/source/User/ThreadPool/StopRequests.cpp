#include "vexa/source/User/ThreadPool/StopRequests.h"

#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/Interrupt/AcqUnitServices.h"

#include "vexa/VexaStatus.h"

#include "platform/ksl/Thread.h"

UnitStopRequestBase::UnitStopRequestBase(AcqUnitServices* unit, int32_t& status) : m_unit(unit)
{
    m_started =
        syncOpen(SyncParamEvent(kSyncKindManualResetEvent, kSyncAttrTimedWait | kSyncAttrInterruptSettable), &status);
}

UnitStopRequestBase::~UnitStopRequestBase()
{
    if (m_started != nullptr)
        syncClose(m_started);
}

uint32_t UnitStopRequestBase::WaitForCompletion()
{
    if (m_started != nullptr)
        m_started->acquire(kSyncWaitForever);
    return m_workerThreadId.get();
}

void UnitStopRequestBase::Perform()
{
    m_workerThreadId = tThreadUtility::getCurrentThreadId();
    if (m_started != nullptr)
        m_started->post(kSyncPostSet, 1);
    // Granted once the unit's Run hands its hold to this thread; Run gets the board back while the wait below
    // gives it up.
    BoardAccess& access = m_unit->GetBoardServices().GetBoardAccess();
    access.Acquire();
    // What the request finds is not reported: the acquisition's own error reaches callers through the unit.
    int32_t local = 0;
    PerformWithBoard(local);
    if (m_started != nullptr)
        m_started->reset();
    m_workerThreadId = 0;
    access.Release();
}

void StopRequest::PerformWithBoard(int32_t& status)
{
    m_unit->QueueStopWait(kSyncWaitForever, status);
    const uint32_t state = m_unit->GetExecutionState();
    const bool active = state == ExecutionState::Running || state == ExecutionState::Paused;
    // A unit stopped by its caller meanwhile, or taken down, is left as it is.
    if (active && status != kErrUnitNotInitialized && status != kErrBufferNotAvailable)
        m_unit->ChangeExecutionState(ExecutionState::Stopped, status);
}

void StopTriggerRequest::PerformWithBoard(int32_t& status)
{
    m_unit->QueueStopTriggerWait(kSyncWaitForever, status);
    if (vexa::Failed(status))
        return;
    BufferNumber last = m_unit->GetLastAcquiredBufferNum(status);
    m_unit->WaitForBuffer(last, kSyncWaitForever, true, status);
    if (!vexa::Failed(status))
        m_unit->StopOnTrigger();
}
