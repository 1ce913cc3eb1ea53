// The one entry point of the boundary check's test modules.
#pragma once

#include <cstddef>

extern "C" size_t boundary_entry(const char* text);
