/*
 * Takes and gives back platform locks for a scope, and opens and closes the recursive mutex behind
 * a list's lock.
 */
#include "vexa/source/User/Buffer/SyncLock.h"

#include "vexa/source/Kernel/StatusRules.h"

void SyncLock::Lock()
{
    if (m_held || m_lock == nullptr)
        return;
    tStatus own = 0;
    tStatus& status = m_status != nullptr ? *m_status : own;
    const uint32_t taken = m_lock->acquire(m_timeoutMs, &status);
    m_held = taken == 1 && !vexa::Failed(status);
}

void SyncLock::Unlock()
{
    if (m_held)
        m_lock->release();
    m_held = false;
}

void PlatformLock::Open(int32_t& status)
{
    if (m_sync != nullptr)
        return;
    // The open reports into a status of its own, so an error the caller already holds never
    // reaches it.
    tStatus own = 0;
    m_sync = syncOpen(SyncParamLock(kSyncKindMutex, kSyncAttrRecursive), &own);
    if (vexa::Failed(own))
        vexa::SetError(status, own);
}

void PlatformLock::Close()
{
    if (m_sync == nullptr)
        return;
    tStatus ignored = 0;
    syncClose(m_sync, &ignored);
    m_sync = nullptr;
}
