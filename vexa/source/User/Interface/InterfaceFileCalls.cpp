/*
 * Gates the loading and storing of an interface file on whether a weakly declared export was
 * linked in. The address of an undefined weak symbol is null, and then a load fails while a store
 * reports success.
 */
#include "vexa/source/User/Interface/InterfaceFileCalls.h"

#include "vexa/vexa.h"

// Resolved when the interface-file exports are part of the module.
#pragma weak qvvexauLoadInterfaceConfig
#pragma weak qvvexauStoreInterfaceConfig

int32_t LoadInterfaceConfiguration(uint32_t interfaceId, const char* fileName)
{
    if (&qvvexauLoadInterfaceConfig == nullptr)
        return kErrNotSupported;
    return qvvexauLoadConfiguration(interfaceId, fileName);
}

int32_t StoreInterfaceConfiguration(uint32_t interfaceId, const char* fileName)
{
    if (&qvvexauStoreInterfaceConfig == nullptr)
        return 0;
    return qvvexauStoreConfiguration(interfaceId, fileName);
}
