// The engine's part of the controller for network variables: it sends one value round through `netvar_subscribe`,
// out through a write variable and back through a read variable of the same published item.
#pragma once

#include "controller/ModuleTable.h"

namespace controller {

/// Needs the publish-subscribe server started before it; warns when the value does not come back in time.
Outcome StartNetworkVariables(const LoadedModule& module);

} // namespace controller
