// A holder of one reference to a counted interface.
#pragma once

#include <utility>

namespace qv::bxl {

/// Takes a reference with the interface's `addRef`.
struct AddRefCopyPolicy
{
    template <typename T>
    static void take(T* p)
    {
        p->addRef();
    }
};

/// Drops it with `release`.
struct RefCountedReleasePolicy
{
    template <typename T>
    static void drop(T* p)
    {
        p->release();
    }
};

/// For the COM-style interfaces of outside components, with their own counting.
struct COMLikeSPCopyPolicy
{
    template <typename T>
    static void take(T* p)
    {
        p->AddRef();
    }
};

struct COMLikeSPReleasePolicy
{
    template <typename T>
    static void drop(T* p)
    {
        p->Release();
    }
};

/// The pointer is kept as it is.
template <typename T>
struct PointerSPStoragePolicy
{
    using Pointer = T*;
};

template <typename T, typename Copy = AddRefCopyPolicy, typename Release = RefCountedReleasePolicy,
          template <typename> class Storage = PointerSPStoragePolicy>
class SmartPtr
{
public:
    using Pointer = typename Storage<T>::Pointer;

    SmartPtr() noexcept = default;
    SmartPtr(Pointer p) : m_pointer(p) { Take(p); }
    SmartPtr(const SmartPtr& other) : SmartPtr(other.m_pointer) {}
    SmartPtr(SmartPtr&& other) noexcept : m_pointer(std::exchange(other.m_pointer, nullptr)) {}
    ~SmartPtr() { reset(); }

    /// Takes the new reference before it drops the old one, so assigning a holder to itself changes nothing.
    SmartPtr& operator=(const SmartPtr& other)
    {
        Pointer p = other.m_pointer;
        Take(p);
        Pointer old = std::exchange(m_pointer, p);
        Drop(old);
        return *this;
    }
    SmartPtr& operator=(SmartPtr&& other) noexcept
    {
        if (&other != this)
            Drop(std::exchange(m_pointer, std::exchange(other.m_pointer, nullptr)));
        return *this;
    }
    SmartPtr& operator=(Pointer p) { return *this = SmartPtr(p); }

    void reset() { Drop(std::exchange(m_pointer, nullptr)); }

    Pointer get() const noexcept { return m_pointer; }
    Pointer operator->() const noexcept { return m_pointer; }
    T& operator*() const noexcept { return *m_pointer; }
    explicit operator bool() const noexcept { return m_pointer != nullptr; }

private:
    static void Take(Pointer p)
    {
        if (p)
            Copy::take(p);
    }
    static void Drop(Pointer p)
    {
        if (p)
            Release::drop(p);
    }

    Pointer m_pointer = nullptr;
};

} // namespace qv::bxl
