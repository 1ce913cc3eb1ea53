/*
 * Passes reports of late use on, under the name "vexa".
 */
#include "vexa/shared/ModuleWide.h"

void ReportUseAfterTeardown(const char* name, bool& reported, LateUse late)
{
    LogUseAfterTeardown("vexa", name, reported, late);
}
