// The tag engine's part of the controller: it takes the configuration plug-in through its export and has it load the
// stored configuration.
#pragma once

#include "controller/ModuleTable.h"

namespace controller {

/// Gets the plug-in and loads the configuration into the engine; says how many items it gave.
Outcome StartTagEngine(const LoadedModule& module);
/// Releases the plug-in, which commits, before the module is unloaded.
void StopTagEngine(const LoadedModule& module);

} // namespace controller
