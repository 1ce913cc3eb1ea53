#include "vexa/shared/ModuleWide.h"

void ReportUseAfterTeardown(const char* name, bool& reported, LateUse late)
{
    LogUseAfterTeardown("vexacfgs", name, reported, late);
}
