#include "platform/os/Clock.h"

#include "platform/os/detail/Ticks.h"

namespace {

const os::detail::Clock::time_point g_start = os::detail::Clock::now();

} // namespace

int sysClkRateGet()
{
    return os::detail::kTicksPerSecond;
}

uint32_t tickGet()
{
    return static_cast<uint32_t>(tick64Get());
}

uint64_t tick64Get()
{
    const auto elapsed = os::detail::Clock::now() - g_start;
    return static_cast<uint64_t>(std::chrono::duration_cast<os::detail::Tick>(elapsed).count());
}
