/*
 * Runs queued requests on worker threads that share one queue. Enqueue adds an entry under the
 * mutex and releases the semaphore once; a worker in threadMain acquires one unit, pops the front
 * entry and performs it outside the mutex. The idle count ties the two together: Enqueue takes one
 * off per entry and the worker gives it back after performing, so Enqueue can tell when a worker
 * has to be added.
 */
#include "vexa/source/User/ThreadPool/ThreadPool.h"

#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/Buffer/SyncLock.h"

#include <new>

constinit ModuleWidePointer<ThreadPool> ThreadPool::singleton{"thread pool"};

void ThreadPool::Start()
{
    if (singleton.Get() != nullptr)
        return;
    // After the teardown the new one comes back, and none is kept.
    delete singleton.Exchange(new (std::nothrow) ThreadPool(kInitialWorkers));
}

void ThreadPool::Stop()
{
    // The place is emptied first, so a later QueueRequest finds no pool and reports an error. The
    // deletion then joins the workers, so a request must not call this from a worker.
    delete singleton.Exchange(nullptr);
}

void ThreadPool::QueueRequest(ThreadPoolRequest* request, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    ThreadPool* pool = singleton.Get();
    if (pool == nullptr)
        return vexa::SetError(status, kKslStatusInvalidHandle);
    pool->Enqueue(request, true, status);
}

ThreadPool::ThreadPool(uint32_t workers)
{
    m_mutex = syncOpen(SyncParamLock(kSyncKindMutex));
    m_semaphore = syncOpen(SyncParamSemaphore(0, 0x7FFFFFFF));
    for (uint32_t i = 0; i < workers; ++i) {
        // A worker that cannot start is not reported: the pool starts one when a request finds none idle.
        int32_t own = 0;
        AddThread(own);
    }
}

ThreadPool::~ThreadPool()
{
    const size_t workers = m_workers.size();
    // One null entry per worker ends them; the queue is FIFO, so requests already waiting are
    // performed first.
    for (size_t i = 0; i < workers; ++i) {
        int32_t own = 0;
        Enqueue(nullptr, false, own);
    }
    for (auto worker = m_workers.rbegin(); worker != m_workers.rend(); ++worker) {
        (*worker)->join();
        tThreadControllerFactory::destroy(*worker);
    }
    if (m_mutex != nullptr)
        syncClose(m_mutex);
    if (m_semaphore != nullptr)
        syncClose(m_semaphore);
}

void ThreadPool::AddThread(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    try {
        // Room is made before the thread exists, so the push_back below cannot throw and leave a
        // started worker that the destructor would not join.
        m_workers.reserve(m_workers.size() + 1);
    } catch (const std::bad_alloc&) {
        return vexa::SetError(status, kKslStatusOutOfMemory);
    }
    tThreadControllerFactory::tParam param;
    param.thread = this;
    iThreadController* worker = tThreadControllerFactory::create(param, &status);
    if (vexa::Failed(status) || worker == nullptr)
        return vexa::SetError(status, kKslStatusNoResources);
    m_workers.push_back(worker);
    ++m_idleWorkers;
}

uint32_t ThreadPool::GetWorkerCount() const
{
    SyncLock guard(m_mutex);
    return static_cast<uint32_t>(m_workers.size());
}

void ThreadPool::Enqueue(ThreadPoolRequest* request, bool addWorkerWhenBusy, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    SyncLock guard(m_mutex);
    // The pool grows by one worker for each request that arrives while every worker is busy.
    while (addWorkerWhenBusy && m_idleWorkers.get() <= 0) {
        AddThread(status);
        if (vexa::Failed(status))
            return;
    }
    try {
        m_queue.push_back(request);
    } catch (const std::bad_alloc&) {
        return vexa::SetError(status, kKslStatusOutOfMemory);
    }
    --m_idleWorkers;
    if (m_semaphore != nullptr)
        m_semaphore->release();
}

int32_t ThreadPool::threadMain(iThreadController*)
{
    for (;;) {
        if (m_semaphore == nullptr || m_semaphore->acquire(kSyncWaitForever) != 1)
            return 0;
        ThreadPoolRequest* request = nullptr;
        {
            SyncLock guard(m_mutex);
            if (m_queue.empty())
                continue;
            request = m_queue.front();
            m_queue.pop_front();
        }
        // A null entry ends the worker without giving the idle count back, since this worker takes
        // no more entries.
        if (request == nullptr)
            return 0;
        try {
            request->Perform();
        } catch (...) {
            // A request reports through its own means; nothing may end the worker.
        }
        // The request may have deleted itself in Perform, so it is not touched here.
        ++m_idleWorkers;
    }
}
