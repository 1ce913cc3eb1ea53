#include "vexa/source/User/Interface/AsyncSignalRequest.h"

#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/Interface/SignalNumbers.h"

#include "vexa/vexa.h"

#include <new>

AsyncSignalRequest::AsyncSignalRequest(uint32_t sessionId, uint32_t type, uint32_t identifier, uint32_t state,
                                       void* callback, bool legacy, void* userData, int32_t&)
    : m_sessionId(sessionId), m_type(type), m_identifier(identifier), m_state(state), m_userData(userData),
      m_legacy(legacy), m_callback(callback)
{}

void AsyncSignalRequest::Perform()
{
    constexpr uint32_t kNoLimit = 0xFFFFFFFF;
    uint32_t oldSignal = 0;
    if (m_legacy && !SignalNumbers::SignalToOldSignal(m_type, m_identifier, oldSignal))
        oldSignal = 0;
    for (;;) {
        int32_t status = 0;
        uint32_t again = 0;
        if (m_legacy) {
            status = imgSessionWaitSignal(m_sessionId, oldSignal, m_state, kNoLimit);
            again = reinterpret_cast<VexaSignalCallback>(m_callback)(m_sessionId, status, oldSignal, m_userData);
        } else {
            status = imgSessionWaitSignal2(m_sessionId, m_type, m_identifier, m_state, kNoLimit);
            again = reinterpret_cast<VexaSignalCallback2>(m_callback)(m_sessionId, status, m_type, m_identifier,
                                                                      m_userData);
        }
        if (again == 0 || vexa::Failed(status))
            break;
    }
    delete this;
}

void QueueAsyncSignalRequest(uint32_t sessionId, uint32_t type, uint32_t identifier, uint32_t state, void* callback,
                             bool legacy, void* userData, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    auto* request =
        new (std::nothrow) AsyncSignalRequest(sessionId, type, identifier, state, callback, legacy, userData, status);
    if (request == nullptr) {
        vexa::SetError(status, kKslStatusOutOfMemory);
        return;
    }
    ThreadPool::QueueRequest(request, status);
    if (vexa::Failed(status))
        delete request;
}
