// How the system says a thing once: a report that a call may meet again and again (a late call, a lock waited for,
// a log that cannot be written) is news the first time only. A line of a settings file is said once through
// os::ReportOnce instead, by its text, as every reading of the file meets the same line again.
#pragma once

#include <atomic>

namespace util {

class SaidOnce
{
public:
    constexpr SaidOnce() = default;
    SaidOnce(const SaidOnce&) = delete;
    SaidOnce& operator=(const SaidOnce&) = delete;

    /// True at the first call, and at the first after Again; false at every other, whichever thread makes it.
    bool First() { return !m_said.exchange(true, std::memory_order_relaxed); }

    /// Makes the thing news again, as a new batch of what it reports on begins.
    void Again() { m_said.store(false, std::memory_order_relaxed); }

private:
    std::atomic<bool> m_said{false};
};

} // namespace util
