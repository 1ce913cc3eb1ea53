// The image-processing services module, loaded on first use and looked up by function name. A load that fails is
// not tried again; the module is unloaded at process exit.
#pragma once

/// The address of the services function of that name, or null when the module or the function is missing (the
/// callers then fail with 0xBFF600E8).
void* GetImageServicesFunction(const char* name);

/// Unloads the module once per counted load; registered with atexit by the first load.
void KillServicesDLL();
