// Calendar time: the date and time of day that a count of seconds since 1970 names, in UTC or in the host's zone.
#pragma once

#include <ctime>

namespace os {

/// The calendar fields of `seconds`; false when the date cannot be shown. Safe to call from any thread.
bool UtcCalendar(std::time_t seconds, std::tm& out);
bool LocalCalendar(std::time_t seconds, std::tm& out);

} // namespace os
