// How the driver session calls the driver: every export by its exact name, found at each call through the one
// library object of the module, and never linked.
#pragma once

#include "vexacfgs/source/ConfigSession/ConfigStatus.h"
#include "vexacfgs/source/Driver/DynamicLibrary.h"

#include <cstdint>

/// The library object over "vexa.out", made when the module starts and gone when it stops.
DynamicLibrary& DriverLibrary();
void StartDriverLibrary();
void StopDriverLibrary();

/// Calls an export whose parameters are those of the arguments given; kCfgErrConfigureFailed, and nothing is
/// called, when the driver does not export it. The driver's status comes back unchanged.
template <typename... Args>
ConfigStatus CallExport(const char* name, Args... args)
{
    using Function = int32_t (*)(Args...);
    void* address = DriverLibrary().GetFunction(name);
    if (!address)
        return kCfgErrConfigureFailed;
    return reinterpret_cast<Function>(address)(args...);
}

inline bool ExportBound(const char* name)
{
    return DriverLibrary().GetFunction(name) != nullptr;
}

#define VEXA_CALL(name, ...) CallExport(#name, __VA_ARGS__)
#define VEXA_CALL0(name) CallExport(#name)
#define VEXA_BOUND(name) ExportBound(#name)

/// Runs an operation's body; an exception from any step ends it with kCfgErrConfigureFailed.
template <typename Body>
ConfigStatus Guarded(Body body)
{
    try {
        return body();
    } catch (...) {
        return kCfgErrConfigureFailed;
    }
}
