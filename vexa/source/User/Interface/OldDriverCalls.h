// Calls into an older generation of the driver for ids that it issued, by the name of the function there. None
// exists on this platform, so the calls answer nothing and the exports report an unknown id.
#pragma once

#include "vexa/source/User/Interface/ExportFrame.h"

#include "vexa/VexaAttributes.h"
#include "vexa/VexaStatus.h"

#include <cstdint>
#include <optional>

/// The older driver's answer, or nothing when it lacks the function.
template <typename... Arguments>
std::optional<int32_t> CallOldDriver(const char* name, Arguments... arguments)
{
    void* function = GetOldDriverFunction(name);
    if (function == nullptr)
        return std::nullopt;
    return reinterpret_cast<int32_t (*)(Arguments...)>(function)(arguments...);
}

/// An export's status for an id of the older driver: what it answered, with a missing function an unknown id.
inline int32_t OldDriverStatus(std::optional<int32_t> answer)
{
    if (!answer || *answer == kErrLegacyFunctionMissing)
        return kErrInvalidInterfaceOrSession;
    return *answer;
}

/// For an id that this driver does not know: whether an older driver knows it, asked for one of its attributes. One it
/// knows gets an answer of resources unavailable, any other id stays unknown.
inline int32_t ProbeOldDriver(uint32_t id)
{
    uint32_t word = 0;
    const std::optional<int32_t> answer = CallOldDriver("imgGetAttribute", id, uint32_t{kAttrSerialNumber}, &word);
    if (!answer || *answer == kErrLegacyFunctionMissing || *answer == kErrInvalidInterfaceOrSession)
        return kErrInvalidInterfaceOrSession;
    return kErrResourceUnavailable;
}
