// How a C++ host of the driver's tests runs: it is given the module's path and the name of one of its cases, loads
// the module, binds its exports, runs the case and unloads the module. It prints "passed" and ends with 0 when the
// case held, and ends with 1 after saying what failed.
#pragma once

#include "tests/support/HostFail.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace test {

/// One case of a host: its name on the command line and what it runs, 0 when every check held.
struct HostCase
{
    const char* name;
    int (*run)();
};

/// `bind` takes the loaded module's handle and answers 0 once every export it needs is bound.
template <size_t N, typename Bind>
int RunHostCase(int argc, char** argv, const char* usage, const HostCase (&cases)[N], Bind&& bind)
{
    if (argc != 3)
        return Fail("usage", usage);
    const auto chosen = std::find_if(std::begin(cases), std::end(cases),
                                     [&](const HostCase& c) { return std::strcmp(c.name, argv[2]) == 0; });
    if (chosen == std::end(cases))
        return Fail(argv[2], "no such case");
    void* driver = dlopen(argv[1], RTLD_NOW);
    if (driver == nullptr)
        return Fail(argv[1], dlerror());
    const int result = bind(driver) != 0 ? 1 : chosen->run();
    if (dlclose(driver) != 0)
        return Fail("dlclose", dlerror());
    if (result == 0)
        std::printf("passed\n");
    return result;
}

} // namespace test
