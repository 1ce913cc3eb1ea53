#include "platform/os/Calendar.h"

#include <time.h>

namespace os {

bool UtcCalendar(std::time_t seconds, std::tm& out)
{
    return ::gmtime_r(&seconds, &out) != nullptr;
}

bool LocalCalendar(std::time_t seconds, std::tm& out)
{
    return ::localtime_r(&seconds, &out) != nullptr;
}

} // namespace os
