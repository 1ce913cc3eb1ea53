// Holds a thread of the modules at one of their test points, so that a race a guard is there for happens on purpose.
#pragma once

#include "platform/os/TestPoint.h"

#include <condition_variable>
#include <mutex>
#include <string>

namespace test {

/// The first thread that passes the armed point waits there until the test opens it, or until another thread passes
/// the opening point: the place where a guard finds the held thread's work under way and waits for it. One for the
/// process, installed as the test points' handler by `Arm` and left there, so that no thread of the modules ever
/// meets a handler that is gone.
class HeldPoint
{
public:
    static HeldPoint& Arm(const char* point, const char* openingPoint = "")
    {
        HeldPoint& held = Instance();
        {
            std::lock_guard guard(held.m_mutex);
            held.m_point = point;
            held.m_openingPoint = openingPoint;
            held.m_held = held.m_open = held.m_passed = false;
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
        if (m_held && !m_openingPoint.empty() && m_openingPoint == point) {
            m_open = true;
            m_changed.notify_all();
            return;
        }
        if (m_held || m_point.empty() || m_point != point)
            return;
        m_held = true;
        m_changed.wait(guard, [this] { return m_open; });
        m_passed = true;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_point;
    std::string m_openingPoint;
    bool m_held = false;
    bool m_open = false;
    bool m_passed = false;
};

} // namespace test
