// Holds a thread of the modules at one of their test points, so that a race a guard is there for happens on purpose.
#pragma once

#include "platform/os/TestPoint.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace test {

/// The first thread that passes the armed point waits there until the test opens it, or until another thread passes
/// the opening point: the place where a guard finds the held thread's work under way and waits for it. With a
/// `holder`, only that thread is held. Every point passed since `Arm` is noted with the thread that passed it. One for
/// the process, installed as the test points' handler by `Arm` and left there, so that no thread of the modules ever
/// meets a handler that is gone.
class HeldPoint
{
public:
    static HeldPoint& Arm(const char* point, const char* openingPoint = "", std::thread::id holder = {})
    {
        HeldPoint& held = Instance();
        {
            std::lock_guard guard(held.m_mutex);
            held.m_point = point;
            held.m_openingPoint = openingPoint;
            held.m_holder = holder;
            held.m_held = held.m_open = held.m_passed = false;
            held.m_log.clear();
        }
        os::SetTestPointHandler(&Handler);
        return held;
    }

    bool held()
    {
        std::lock_guard guard(m_mutex);
        return m_held;
    }
    bool passed()
    {
        std::lock_guard guard(m_mutex);
        return m_passed;
    }
    /// How often `point` was passed since `Arm`, by `by` or, without it, by any thread.
    size_t passes(const char* point, std::thread::id by = {})
    {
        std::lock_guard guard(m_mutex);
        size_t count = 0;
        for (const auto& [name, thread] : m_log)
            if (name == point && (by == std::thread::id{} || thread == by))
                ++count;
        return count;
    }
    void open()
    {
        std::lock_guard guard(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    HeldPoint() = default;

    static HeldPoint& Instance()
    {
        static HeldPoint held;
        return held;
    }
    static void Handler(const char* point) { Instance().reached(point); }

    void reached(const char* point)
    {
        std::unique_lock guard(m_mutex);
        const std::thread::id self = std::this_thread::get_id();
        if (m_log.size() < kLogLimit)
            m_log.emplace_back(point, self);
        if (m_held && !m_openingPoint.empty() && m_openingPoint == point) {
            m_open = true;
            m_changed.notify_all();
            return;
        }
        if (m_held || m_point.empty() || m_point != point || (m_holder != std::thread::id{} && m_holder != self))
            return;
        m_held = true;
        m_changed.wait(guard, [this] { return m_open; });
        m_passed = true;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_point;
    std::string m_openingPoint;
    std::thread::id m_holder;
    /// Bounded: a point on a busy path must not grow it without end.
    static constexpr size_t kLogLimit = 100000;
    std::vector<std::pair<std::string, std::thread::id>> m_log;
    bool m_held = false;
    bool m_open = false;
    bool m_passed = false;
};

} // namespace test
