#include "platform/ksl/Timer.h"

#include "platform/ksl/Bus.h"

#include <chrono>
#include <thread>

namespace {

// Nanoseconds in one unit.
uint64_t Scale(tTimerTimeUnit unit)
{
    switch (unit) {
    case kTimerUnitNanoseconds: return 1;
    case kTimerUnitMicroseconds: return 1'000;
    case kTimerUnitMilliseconds: return 1'000'000;
    case kTimerUnitSeconds: return 1'000'000'000;
    default: return 0;
    }
}

uint64_t MonotonicNanoseconds()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

} // namespace

uint64_t tTimerTimebasePrecise::getCounterValue(tStatus* status) const
{
    return ksl::Failed(status) ? 0 : MonotonicNanoseconds();
}

uint64_t tTimerTimebaseEfficient::getCounterValue(tStatus* status) const
{
    return ksl::Failed(status) ? 0 : MonotonicNanoseconds() / 1'000;
}

uint64_t tTimerUtility::convert(uint64_t value, tTimerTimeUnit from, tTimerTimeUnit to, tStatus* status)
{
    if (ksl::Failed(status))
        return 0;
    const uint64_t fromScale = Scale(from), toScale = Scale(to);
    if (fromScale == 0 || toScale == 0) {
        ksl::SetError(status, kKslStatusBadParameter);
        return 0;
    }
    if (fromScale <= toScale)
        return value / (toScale / fromScale);
    const uint64_t factor = fromScale / toScale;
    if (value > UINT64_MAX / factor) {
        ksl::SetError(status, kKslStatusOutOfRange);
        return UINT64_MAX;
    }
    return value * factor;
}

bool tTimerTimeWasterSleep::canSleepNow() const
{
    return !ksl::InInterruptContext();
}

void tTimerTimeWasterSleep::sleep(uint64_t value, tTimerTimeUnit unit, tStatus* status)
{
    if (ksl::Failed(status))
        return;
    if (!canSleepNow())
        return ksl::SetError(status, kKslStatusBadState);
    const uint64_t nanoseconds = tTimerUtility::convert(value, unit, kTimerUnitNanoseconds, status);
    if (ksl::Failed(status))
        return;
    std::this_thread::sleep_for(std::chrono::nanoseconds(std::min<uint64_t>(nanoseconds, INT64_MAX)));
}
