// The publish-subscribe server's part of the controller: the real-time engine's control environment registered under
// the controller's name, so that clients reach it as "Controller/CONTROLENV_REALTIME".
#pragma once

#include "controller/ModuleTable.h"
#include "hosts/realtime/ControlEnvironment.h"

namespace controller {

Outcome StartPublishSubscribe(const LoadedModule& module);
/// Detaches the environment and shuts the server down before the module is unloaded.
void StopPublishSubscribe(const LoadedModule& module);

} // namespace controller
