// The module's one export, through which the engine subscribes its network-published variables, and its version
// record.
#include "platform/util/Export.h"
#include "velnor/source/netvar/NetVarState.h"

#include <cstdint>

// Passes the engine's subscribe call on to the single NetVarState and hands out the module's
// version texts. The call keeps no state here: argument checks, locking and the catching of
// exceptions happen in NetVarState::Subscribe, whose code goes back unchanged. On success the
// engine holds a variable and the address of the function that ends it.
extern "C" QV_EXPORT int32_t netvar_subscribe(const char* url, uint32_t bufferRef1, uint32_t bufferRef2,
                                              uint32_t unused, uint32_t type, uint32_t typeParam1, uint32_t typeParam2,
                                              uint32_t read, uint32_t fifo, uint32_t timestamps, uint32_t requestParam1,
                                              uint32_t requestParam2, NetVarUnsubscribeFunction* unsubscribe,
                                              Variable** variable)
{
    return NetVarState::Instance().Subscribe(url, bufferRef1, bufferRef2, unused, type, typeParam1, typeParam2, read,
                                             fifo, timestamps, requestParam1, requestParam2, unsubscribe, variable);
}

namespace {

// Joined into three of the texts by literal concatenation, so they change together; one becomes
// "nQVVersion_ProductVersion=1.0.0".
#define NETVAR_VERSION "1.0.0"

const char* const kVersionStrings[] = {
    "nQVVersion_CompanyName=Camera controller runtime",
    "nQVVersion_LegalCopyright=All rights reserved",
    "nQVVersion_ProductName=VELNOR",
    "nQVVersion_OriginalFilename=velnor.out",
    "nQVVersion_FileDescription=RT Variable Support for network published variables",
    "nQVVersion_ProductVersion=" NETVAR_VERSION,
    "nQVVersion_FileVersion=" NETVAR_VERSION,
    "nQVVersion_InternalName=VELNOR " NETVAR_VERSION,
    "nQVVersion_Comments=" __DATE__ " release",
};

} // namespace

/// The nine key=value texts of the module's version.
extern "C" QV_EXPORT const char* const* nQVVersion_versionStringArray()
{
    // The array has static storage, so the pointer stays valid for as long as the module is
    // loaded.
    return kVersionStrings;
}
