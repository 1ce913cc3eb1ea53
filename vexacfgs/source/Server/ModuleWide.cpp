#include "vexa/shared/ModuleWide.h"

void ReportUseAfterTeardown(const char* name, util::SaidOnce& reported, LateUse late)
{
    LogUseAfterTeardown("vexacfgs", name, reported, late);
}
