// Synchronisation objects (locks, semaphores, events), the tokens that name an event to another party, and atomics.
#pragma once

#include "platform/ksl/Status.h"

#include <atomic>
#include <cstdint>

/// Time-outs are in milliseconds; this one waits for ever.
inline constexpr uint32_t kSyncWaitForever = 0xFFFFFFFF;

/// What syncOpen makes: word kSyncWordKind of the parameter block.
using tSyncKind = uint32_t;
/// A lock owned by the thread that holds it; the holder may take it again (each take needs its release).
inline constexpr tSyncKind kSyncKindMutex = 0;
/// A counting semaphore: acquire takes one count, release and post give counts back.
inline constexpr tSyncKind kSyncKindSemaphore = 1;
/// An event that lets one waiter through and is then clear again.
inline constexpr tSyncKind kSyncKindAutoResetEvent = 2;
/// An event that stays set, letting every waiter through, until it is reset.
inline constexpr tSyncKind kSyncKindManualResetEvent = 3;
/// A lock that may also be taken in the deferred stage of an interrupt; it behaves as kSyncKindMutex.
inline constexpr tSyncKind kSyncKindLock = 4;

/// Attribute bits (word kSyncWordAttributes of locks and events). Every object here already has each property, so
/// they are accepted and change nothing.
using tSyncAttributes = uint32_t;
/// The event may be set through its kernel token.
inline constexpr tSyncAttributes kSyncAttrTokenSettable = 0x2;
/// Waits may have a time-out.
inline constexpr tSyncAttributes kSyncAttrTimedWait = 0x4;
/// The object may be set from an interrupt's deferred stage.
inline constexpr tSyncAttributes kSyncAttrInterruptSettable = 0x8;
/// The holder of a lock may take it again.
inline constexpr tSyncAttributes kSyncAttrRecursive = 0x10000;

/// Ways of posting.
using tSyncPostMode = uint32_t;
/// Set an event, or give a semaphore its counts.
inline constexpr tSyncPostMode kSyncPostSet = 0;

class iSync
{
public:
    /// The parameter block of syncOpen. Which words mean what depends on the kind.
    struct tParam
    {
        static constexpr uint32_t kWords = 14;
        uint32_t word[kWords] = {};
    };

    /// Names an event to another party (the kernel side of a driver), which opens its own handle with
    /// ParamFromToken. Two words, copied by value; {0, 0} names nothing.
    struct tKernelToken
    {
        uint32_t word[2] = {};
    };

    virtual ~iSync() = default;

    /// Takes the object: a lock, one count of a semaphore, or passes a set event (clearing an auto-reset one).
    /// 1 when obtained; 0 when the time ran out (kKslStatusTimeout) or the call was refused.
    virtual uint32_t acquire(uint32_t timeoutMs, tStatus* status = nullptr) = 0;
    /// Clears an event; refused by other kinds.
    virtual void reset(tStatus* status = nullptr) = 0;
    /// Gives a lock back (refused when the caller does not hold it), gives a semaphore one count, or sets an event.
    virtual void release(tStatus* status = nullptr) = 0;
    /// Sets an event or gives a semaphore `count` counts, up to its maximum; refused by locks.
    virtual void post(tSyncPostMode mode, uint32_t count, tStatus* status = nullptr) = 0;
    /// The token of an event; refused by other kinds.
    virtual tKernelToken getKernelToken(tStatus* status = nullptr) = 0;
};

// A driver's kernel call gate copies a token as its two words.
static_assert(sizeof(iSync::tKernelToken) == 8);

inline constexpr uint32_t kSyncParamVersion = 1;
inline constexpr uint32_t kSyncWordVersion = 0;
inline constexpr uint32_t kSyncWordKind = 1;
/// Locks and events.
inline constexpr uint32_t kSyncWordAttributes = 2;
/// Semaphores: the count at the start, and the most it can hold (0: no limit but the 31-bit range).
inline constexpr uint32_t kSyncWordInitialCount = 2;
inline constexpr uint32_t kSyncWordMaximumCount = 3;
/// Events: 1 when the event starts set.
inline constexpr uint32_t kSyncWordInitiallySet = 3;
/// Events: the two words of a token, to open a handle to the event it names instead of a new one.
inline constexpr uint32_t kSyncWordToken = 4;

/// The blocks of the kinds.
iSync::tParam SyncParamLock(tSyncKind kind = kSyncKindMutex, tSyncAttributes attributes = 0);
iSync::tParam SyncParamSemaphore(uint32_t initialCount, uint32_t maximumCount = 0);
iSync::tParam SyncParamEvent(tSyncKind kind, tSyncAttributes attributes = 0, bool initiallySet = false);
iSync::tParam SyncParamFromToken(const iSync::tKernelToken& token, tSyncKind kind = kSyncKindAutoResetEvent,
                                 tSyncAttributes attributes = 0);

/// A new object, or a new handle to the event a token names. Null when the status held an error, the block is not
/// understood, the token names nothing (kKslStatusInvalidHandle) or memory is short.
iSync* syncOpen(const iSync::tParam& param, tStatus* status = nullptr);
/// Closes the handle; the object ends with its last handle.
void syncClose(iSync* sync, tStatus* status = nullptr);

/// For tests that widen a window between two steps of a caller: `hook` runs on the taking thread before every take of
/// a sync object, and may hold that thread up. None, the default, runs nothing.
void syncSetAcquireHookForTests(void (*hook)());

/// Atomic counters with full ordering.
template <typename T>
class tSyncAtomic
{
public:
    explicit tSyncAtomic(T value = 0) : m_value(value) {}
    tSyncAtomic(const tSyncAtomic&) = delete;
    tSyncAtomic& operator=(const tSyncAtomic&) = delete;

    tSyncAtomic& operator=(T value)
    {
        m_value.store(value);
        return *this;
    }
    operator T() const { return m_value.load(); }
    T get() const { return m_value.load(); }

    /// The previous value.
    T operator++(int) { return m_value.fetch_add(1); }
    T operator--(int) { return m_value.fetch_sub(1); }
    /// The new value.
    T operator++() { return ++m_value; }
    T operator--() { return --m_value; }
    T add(T delta) { return m_value += delta; }
    T exchange(T value) { return m_value.exchange(value); }
    bool compareExchange(T& expected, T desired) { return m_value.compare_exchange_strong(expected, desired); }

private:
    std::atomic<T> m_value;
};

using tSyncAtomicU32 = tSyncAtomic<uint32_t>;
using tSyncAtomicI32 = tSyncAtomic<int32_t>;
