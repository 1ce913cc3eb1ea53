// An asynchronous signal wait on the thread pool: waits without time limit, hands the wait's status to the caller's
// callback and waits again while the callback asks for it and the wait succeeded; then deletes itself.
#pragma once

#include "vexa/source/User/ThreadPool/ThreadPool.h"

#include "vexa/VexaTypes.h"

#include <cstdint>

class AsyncSignalRequest : public ThreadPoolRequest
{
public:
    /// Only stores the fields. `legacy` selects the old callback form, which is called with the old signal number.
    AsyncSignalRequest(uint32_t sessionId, uint32_t type, uint32_t identifier, uint32_t state, void* callback,
                       bool legacy, void* userData, int32_t& status);

    void Perform() override;

private:
    uint32_t m_sessionId;
    uint32_t m_type;
    uint32_t m_identifier;
    uint32_t m_state;
    void* m_userData;
    bool m_legacy;
    void* m_callback;
};

/// Builds the request and queues it; a request that cannot be queued is deleted again. -50352 without memory.
void QueueAsyncSignalRequest(uint32_t sessionId, uint32_t type, uint32_t identifier, uint32_t state, void* callback,
                             bool legacy, void* userData, int32_t& status);
