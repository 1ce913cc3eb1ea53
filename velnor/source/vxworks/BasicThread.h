// A task with a name, a priority and a result, started from an object and joined by others.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace mthread {

class Runnable
{
public:
    virtual int32_t Run() = 0;

protected:
    ~Runnable() = default;
};

class BasicThread : private Runnable
{
public:
    explicit BasicThread(Runnable* target, const std::string& name = "Unnamed Thread");
    explicit BasicThread(const std::string& name);
    BasicThread();
    virtual ~BasicThread();
    BasicThread(const BasicThread&) = delete;
    BasicThread& operator=(const BasicThread&) = delete;

    /// False when already running, adopted, or when no task could be made; the stack is at least 64 KiB.
    bool Start(uint32_t stackSize = 0);
    /// Waits up to `ticks` clock ticks (0 without limit) for the running task to end. False when nothing ran or
    /// the wait timed out.
    bool Join(uint32_t ticks);
    bool JoinForever();

    /// 1 (lowest) to 100 (highest).
    bool SetPriority(int priority);
    int GetPriority() const;
    bool IsRunning() const;
    int32_t GetExitCode() const;
    std::string GetName() const;
    void SetName(const std::string& name);
    void SetDeleteOnExit();
    bool GetDeleteOnExit() const;

    /// A thread object that stands for the calling task; it cannot be started or joined.
    static std::unique_ptr<BasicThread> AdoptCurrentTask();

    struct Impl;

protected:
    /// The target's Run, or -1 without one.
    int32_t Run() override;

private:
    friend int BasicThreadProc(BasicThread* thread, const std::shared_ptr<Impl>& impl);
    // Shared with the running task, which still reports its end after the object may have gone.
    std::shared_ptr<Impl> m_pImpl;
};

/// The body of every spawned task: runs the thread, then records its end and wakes its joiners. Returns 0.
int BasicThreadProc(BasicThread* thread, const std::shared_ptr<BasicThread::Impl>& impl);

} // namespace mthread
