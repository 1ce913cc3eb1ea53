// The user side's kernel calls: Kernel::X(arguments..., status) for each of the 146 operations. A call packs a request
// block on the caller's stack, hands it to the dispatcher and merges the status that comes back.
#pragma once

#include "vexa/source/Kernel/Interface/KernelOperations.h"
#include "vexa/source/Kernel/KernelSideDispatch.h"
#include "vexa/source/Kernel/RequestBlock.h"
#include "vexa/source/Kernel/StatusRules.h"

#include <cstdint>
#include <type_traits>

namespace Kernel {

/// False refuses the call before any block is built. A device operation refuses the no-device handle whatever the
/// status holds; any other operation refuses a status that holds an error.
template <typename T>
bool UserProlog(const T&, const int32_t& status)
{
    return status >= 0;
}

inline bool UserProlog(const VEXADeviceHandle& handle, const int32_t&)
{
    return handle != Globals::SpecialNonExistantDeviceId;
}

template <uint32_t Code, typename R, typename... A>
class UserCall
{
public:
    R operator()(A... arguments, int32_t& status) const
    {
        if (!Allowed(status, arguments...))
            return R{};
        RequestBlock<R, A...> block(Code, status, ToBlockField<A>(static_cast<A&&>(arguments))...);
        int32_t before = status;
        SingleModeDispatch(block.Data(), block.Size(), before);
        status = vexa::MergeKernelStatus(before, status);
        return block.Result();
    }

private:
    template <typename... T>
    static bool Allowed(const int32_t& status, const T&... arguments)
    {
        if constexpr (sizeof...(T) == 0)
            return UserProlog(status, status);
        else
            return UserProlog(First(arguments...), status);
    }

    template <typename T, typename... Rest>
    static const T& First(const T& first, const Rest&...)
    {
        return first;
    }
};

#define VEXA_DEFINE_USER_CALL(code, name, R, ...) inline constexpr UserCall<code, R __VA_OPT__(, ) __VA_ARGS__> name{};
VEXA_KERNEL_OPERATIONS(VEXA_DEFINE_USER_CALL)
#undef VEXA_DEFINE_USER_CALL

} // namespace Kernel
