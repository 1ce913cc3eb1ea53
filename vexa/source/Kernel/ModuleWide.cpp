#include "vexa/source/Kernel/ModuleWide.h"

#include "platform/os/Log.h"

#include <cstdlib>
#include <utility>

void ReportUseAfterTeardown(const char* name, bool& reported, LateUse late)
{
#ifdef QV_FAIL_FAST
    (void)reported;
    (void)late;
    logMsg("vexa: the %s was used after the module's teardown\n", name);
    std::abort();
#else
    if (std::exchange(reported, true))
        return;
    if (late == LateUse::Refused)
        logMsg("vexa: the %s was used after the module's teardown; the call is refused\n", name);
    else
        logMsg("vexa: the %s was used after the module's teardown; it is built again and never freed\n", name);
#endif
}
