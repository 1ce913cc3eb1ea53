// A module that shows a helper beside its entry point.
#include "platform/util/Export.h"

#include <cstring>

extern "C" QV_EXPORT size_t boundary_helper(const char* text)
{
    return std::strlen(text);
}

extern "C" QV_EXPORT size_t boundary_entry(const char* text)
{
    return boundary_helper(text) + 1;
}
