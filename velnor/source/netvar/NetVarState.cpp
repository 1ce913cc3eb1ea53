/*
 * Creates and ends network variables for the engine and keeps up the services they share.
 * Subscribe builds those services when they are not up, makes one of four variable kinds, starts
 * it and counts it; Unsubscribe shuts the variable down, deletes it and tears the services down
 * when the count reaches zero. Both hold m_lock throughout. Initialize and Teardown run in
 * opposite order, because the client depends on the receiver and on the socket layer.
 */
#include "velnor/source/netvar/NetVarState.h"

#include "qv/bxl/osdep/SharedLibrary.h"
#include "velnor/source/netvar/NetVarCodes.h"
#include "velnor/source/netvar/SarvoReceiver.h"
#include "velnor/source/netvar/Variable.h"
#include "velnor/source/netvar/VariablePoller.h"

#include <new>

NetVarState& NetVarState::Instance()
{
    // Built on the first call, which the language makes thread-safe, and destroyed at exit, when
    // the destructor tears down what is still up.
    static NetVarState sm_Instance;
    return sm_Instance;
}

NetVarState::~NetVarState()
{
    Teardown();
}

// Takes no lock: Subscribe gets here through a variable's Init with m_lock already held. The
// exception becomes code 42 in SarvoSubscription::Request.
ISarvoRealTime& NetVarState::GetClient()
{
    if (!m_client)
        throw NullPtrException();
    return *m_client;
}

VariablePoller& NetVarState::GetPoller()
{
    if (!m_poller)
        throw NullPtrException();
    return *m_poller;
}

// Builds the path from the system folder, the name and the default extension. For a null argument
// or a failed allocation `*out` is left as it was; after a failed load it is set to null.
int32_t LoadSelfModule(const char* name, qv::bxl::osdep::SharedLibrary** out)
{
    if (!name || !out)
        return netvar_code::kFailed;
    // The loader finds modules only in the system folder.
    const qv::bxl::WideString path = qv::bxl::osdep::SharedLibrary::withDefaultExtension(
        qv::bxl::WideString(NetVarState::k_SystemFolder) + qv::bxl::WideString(name));
    auto* library = new (std::nothrow) qv::bxl::osdep::SharedLibrary(path, true, true);
    if (!library)
        return netvar_code::kNoMemory;
    // The constructor gives no result, so a failed load shows only here, and the wrapper object
    // has to be deleted again.
    if (!library->isLoaded()) {
        delete library;
        *out = nullptr;
        return netvar_code::kSelfLoadFailed;
    }
    *out = library;
    return netvar_code::kSuccess;
}

// Each step runs only while the status is still success and its part is missing. Any failure tears
// down what was built, so the next Subscribe starts again from a clean state.
int32_t NetVarState::Initialize()
{
    int32_t status = netvar_code::kSuccess;
    if (!m_receiver) {
        m_receiver = new (std::nothrow) SarvoReceiver;
        if (!m_receiver)
            status = netvar_code::kNoMemory;
    }
    if (status == netvar_code::kSuccess && !m_poller) {
        m_poller = new (std::nothrow) VariablePoller;
        status = m_poller ? m_poller->Init() : netvar_code::kNoMemory;
    }
    if (status == netvar_code::kSuccess && !m_selfModule)
        status = LoadSelfModule(k_DLLName, &m_selfModule);
    if (status == netvar_code::kSuccess && !m_socketStarted) {
        SarvoSocketStartup();
        m_socketStarted = true;
    }
    if (status == netvar_code::kSuccess && !m_client) {
        // A result of 0 means failure. The pointer is then nulled so that Teardown does not call
        // Release through it.
        if (NewSarvoRealTime(0, m_receiver, &m_client) == 0) {
            m_client = nullptr;
            status = netvar_code::kNoMemory;
        }
    }
    if (status != netvar_code::kSuccess) {
        Teardown();
        return status;
    }
    m_initialized = true;
    return netvar_code::kSuccess;
}

