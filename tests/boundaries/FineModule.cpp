// A module that keeps to its boundaries: one entry point, and only the C library's non-system part.
#include "tests/boundaries/Boundary.h"

#include "platform/util/Export.h"

#include <cstring>

extern "C" QV_EXPORT size_t boundary_entry(const char* text)
{
    return std::strlen(text);
}
