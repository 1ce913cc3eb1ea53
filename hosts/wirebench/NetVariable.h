// The engine's side of a network-published variable: the signature of the module export it subscribes through,
// and the variable that export hands back, ended when its owner goes.
#pragma once

#include <cstdint>

namespace wirebench {

/// The export the engine finds by name in the network-variable module.
inline constexpr const char* kNetVarSubscribeExport = "netvar_subscribe";

using NetVarUnsubscribe = int32_t (*)(void* variable);
/// Item URL, the two words of the engine's buffer, an unused word, type and its two parameters, read, FIFO,
/// timestamps, two request words; it gives back the function that ends the variable and the variable.
using NetVarSubscribe = int32_t (*)(const char* url, uint32_t bufferRef1, uint32_t bufferRef2, uint32_t unused,
                                    uint32_t type, uint32_t typeParam1, uint32_t typeParam2, uint32_t read,
                                    uint32_t fifo, uint32_t timestamps, uint32_t requestParam1, uint32_t requestParam2,
                                    NetVarUnsubscribe* unsubscribe, void** variable);

/// One subscribed variable, ended when it goes.
struct NetVariable
{
    NetVariable() = default;
    NetVariable(const NetVariable&) = delete;
    NetVariable& operator=(const NetVariable&) = delete;
    ~NetVariable()
    {
        if (unsubscribe)
            unsubscribe(handle);
    }

    NetVarUnsubscribe unsubscribe = nullptr;
    void* handle = nullptr;
};

} // namespace wirebench