// Can run on a partly built state, since each part is tested or may be null, and can run twice,
// since each is reset. The client goes before the receiver it was given for its callbacks, and the
// sockets go last. m_selfModule stays, so a later Initialize skips that load.
int32_t NetVarState::Teardown()
{
    m_initialized = false;
    delete m_poller; // stops and joins the polling thread
    m_poller = nullptr;
    if (m_client) {
        m_client->Release();
        m_client = nullptr;
    }
    if (m_receiver) {
        m_receiver->Release();
        m_receiver = nullptr;
    }
    if (m_socketStarted) {
        SarvoSocketCleanup();
        m_socketStarted = false;
    }
    return netvar_code::kSuccess;
}

int32_t NetVarState::Subscribe(const char* url, uint32_t bufferRef1, uint32_t bufferRef2, uint32_t, uint32_t type,
                               uint32_t typeParam1, uint32_t typeParam2, uint32_t read, uint32_t fifo,
                               uint32_t timestamps, uint32_t requestParam1, uint32_t requestParam2,
                               NetVarUnsubscribeFunction* unsubscribe, Variable** variable)
{
    mthread::ScopedLock lock(m_lock);
    try {
        int32_t status = netvar_code::kSuccess;
        if (!unsubscribe || !variable)
            status = netvar_code::kNullArgument;
        if (status == netvar_code::kSuccess && !m_initialized)
            status = Initialize();
        // Stays null when an earlier step failed, which tells the cleanup below that there is
        // nothing to shut down.
        Variable* made = nullptr;
        if (status == netvar_code::kSuccess) {
            const qv::bxl::WideString text(url ? url : "");
            // Any nonzero flag counts as set: read 1 with fifo 0 makes an SPReadVariable, read 0
            // with fifo 1 a FifoWriteVariable.
            if (read && fifo)
                made = new (std::nothrow)
                    FifoReadVariable(text, bufferRef1, bufferRef2, type, timestamps != 0, typeParam1, typeParam2);
            else if (read)
                made = new (std::nothrow)
                    SPReadVariable(text, bufferRef1, bufferRef2, type, timestamps != 0, typeParam1, typeParam2);
            else if (fifo)
                made = new (std::nothrow) FifoWriteVariable(text, bufferRef1, bufferRef2, type, typeParam1, typeParam2,
                                                            requestParam1, requestParam2);
            else
                made = new (std::nothrow) SPWriteVariable(text, bufferRef1, bufferRef2, type, typeParam1, typeParam2,
                                                          requestParam1, requestParam2);
            if (!made)
                status = netvar_code::kNoMemory;
        }
        if (status == netvar_code::kSuccess)
            status = made->Init();
        if (status != netvar_code::kSuccess) {
            if (made) {
                made->Shutdown(); // also deletes the engine's buffer, which the engine relies on
                delete made;
            }
            return status;
        }
        *unsubscribe = &netvar_unsubscribe;
        *variable = made;
        // Counts only variables handed to the engine; one that failed in Init has been deleted
        // above and never reaches this line.
        ++m_subscriberCount;
        return netvar_code::kSuccess;
    } catch (const std::exception&) {
        return netvar_code::kFailed;
    }
}

int32_t NetVarState::Unsubscribe(Variable* variable)
{
    mthread::ScopedLock lock(m_lock);
    try {
        if (!m_initialized)
            return netvar_code::kFailed;
        // Shutdown has to come before the delete: the base destructor only takes the variable out
        // of the table and leaves its subscription alone.
        variable->Shutdown();
        delete variable;
        // Holds the count before the decrement: with two variables the first call sees 2 and keeps
        // the services, the second sees 1 and tears them down.
        const uint32_t before = m_subscriberCount--;
        return before == 1 ? Teardown() : netvar_code::kSuccess;
    } catch (const std::exception&) {
        return netvar_code::kFailed;
    }
}

int32_t netvar_unsubscribe(Variable* variable)
{
    return NetVarState::Instance().Unsubscribe(variable);
}
