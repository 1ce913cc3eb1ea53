#include "nQVTimeSync/nSntp/SntpTrace.h"

#include <cstdarg>
#include <cstdio>

namespace nQVTimeSync::nSntp {

std::atomic<int32_t> s_warnLevel = kTraceQuiet;

void sntpTrace(int32_t level, const char* format, ...)
{
    if (level > kTracePrinted)
        return;
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::fflush(stdout);
}

} // namespace nQVTimeSync::nSntp
