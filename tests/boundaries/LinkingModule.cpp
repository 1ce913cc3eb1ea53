// A module that calls another module's entry point through the link instead of finding it by name at run time.
#include "tests/boundaries/Boundary.h"

#include "platform/util/Export.h"

extern "C" QV_EXPORT size_t boundary_relay(const char* text)
{
    return boundary_entry(text) + 1;
}
