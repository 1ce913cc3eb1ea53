// The time-synchronisation host's part of the controller: a software timing engine that the SNTP source steers.
#pragma once

#include "controller/ModuleTable.h"

namespace controller {

/// Starts the module's time source on the engine; says which server it follows, or that none is configured.
Outcome StartTimeSource(const LoadedModule& module);
/// Stops the source and lets go of it before the module is unloaded.
void StopTimeSource(const LoadedModule& module);

} // namespace controller
