// A stopwatch with a deadline over a platform timebase. Every operation takes an optional status: it does nothing
// once the status holds an error, and a null status is a private one whose news are dropped.
#pragma once

#include "platform/ksl/Status.h"
#include "platform/ksl/Timer.h"

#include <cstdint>

/// The caller's status, or a private one whose news are dropped.
class tKPStatusOrOwn
{
public:
    explicit tKPStatusOrOwn(tStatus* status) : m_status(status != nullptr ? status : &m_own) {}
    tKPStatusOrOwn(const tKPStatusOrOwn&) = delete;
    tKPStatusOrOwn& operator=(const tKPStatusOrOwn&) = delete;
    operator tStatus*() const { return m_status; }

private:
    tStatus m_own = 0;
    tStatus* const m_status;
};

/// `Timebase` is tTimerTimebasePrecise or tTimerTimebaseEfficient, or anything with their three calls. All times
/// inside are in the timebase's resolution unit; times handed in and out are converted.
template <typename Timebase, typename Sleeper = tTimerTimeWasterSleep>
class TimeoutTimer
{
public:
    /// Stopped, with no time-out: expired at once.
    TimeoutTimer() = default;

    TimeoutTimer(uint64_t timeout, tTimerTimeUnit unit, bool startNow, tStatus* status = nullptr,
                 Timebase timebase = Timebase())
        : m_timebase(timebase)
    {
        const tKPStatusOrOwn used(status);
        restart(startNow, used);
        m_valid = ksl::Failed(used) ? 0 : 1;
        Store(timeout, unit, used);
    }

    void reset()
    {
        m_start = 0;
        m_accumulated = 0;
        m_started = 0;
    }

    /// The timebase's counter in `unit`.
    uint64_t getCurrentTime(tTimerTimeUnit unit, tStatus* status = nullptr) const
    {
        const tKPStatusOrOwn used(status);
        if (ksl::Failed(used))
            return 0;
        const uint64_t now = m_timebase.getCounterValue(used) * m_timebase.getResolutionValue();
        return tTimerUtility::convert(now, m_timebase.getResolutionUnit(), unit, used);
    }

    void start(tStatus* status = nullptr)
    {
        const tKPStatusOrOwn used(status);
        if (ksl::Failed(used))
            return;
        if (m_started != 0)
            return ksl::SetError(used, kKslStatusBadState);
        m_start = getCurrentTime(m_timebase.getResolutionUnit(), used);
        m_started = 1;
    }

    void restart(bool startNow, tStatus* status = nullptr)
    {
        reset();
        if (startNow)
            start(status);
    }

    /// Refused while the stopwatch runs.
    void setTimeout(uint64_t timeout, tTimerTimeUnit unit, tStatus* status = nullptr)
    {
        const tKPStatusOrOwn used(status);
        if (ksl::Failed(used))
            return;
        if (m_started != 0)
            return ksl::SetError(used, kKslStatusBadState);
        Store(timeout, unit, used);
        m_valid = 1;
    }

    bool isStarted() const { return m_started != 0; }
    bool isValid() const { return m_valid != 0; }

    /// Warns with 50202 (and counts nothing for that reading) when the counter went backwards.
    uint64_t getElapsedTime(tTimerTimeUnit unit, tStatus* status = nullptr) const
    {
        const tKPStatusOrOwn used(status);
        if (ksl::Failed(used))
            return 0;
        return tTimerUtility::convert(Elapsed(used), m_timebase.getResolutionUnit(), unit, used);
    }

    /// Never negative: 0 once the deadline has passed.
    uint64_t getRemainingTime(tTimerTimeUnit unit, tStatus* status = nullptr) const
    {
        const tKPStatusOrOwn used(status);
        if (ksl::Failed(used))
            return 0;
        const uint64_t timeout = tTimerUtility::convert(m_timeout, m_unit, unit, used);
        const uint64_t elapsed = getElapsedTime(unit, used);
        if (ksl::Failed(used))
            return 0;
        return timeout > elapsed ? timeout - elapsed : 0;
    }

    /// Also true once the status holds an error, so that polling loops end.
    bool isExpired(tStatus* status = nullptr) const
    {
        const tKPStatusOrOwn used(status);
        if (ksl::Failed(used))
            return true;
        const uint64_t elapsed = Elapsed(used);
        return ksl::Failed(used) || elapsed >= m_timeout;
    }

    /// Sleeps until the deadline; whether it passed. Refused (-50104) on a stopped timer and (-50006) where the
    /// thread may not sleep.
    bool waitUntilExpired(tStatus* status = nullptr)
    {
        const tKPStatusOrOwn used(status);
        if (ksl::Failed(used))
            return false;
        if (m_started == 0) {
            ksl::SetError(used, kKslStatusNotStarted);
            return false;
        }
        const tTimerTimeUnit unit = m_sleeper.getResolutionUnit();
        while (!ksl::Failed(used)) {
            if (isExpired(used))
                break;
            if (!m_sleeper.canSleepNow()) {
                ksl::SetError(used, kKslStatusBadState);
                return false;
            }
            m_sleeper.sleep(getRemainingTime(unit, used), unit, used);
        }
        return !ksl::Failed(used) && isExpired(used);
    }

    /// The stored deadline length, in the resolution unit.
    uint64_t getTimeoutInResolutionUnit() const { return m_timeout; }

private:
    // The deadline never ends before the requested time has passed in whole counter steps: one step more, two for
    // a time-out of 0, and the unrounded value when adding would overflow.
    void Store(uint64_t timeout, tTimerTimeUnit unit, tStatus* status)
    {
        m_unit = m_timebase.getResolutionUnit();
        const uint64_t step = m_timebase.getResolutionValue();
        const uint64_t converted = tTimerUtility::convert(timeout, unit, m_unit, status);
        const uint64_t rounded = converted == 0 ? 2 * step : converted + step;
        m_timeout = rounded > converted ? rounded : converted;
    }

    uint64_t Elapsed(tStatus* status) const
    {
        uint64_t elapsed = m_accumulated;
        if (m_started != 0) {
            const uint64_t now = getCurrentTime(m_timebase.getResolutionUnit(), status);
            if (now > m_start)
                elapsed += now - m_start;
            else if (now < m_start)
                ksl::SetWarning(status, kKslWarningTimeWentBackwards);
        }
        return elapsed;
    }

    Timebase m_timebase{};
    uint64_t m_start = 0;
    uint64_t m_accumulated = 0;
    uint32_t m_started = 0;
    uint64_t m_timeout = 0;
    tTimerTimeUnit m_unit = m_timebase.getResolutionUnit();
    Sleeper m_sleeper{};
    uint32_t m_valid = 0;
};
