// The messaging core's part of the controller: the core is built through the module's export and held while the
// controller runs, so that the modules loaded after it find the same core.
#pragma once

#include "controller/ModuleTable.h"

namespace controller {

Outcome StartMessagingCore(const LoadedModule& module);
/// Lets go of the core before the module is unloaded; the core then ends its threads.
void StopMessagingCore(const LoadedModule& module);

} // namespace controller
