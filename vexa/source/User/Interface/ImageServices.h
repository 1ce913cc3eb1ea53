// The image-processing services module, loaded on first use and looked up by function name. A load that fails is
// not tried again; the module is unloaded when the driver is.
#pragma once

/// The address of the services function of that name, or null when the module or the function is missing (the
/// callers then fail with 0xBFF600E8).
void* GetImageServicesFunction(const char* name);

/// Unloads the module once per counted load. Called as the driver is unloaded, once nothing calls the services any
/// more; never at process exit, where the platform loader may be gone already and nothing needs releasing. (A
/// registration with atexit would outlive the driver's code once the driver is unloaded.)
void KillServicesDLL();
