#include "platform/ksl/Thread.h"

#include "platform/os/Log.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <thread>

namespace {

std::atomic<uint32_t> g_lastThreadId{0};
thread_local uint32_t t_threadId = 0;
thread_local uint32_t t_processId = 0;
thread_local uint32_t t_core = 0;

// The host's smallest stack that still runs the C++ runtime and the sanitizers comfortably.
constexpr size_t kMinimumStack = 256 * 1024;

class Controller final : public iThreadController
{
public:
    Controller(iThread* thread, tThreadPriority priority) : m_thread(thread), m_priority(priority) {}

    bool Start(uint32_t stackSize)
    {
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) != 0)
            return false;
        if (stackSize != 0)
            pthread_attr_setstacksize(&attributes, std::max<size_t>(stackSize, kMinimumStack));
        const int started = pthread_create(&m_handle, &attributes, &Controller::Run, this);
        pthread_attr_destroy(&attributes);
        return started == 0;
    }

    uint32_t getThreadId() const override
    {
        std::unique_lock guard(m_lock);
        m_changed.wait(guard, [this] { return m_id != 0; });
        return m_id;
    }

    void join(tStatus* status) override
    {
        if (ksl::Failed(status))
            return;
        if (getThreadId() == tThreadUtility::getCurrentThreadId())
            return ksl::SetError(status, kKslStatusBadState);
        const std::lock_guard joining(m_joinLock);
        if (!m_joined) {
            pthread_join(m_handle, nullptr);
            m_joined = true;
        }
    }

    bool isRunning() const override { return m_running.load(); }

    void setPriority(tThreadPriority priority, tStatus* status) override
    {
        if (ksl::Failed(status))
            return;
        if (priority > kThreadPriorityHigh)
            return ksl::SetError(status, kKslStatusBadValue);
        m_priority.store(priority);
    }

    tThreadPriority getPriority() const override { return m_priority.load(); }

    // Called by destroy on another thread: the thread has ended once this returns.
    void Finish()
    {
        join(nullptr);
        delete this;
    }

    // Called by destroy on the thread itself: the thread frees the controller when it ends.
    void FinishOnExit()
    {
        // On the thread itself, whose handle the creator may not have stored yet.
        pthread_detach(pthread_self());
        m_freeOnExit = true;
    }

private:
    static void* Run(void* self)
    {
        auto* controller = static_cast<Controller*>(self);
        {
            const std::lock_guard guard(controller->m_lock);
            controller->m_id = tThreadUtility::getCurrentThreadId();
        }
        controller->m_changed.notify_all();
        try {
            controller->m_thread->threadMain(controller);
        } catch (const std::exception& error) {
            logMsg("ksl: a thread ended by an exception: %s\n", error.what());
        } catch (...) {
            logMsg("ksl: a thread ended by an exception\n");
        }
        controller->m_running.store(false);
        if (controller->m_freeOnExit)
            delete controller;
        return nullptr;
    }

    iThread* const m_thread;
    pthread_t m_handle{};
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    uint32_t m_id = 0;
    std::mutex m_joinLock;
    bool m_joined = false;
    bool m_freeOnExit = false;
    std::atomic<bool> m_running{true};
    std::atomic<tThreadPriority> m_priority;
};

} // namespace

iThreadController* tThreadControllerFactory::create(const tParam& param, tStatus* status)
{
    if (ksl::Failed(status))
        return nullptr;
    if (param.version != kVersion || param.thread == nullptr || param.priority > kThreadPriorityHigh) {
        ksl::SetError(status, kKslStatusBadParameter);
        return nullptr;
    }
    auto* controller = new (std::nothrow) Controller(param.thread, param.priority);
    if (controller == nullptr) {
        ksl::SetError(status, kKslStatusOutOfMemory);
        return nullptr;
    }
    if (!controller->Start(param.stackSize)) {
        delete controller;
        ksl::SetError(status, kKslStatusNoResources);
        return nullptr;
    }
    return controller;
}

void tThreadControllerFactory::destroy(iThreadController* controller, tStatus* /*status*/)
{
    if (controller == nullptr)
        return;
    auto* own = static_cast<Controller*>(controller);
    if (own->getThreadId() == tThreadUtility::getCurrentThreadId())
        own->FinishOnExit();
    else
        own->Finish();
}

uint32_t tThreadUtility::getCurrentThreadId()
{
    if (t_threadId == 0) {
        uint32_t id;
        do
            id = ++g_lastThreadId;
        while (id == 0);
        t_threadId = id;
    }
    return t_threadId;
}

void tThreadUtility::sleep(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void tThreadUtility::yield()
{
    std::this_thread::yield();
}

int32_t SetThreadCore(uint32_t core)
{
    if (core >= std::max(1u, std::thread::hardware_concurrency()))
        return kKslStatusBadValue;
    t_core = core;
    return 0;
}

uint32_t GetThreadCore()
{
    return t_core;
}

uint32_t processGetID(tStatus* status)
{
    if (ksl::Failed(status))
        return 0;
    return tProcessUtility::getCurrentProcessId();
}

uint32_t tProcessUtility::getCurrentProcessId()
{
    return t_processId != 0 ? t_processId : static_cast<uint32_t>(getpid());
}

namespace ksl {

ActAsProcess::ActAsProcess(uint32_t processId) : m_previous(t_processId)
{
    t_processId = processId;
}

ActAsProcess::~ActAsProcess()
{
    t_processId = m_previous;
}

} // namespace ksl

uint64_t tKSLSysInfo::getPhysicalMemorySize()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : 0;
}
