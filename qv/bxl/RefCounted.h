// Reference-counted interfaces, the counting policies and the templates that implement `addRef` and `release`.
#pragma once

#include "qv/bxl/osdep/Atomic.h"
#include "qv/bxl/osdep/Memory.h"
#include "qv/bxl/osdep/RecursiveMutex.h"

#include <cstdint>
#include <new>
#include <utility>

namespace qv::bxl {

/// An object of a class derived from this is freed by the copy of the library that allocated it, whichever module
/// drops the last reference.
class DLLAlloced
{
public:
    static void* operator new(size_t size) { return osdep::Allocate(size); }
    static void operator delete(void* block) noexcept { osdep::Free(block); }
};

class Noncopyable
{
public:
    Noncopyable() = default;
    Noncopyable(const Noncopyable&) = delete;
    Noncopyable& operator=(const Noncopyable&) = delete;
};

/// The base of the host's interfaces.
class Interface
{
public:
    virtual ~Interface() = default;
};

/// The first two slots of every counted interface.
class IRefCounted
{
public:
    virtual void addRef() = 0;
    virtual void release() = 0;
};

/// Every counted interface I derives from its own instance, then declares its operations and its destructor.
template <typename I>
class RefCountedInterface : public IRefCounted
{
public:
    virtual ~RefCountedInterface() = default;
};

// A policy counts references: `countUp()` takes one, and `countDown(destroy)` drops one and calls `destroy()` when it
// was the last. An object starts with no reference; its creator takes the first.

/// The object is never deleted by counting; it is static or owned by its container.
class RefCountedStaticPolicy
{
protected:
    void countUp() {}
    template <typename Destroy>
    void countDown(Destroy&&)
    {}
};

/// One thread at a time.
class RefCountedThreadUnsafePolicy : public DLLAlloced
{
public:
    virtual ~RefCountedThreadUnsafePolicy() = default;

protected:
    void countUp() { ++count; }
    template <typename Destroy>
    void countDown(Destroy&& destroy)
    {
        if (--count == 0)
            destroy();
    }

    int32_t count = 0;
};

/// Any thread at once; exactly one caller sees the count reach 0.
class RefCountedThreadSafePolicy : public DLLAlloced
{
public:
    explicit RefCountedThreadSafePolicy(int32_t initial = 0) { osdep::AtomicSet(&count, initial); }
    virtual ~RefCountedThreadSafePolicy() { osdep::AtomicDestroy(&count); }

protected:
    void countUp() { osdep::AtomicIncrement(&count); }
    template <typename Destroy>
    void countDown(Destroy&& destroy)
    {
        if (osdep::AtomicDecrement(&count) == 0)
            destroy();
    }

    int32_t count;
};

/// Counts under a lock that belongs to somebody else, often shared by all objects of one owner. The object is deleted
/// while the lock is held; the lock outlives it.
template <typename Lock>
class RefCountedLockPolicy : public RefCountedThreadUnsafePolicy
{
public:
    explicit RefCountedLockPolicy(Lock* lock) : m_lock(lock) {}

protected:
    void countUp()
    {
        Lock* lock = m_lock;
        lock->lock();
        ++count;
        lock->unlock();
    }
    template <typename Destroy>
    void countDown(Destroy&& destroy)
    {
        Lock* lock = m_lock;
        lock->lock();
        if (--count == 0)
            destroy();
        lock->unlock();
    }

private:
    Lock* m_lock;
};

using RefCountedCriticalSectionPolicy = RefCountedLockPolicy<osdep::CriticalSection>;

/// Implements I's counting with a default-constructed policy. I comes first, so the object's address is I's.
template <typename I, typename Policy>
class RefCountedImplementation : public I, public Policy
{
public:
    void addRef() override { this->countUp(); }
    void release() override
    {
        this->countDown([this] { delete this; });
    }
};

/// The same for a policy that needs an argument, such as the lock to count under.
template <typename I, typename Policy>
class RefCountedImplementationEx : public I, public Policy
{
public:
    template <typename... Arguments>
    explicit RefCountedImplementationEx(Arguments&&... arguments) : Policy(std::forward<Arguments>(arguments)...)
    {}

    void addRef() override { this->countUp(); }
    void release() override
    {
        this->countDown([this] { delete this; });
    }
};

/// A sink for debug text.
class CQVDebugOutputStream
{
public:
    virtual void output(const char* text) = 0;
    virtual void Flush() {}
    virtual ~CQVDebugOutputStream() = default;
};

} // namespace qv::bxl
