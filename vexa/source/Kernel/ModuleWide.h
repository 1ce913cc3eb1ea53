// Module-wide state that the detach and the unload use: registries, lists, tables and their locks. The module's
// start-up builds each one before the first event and its teardown destroys it after the last (ModuleGlue.cpp), so the
// order of static destruction never reaches them. A program that links the driver's code without the module's start-up
// gets each one built on first use, and kept until it destroys it itself.
#pragma once

#include <atomic>
#include <mutex>
#include <type_traits>

/// Reports a use of the named state after its teardown. A debug or sanitizer build stops the program here; a release
/// build logs the first such use of each holder, and the caller builds the state again, which nothing frees.
void ReportUseAfterTeardown(const char* name, bool& reported);

template <typename T>
class ModuleWide
{
public:
    /// `name` says what the object is, for the report of a use after teardown.
    explicit constexpr ModuleWide(const char* name) : m_name(name) {}
    ModuleWide(const ModuleWide&) = delete;
    ModuleWide& operator=(const ModuleWide&) = delete;

    /// Builds the object at start-up; a program that destroyed it may build it again for a new life.
    void Build()
    {
        const std::lock_guard guard(m_lock);
        m_destroyed = false;
        Make();
    }

    /// Destroys the object at teardown. A later use is a fault: a call that outlived the module's teardown, which a
    /// quiet rebuild would hide and leak at every unload.
    void Destroy()
    {
        const std::lock_guard guard(m_lock);
        m_destroyed = true;
        delete m_object.exchange(nullptr, std::memory_order_acq_rel);
    }

    T& Get()
    {
        if (T* made = m_object.load(std::memory_order_acquire))
            return *made;
        const std::lock_guard guard(m_lock);
        if (m_destroyed && m_object.load(std::memory_order_relaxed) == nullptr)
            ReportUseAfterTeardown(m_name, m_reported);
        return Make();
    }

    T* operator->() { return &Get(); }

private:
    /// Under the lock.
    T& Make()
    {
        if (m_object.load(std::memory_order_relaxed) == nullptr)
            m_object.store(new T, std::memory_order_release);
        return *m_object.load(std::memory_order_relaxed);
    }

    const char* m_name;
    std::mutex m_lock;
    std::atomic<T*> m_object{nullptr};
    bool m_destroyed = false;
    bool m_reported = false;
};

// Nothing of it is registered for static destruction: its own destructor does nothing.
static_assert(std::is_trivially_destructible_v<ModuleWide<int>>);
