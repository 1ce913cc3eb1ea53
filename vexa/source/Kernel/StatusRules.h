// How the driver carries a status: the first error survives, a warning survives a later success, and an export
// hands out driver codes only.
#pragma once

#include "vexa/VexaStatus.h"

#include "platform/ksl/Status.h"

#include <cstdint>
#include <memory>
#include <type_traits>

namespace vexa {

inline bool Failed(int32_t status)
{
    return status < 0;
}

inline bool IsWarning(int32_t status)
{
    return status > 0;
}

/// Records an error unless the status already holds one; a warning is replaced.
inline void SetError(int32_t& status, int32_t error)
{
    if (!Failed(status))
        status = error;
}

/// Merges a status of a step of one's own into the caller's: an error held stays, a warning held is replaced only by
/// an error, a status of 0 takes the step's value.
inline void MergeStatus(int32_t& status, int32_t step)
{
    if (Failed(status))
        return;
    if (IsWarning(status) && !Failed(step))
        return;
    status = step;
}

/// The caller's status after a kernel call: `before` is what it held when the call started, `after` what the kernel
/// side left. An error wins; a success gives back the warning held before; a new warning replaces an old one.
inline int32_t MergeKernelStatus(int32_t before, int32_t after)
{
    if (Failed(after))
        return after;
    if (after == 0)
        return before;
    return Failed(before) ? before : after;
}

/// Runs `make`, a `new (std::nothrow)` of an object whose constructor reports through `status`: the object, or null
/// with the error in `status` when the status held one already, there was no memory or the constructor failed.
template <typename Make>
auto MakeWhole(int32_t& status, Make make) -> decltype(make())
{
    if (Failed(status))
        return nullptr;
    std::unique_ptr<std::remove_pointer_t<decltype(make())>> made(make());
    if (made == nullptr || Failed(status)) {
        SetError(status, kErrOutOfMemory);
        return nullptr;
    }
    return made.release();
}

inline bool IsDriverError(int32_t status)
{
    return (status >= kErrFirstCommon && status <= kErrLastCommon) ||
           (status >= kErrFirstExtended && status <= kErrLastExtended);
}

/// The status an export returns: driver codes, warnings and 0 pass; the platform's codes become the driver's; any
/// other negative value is an unknown error.
inline int32_t NormalizeStatus(int32_t status)
{
    if (!Failed(status) || IsDriverError(status))
        return status;
    switch (status) {
    case kKslStatusOutOfMemory: return kErrOutOfMemory;
    case kKslStatusTimeout: return kErrTimeout;
    case kKslStatusNoResources: return kErrPlatformResource;
    case kKslStatusInvalidHandle: return kErrInvalidArgument;
    case kKslStatusOutOfRange: return kErrPlatformRange;
    default: return kErrUnknown;
    }
}

} // namespace vexa
