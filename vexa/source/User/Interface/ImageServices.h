// The image-processing services module, loaded on first use and looked up by function name. A load that fails is
// not tried again; the module is unloaded when the driver is.
#pragma once

/// The address of the services function of that name, or null when the module or the function is missing (the
/// callers then fail with 0xBFF600E8).
void* GetImageServicesFunction(const char* name);

/// Unloads the module once per counted load. Called at the driver's teardown, once nothing calls the services any
/// more, whether the loader or the host unloads the driver or the process ends; at process exit the platform frees
/// only its handle and leaves the module to the exit. (A registration with atexit would outlive the driver's code
/// once the driver is unloaded.)
void KillServicesDLL();
