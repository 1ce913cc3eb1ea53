// The configuration server's part of the controller: it starts itself when it is loaded and serves the remote
// configuration tool on the port the registry names.
#pragma once

#include "controller/ModuleTable.h"

namespace controller {

/// Says which port the server serves.
Outcome StartConfigServer(const LoadedModule& module);

} // namespace controller
