// The package framework's side of a module's load: the event log and the report of a failed load.
#pragma once

#include "platform/ksl/Status.h"

#include <cstdint>
#include <string>
#include <vector>

/// The events a module's entry point receives.
enum tKPMainEvent : uint32_t
{
    kKPMainLoad = 0,
    kKPMainUnload = 1,
    kKPMainLoadFinished = 2,
    kKPMainClientGoing = 3,
};

using tKPMainEntryPoint = int32_t (*)(tKPMainEvent);

/// Records that `entryPointName` of a module is about to receive or has received `event`.
void pkgModulePackageEventLog(tKPMainEvent event, const char* moduleName, const char* moduleVersion,
                              const char* entryPointName, tKPMainEntryPoint entryPoint);
/// Reports that a module failed to load with `status`.
void libSetKPPackageClientLoadStatus(tStatus status);

namespace ksl {

struct PackageEvent
{
    tKPMainEvent event;
    std::string moduleName;
    std::string moduleVersion;
    std::string entryPointName;
    tKPMainEntryPoint entryPoint;
};

/// The log so far, oldest first.
std::vector<PackageEvent> GetPackageEvents();

/// A failed load and the entry point whose event was last logged on that thread before it.
struct PackageLoadFailure
{
    tStatus status;
    tKPMainEntryPoint entryPoint;
};
std::vector<PackageLoadFailure> GetPackageLoadFailures();

} // namespace ksl
