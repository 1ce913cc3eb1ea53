// Holds a platform lock for a scope, taken with no time limit. A lock that cannot be taken lets the holder go on
// without it, and is then not released; that is how every list of the user side treats a failed take.
#pragma once

#include "platform/ksl/Sync.h"

class SyncGuard
{
public:
    explicit SyncGuard(iSync* lock) : m_lock(lock) { Lock(); }
    ~SyncGuard() { Unlock(); }
    SyncGuard(const SyncGuard&) = delete;
    SyncGuard& operator=(const SyncGuard&) = delete;

    void Lock()
    {
        if (!m_held && m_lock != nullptr)
            m_held = m_lock->acquire(kSyncWaitForever) == 1;
    }
    void Unlock()
    {
        if (m_held)
            m_lock->release();
        m_held = false;
    }

private:
    iSync* m_lock;
    bool m_held = false;
};
