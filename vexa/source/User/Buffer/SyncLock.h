// The platform locks of the user side's lists: `SyncLock`, the scoped holder through which every such lock is taken,
// and `PlatformLock`, a recursive lock that a list owns. A lock that cannot be taken lets the holder go on without
// it, and is then not released; that is how every list of the user side treats a failed take.
#pragma once

#include "platform/ksl/Sync.h"

class PlatformLock;

class SyncLock
{
public:
    /// Takes the lock within the time-out, reporting a failed take into `status`, or into a status of its own.
    explicit SyncLock(iSync* lock, tStatus* status = nullptr, uint32_t timeoutMs = kSyncWaitForever)
        : m_lock(lock), m_status(status), m_timeoutMs(timeoutMs)
    {
        Lock();
    }
    explicit SyncLock(const PlatformLock& lock);
    ~SyncLock() { Unlock(); }
    SyncLock(const SyncLock&) = delete;
    SyncLock& operator=(const SyncLock&) = delete;

    void Lock();
    void Unlock();
    bool Held() const { return m_held; }

private:
    iSync* m_lock;
    tStatus* m_status = nullptr;
    uint32_t m_timeoutMs = kSyncWaitForever;
    bool m_held = false;
};

/// A recursive lock opened and closed by its owner; absent when it could not be opened.
class PlatformLock
{
public:
    PlatformLock() = default;
    ~PlatformLock() { Close(); }
    PlatformLock(const PlatformLock&) = delete;
    PlatformLock& operator=(const PlatformLock&) = delete;

    /// Opens the lock; a failure leaves the lock absent and is reported in the status.
    void Open(int32_t& status);
    void Close();
    bool IsOpen() const { return m_sync != nullptr; }
    iSync* Get() const { return m_sync; }

private:
    iSync* m_sync = nullptr;
};

inline SyncLock::SyncLock(const PlatformLock& lock) : SyncLock(lock.Get()) {}
