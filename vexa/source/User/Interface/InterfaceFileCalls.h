// The interface-file exports that opening an interface by file name relies on. They belong to the camera-file side
// of the driver; while a build has none, a file cannot be loaded and none is written.
#pragma once

#include <cstdint>

/// qvvexauLoadConfiguration, or 0xBFF60001 when the driver has no interface-file support.
int32_t LoadInterfaceConfiguration(uint32_t interfaceId, const char* fileName);
/// qvvexauStoreConfiguration, or 0 (nothing written) when the driver has no interface-file support.
int32_t StoreInterfaceConfiguration(uint32_t interfaceId, const char* fileName);
