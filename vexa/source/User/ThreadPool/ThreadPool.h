// The driver's pool of worker threads for work that must not block its caller: stopping an acquisition that ends by
// itself or on a stop trigger, signal callbacks and the host's occurrence requests. Requests run in FIFO start order;
// the pool grows by one worker whenever a request arrives while none is idle, and never owns a request.
#pragma once

#include "vexa/shared/ModuleWide.h"

#include "platform/ksl/Sync.h"
#include "platform/ksl/Thread.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

/// Anything the pool can run. Each request class says who disposes of it.
class ThreadPoolRequest
{
public:
    virtual ~ThreadPoolRequest() = default;
    virtual void Perform() = 0;
};

class ThreadPool : private iThread
{
public:
    /// The workers a new pool starts with.
    static constexpr uint32_t kInitialWorkers = 2;

    /// Builds the module's pool with its first workers; a failed worker start is not reported.
    static void Start();
    /// Ends every worker, waiting for the requests they perform, and destroys the pool.
    static void Stop();
    /// The place of the module's pool, from the module's start-up to its teardown (ModuleWide.h).
    static void BuildModuleWide() { singleton.Build(); }
    static void DestroyModuleWide() { singleton.Destroy(); }

    /// Queues the request on the module's pool, starting a worker when none is idle. Nothing with an error held; a
    /// worker that cannot start leaves its error and the request unqueued; -50352 when the queue cannot grow; -50004
    /// while no pool runs. A null request ends one worker.
    static void QueueRequest(ThreadPoolRequest* request, int32_t& status);

    explicit ThreadPool(uint32_t workers = kInitialWorkers);
    ~ThreadPool() override;
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    /// Queues on this pool; as QueueRequest.
    void Enqueue(ThreadPoolRequest* request, bool addWorkerWhenBusy, int32_t& status);
    /// Starts one more worker.
    void AddThread(int32_t& status);
    uint32_t GetWorkerCount() const;

private:
    int32_t threadMain(iThreadController* controller) override;

    static ModuleWidePointer<ThreadPool> singleton;

    iSync* m_mutex = nullptr;
    iSync* m_semaphore = nullptr;
    tSyncAtomicI32 m_idleWorkers{0};
    std::deque<ThreadPoolRequest*> m_queue;
    std::vector<iThreadController*> m_workers;
};
