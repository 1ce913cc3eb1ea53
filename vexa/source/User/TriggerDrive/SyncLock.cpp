/*
 * Opens, takes and closes a recursive platform mutex; while m_sync is null there is no lock, so
 * Acquire returns false and Close does nothing.
 */
#include "vexa/source/User/TriggerDrive/SyncLock.h"

#include "vexa/VexaStatusRules.h"

void SyncLock::Open(int32_t& status)
{
    if (m_sync != nullptr)
        return;
    tStatus own = 0;
    m_sync = syncOpen(SyncParamLock(kSyncKindMutex, kSyncAttrRecursive), &own);
    if (vexa::Failed(own))
        vexa::SetError(status, own);
}

void SyncLock::Close()
{
    if (m_sync == nullptr)
        return;
    tStatus ignored = 0;
    syncClose(m_sync, &ignored);
    m_sync = nullptr;
}

bool SyncLock::Acquire() const
{
    if (m_sync == nullptr)
        return false;
    tStatus own = 0;
    return m_sync->acquire(kSyncWaitForever, &own) != 0 && !vexa::Failed(own);
}

// Call it only after Acquire returned true, which guarantees a non-null m_sync.
void SyncLock::Release() const
{
    tStatus ignored = 0;
    m_sync->release(&ignored);
}
