// The recursive platform lock of the trigger, drive, pulse and encoder lists, and its holder. A lock that could not
// be opened or taken lets the operation run without it; the holder then releases nothing.
#pragma once

#include "platform/ksl/Sync.h"

class SyncLock
{
public:
    SyncLock() = default;
    ~SyncLock() { Close(); }
    SyncLock(const SyncLock&) = delete;
    SyncLock& operator=(const SyncLock&) = delete;

    /// Opens the lock; a failure leaves the lock absent and is reported in the status.
    void Open(int32_t& status);
    void Close();
    bool IsOpen() const { return m_sync != nullptr; }

    /// True when the lock was taken, for ever if need be.
    bool Acquire() const;
    void Release() const;

    /// Holds the lock for a scope, when it could be taken.
    class Holder
    {
    public:
        explicit Holder(const SyncLock& lock) : m_lock(lock), m_held(lock.Acquire()) {}
        ~Holder()
        {
            if (m_held)
                m_lock.Release();
        }
        Holder(const Holder&) = delete;
        Holder& operator=(const Holder&) = delete;

        bool Held() const { return m_held; }

    private:
        const SyncLock& m_lock;
        bool m_held;
    };

private:
    iSync* m_sync = nullptr;
};
