#include "vexa/shared/ModuleWide.h"

#include "platform/os/Log.h"

#include <cstdlib>

void LogUseAfterTeardown(const char* module, const char* name, util::SaidOnce& reported, LateUse late)
{
#ifdef QV_FAIL_FAST
    (void)reported;
    (void)late;
    logMsg("%s: the %s was used after the module's teardown\n", module, name);
    std::abort();
#else
    if (!reported.First())
        return;
    if (late == LateUse::Refused)
        logMsg("%s: the %s was used after the module's teardown; the call is refused\n", module, name);
    else
        logMsg("%s: the %s was used after the module's teardown; it is built again and never freed\n", module, name);
#endif
}
