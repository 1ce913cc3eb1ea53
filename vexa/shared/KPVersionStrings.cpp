#include "vexa/shared/KPVersion.h"

// Apart from the other version routines, so that a program that never asks for the block need not define one.
const char* const* kpGetVersionStrings()
{
    return nQVVersion_versionStringArray;
}
