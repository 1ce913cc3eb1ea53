// The module-wide state of network variables: the real-time client, its receiver, the polling thread and the
// module's load of itself, built with the first variable and torn down with the last.
#pragma once

#include "hosts/realtime/SarvoRealTime.h"
#include "velnor/source/vxworks/SyncObjects.h"

#include <cstdint>
#include <exception>
#include <memory>

namespace qv::bxl::osdep {
class SharedLibrary;
}
class SarvoReceiver;
class Variable;
class VariablePoller;

/// A member that a caller needs is not there.
class NullPtrException : public std::exception
{
public:
    const char* what() const noexcept override { return "null pointer"; }
};

/// The signature of `netvar_unsubscribe`, which the engine receives by address.
using NetVarUnsubscribeFunction = int32_t (*)(Variable*);

class NetVarState
{
public:
    /// The module's name, under which it loads itself.
    static constexpr const char* k_DLLName = "velnor";
    /// Where the module loads itself from.
    static constexpr const char16_t* k_SystemFolder = u"/c/qv-rt/system/";

    static NetVarState& Instance();

    /// The arguments of `netvar_subscribe`, in its order.
    int32_t Subscribe(const char* url, uint32_t bufferRef1, uint32_t bufferRef2, uint32_t unused, uint32_t type,
                      uint32_t typeParam1, uint32_t typeParam2, uint32_t read, uint32_t fifo, uint32_t timestamps,
                      uint32_t requestParam1, uint32_t requestParam2, NetVarUnsubscribeFunction* unsubscribe,
                      Variable** variable);
    int32_t Unsubscribe(Variable* variable);

    /// Both raise `NullPtrException` when there is none.
    ISarvoRealTime& GetClient();
    VariablePoller& GetPoller();
    /// Null when there is none.
    VariablePoller* FindPoller() { return m_poller; }

    bool initialized() const { return m_initialized; }
    uint32_t subscriberCount() const { return m_subscriberCount; }
    bool selfLoaded() const { return m_selfModule != nullptr; }

    ~NetVarState();

private:
    NetVarState() = default;
    int32_t Initialize();
    int32_t Teardown();

    ISarvoRealTime* m_client = nullptr;
    VariablePoller* m_poller = nullptr;
    qv::bxl::osdep::SharedLibrary* m_selfModule = nullptr; // once loaded, kept until the module is unloaded
    SarvoReceiver* m_receiver = nullptr;
    bool m_initialized = false;
    bool m_socketStarted = false;
    uint32_t m_subscriberCount = 0;
    mthread::Mutex m_lock{true};
};

/// Ends the variable; the engine gets this function's address from `netvar_subscribe`.
int32_t netvar_unsubscribe(Variable* variable);

/// Loads the module `name` (with the default extension) into `out`: 0, 2, 42 for a null argument, or -2223.
int32_t LoadSelfModule(const char* name, qv::bxl::osdep::SharedLibrary** out);
