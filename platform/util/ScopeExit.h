// Runs an action when its scope is left, for a step that has no owning type of its own.
#pragma once

#include <utility>

namespace util {

template <typename Action>
class [[nodiscard]] ScopeExit
{
public:
    explicit ScopeExit(Action action) : m_action(std::move(action)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

    ~ScopeExit()
    {
        if (m_armed)
            m_action();
    }

    /// For an action that undoes something: keeps what was done.
    void Dismiss() { m_armed = false; }

private:
    Action m_action;
    bool m_armed = true;
};

} // namespace util
