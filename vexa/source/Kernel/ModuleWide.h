// Module-wide state that the detach and the unload use: registries, lists and their locks. The module's start-up
// builds each one before the first event and its teardown destroys it after the last (ModuleGlue.cpp), so the order
// of static destruction never reaches them. A program that links the driver's code without the module's start-up
// gets each one built on first use, and kept until it destroys it itself.
#pragma once

#include <atomic>
#include <mutex>
#include <type_traits>

template <typename T>
class ModuleWide
{
public:
    constexpr ModuleWide() = default;
    ModuleWide(const ModuleWide&) = delete;
    ModuleWide& operator=(const ModuleWide&) = delete;

    void Build() { Get(); }

    /// Destroys the object; nothing may use it afterwards, or it is built anew.
    void Destroy()
    {
        const std::lock_guard guard(m_lock);
        delete m_object.exchange(nullptr, std::memory_order_acq_rel);
    }

    T& Get()
    {
        if (T* made = m_object.load(std::memory_order_acquire))
            return *made;
        const std::lock_guard guard(m_lock);
        if (m_object.load(std::memory_order_relaxed) == nullptr)
            m_object.store(new T, std::memory_order_release);
        return *m_object.load(std::memory_order_relaxed);
    }

    T* operator->() { return &Get(); }

private:
    std::mutex m_lock;
    std::atomic<T*> m_object{nullptr};
};

// Nothing of it is registered for static destruction: its own destructor does nothing.
static_assert(std::is_trivially_destructible_v<ModuleWide<int>>);
