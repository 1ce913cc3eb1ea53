// How the driver session calls the driver: every export by its exact name and with the type the driver's header
// declares, found at each call through the one library object of the module, and never linked.
#pragma once

#include "vexacfgs/source/ConfigSession/ConfigStatus.h"
#include "vexacfgs/source/Driver/DynamicLibrary.h"

#include "vexa/vexa.h"

#include <cstdint>
#include <utility>

/// The library object over "vexa.out": built when the module loads, before its first session, and destroyed when it
/// unloads, after its last session has closed, so the addresses it found never outlive a driver that goes with it.
DynamicLibrary& DriverLibrary();
void StartDriverLibrary();
void StopDriverLibrary();

/// Calls the export of that name with its declared type; kCfgErrConfigureFailed, and nothing is called, when the
/// driver does not export it. The driver's status comes back unchanged.
template <typename Function, typename... Args>
ConfigStatus CallExport(const char* name, Args&&... args)
{
    void* address = DriverLibrary().GetFunction(name);
    if (!address)
        return kCfgErrConfigureFailed;
    return reinterpret_cast<Function*>(address)(std::forward<Args>(args)...);
}

inline bool ExportBound(const char* name)
{
    return DriverLibrary().GetFunction(name) != nullptr;
}

#define VEXA_CALL(name, ...) CallExport<decltype(::name)>(#name, __VA_ARGS__)
#define VEXA_CALL0(name) CallExport<decltype(::name)>(#name)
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
