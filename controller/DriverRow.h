// The driver's part of the controller: it starts itself when it is loaded, and the controller proves that it
// delivers images by snapping one frame from the first interface and checking it.
#pragma once

#include "controller/ModuleTable.h"

namespace controller {

/// Finds the driver's entry, snaps one frame from "img0" and checks it; the interface is closed again.
Outcome StartDriver(const LoadedModule& module);

} // namespace controller
