// Module-wide state that a module's teardown uses: registries, lists, tables and their locks. The module's start-up
// builds each one before the first event and its teardown destroys it after the last (the driver's ModuleGlue.cpp, the
// configuration server's ModuleEntry.cpp), so the order of static destruction never reaches them. A program that
// links a module's code without the module's start-up gets each one built on first use, and kept until it destroys it
// itself.
#pragma once

#include "platform/util/SaidOnce.h"

#include <atomic>
#include <mutex>
#include <type_traits>

/// What a use after the teardown gets in a release build. A late use is a fault either way, and each holder has one
/// answer: a ModuleWide builds its object again, which nothing frees, as its users hold a reference and have no way
/// to refuse; a ModuleWidePointer is refused, as its users already refuse when they find no object, and building
/// nothing leaks nothing.
enum class LateUse
{
    BuiltAgain,
    Refused,
};

/// Reports a use of the named state after its teardown. A debug or sanitizer build stops the program here; a release
/// build logs the first such use of each holder, and the caller goes on as `late` says. Each module defines it, as
/// LogUseAfterTeardown with its own name.
void ReportUseAfterTeardown(const char* name, util::SaidOnce& reported, LateUse late);
/// The report, opened by the name of the module whose state it is.
void LogUseAfterTeardown(const char* module, const char* name, util::SaidOnce& reported, LateUse late);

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

    /// The object; a use after the teardown is reported and builds it again.
    T& Get()
    {
        if (T* made = m_object.load(std::memory_order_acquire))
            return *made;
        const std::lock_guard guard(m_lock);
        if (m_destroyed && m_object.load(std::memory_order_relaxed) == nullptr)
            ReportUseAfterTeardown(m_name, m_reported, LateUse::BuiltAgain);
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
    util::SaidOnce m_reported;
};

// Nothing of it is registered for static destruction: its own destructor does nothing.
static_assert(std::is_trivially_destructible_v<ModuleWide<int>>);

/// Module-wide state that a load step makes and an unload step destroys, held by pointer: null before the load,
/// after one that failed and after the unload, and a caller that finds none refuses. The pointer itself lives from
/// the module's start-up to its teardown, as a ModuleWide does; a use after the teardown is reported and finds null.
template <typename T>
class ModuleWidePointer
{
public:
    explicit constexpr ModuleWidePointer(const char* name) : m_name(name) {}
    ModuleWidePointer(const ModuleWidePointer&) = delete;
    ModuleWidePointer& operator=(const ModuleWidePointer&) = delete;

    void Build() { m_destroyed.store(false, std::memory_order_release); }
    /// After the object's own unload step has taken it out.
    void Destroy()
    {
        m_destroyed.store(true, std::memory_order_release);
        m_object.store(nullptr, std::memory_order_release);
    }

    T* Get()
    {
        if (T* object = m_object.load(std::memory_order_acquire))
            return object;
        RefusedAfterTeardown();
        return nullptr;
    }

    /// Puts `object` in place and gives back the one it replaces, which the caller destroys. After the teardown
    /// nothing is put in place and `object` comes back.
    T* Exchange(T* object)
    {
        if (RefusedAfterTeardown())
            return object;
        return m_object.exchange(object, std::memory_order_acq_rel);
    }

private:
    bool RefusedAfterTeardown()
    {
        if (!m_destroyed.load(std::memory_order_acquire))
            return false;
        const std::lock_guard guard(m_lock);
        ReportUseAfterTeardown(m_name, m_reported, LateUse::Refused);
        return true;
    }

    const char* m_name;
    std::mutex m_lock; // the report's
    std::atomic<T*> m_object{nullptr};
    std::atomic<bool> m_destroyed{false};
    util::SaidOnce m_reported;
};

static_assert(std::is_trivially_destructible_v<ModuleWidePointer<int>>);
