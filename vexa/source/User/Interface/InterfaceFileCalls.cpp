#include "vexa/source/User/Interface/InterfaceFileCalls.h"

#include "vexa/vexa.h"

// Resolved when the camera-file exports are part of the module.
#pragma weak qvvexauLoadConfiguration
#pragma weak qvvexauStoreConfiguration

int32_t LoadInterfaceConfiguration(uint32_t interfaceId, const char* fileName)
{
    if (&qvvexauLoadConfiguration == nullptr)
        return kErrNotSupported;
    return qvvexauLoadConfiguration(interfaceId, fileName);
}

int32_t StoreInterfaceConfiguration(uint32_t interfaceId, const char* fileName)
{
    if (&qvvexauStoreConfiguration == nullptr)
        return 0;
    return qvvexauStoreConfiguration(interfaceId, fileName);
}
