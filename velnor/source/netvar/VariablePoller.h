// The one polling thread of write variables: at a fixed period it passes on what the engine wrote into their buffers.
#pragma once

#include "qv/bxl/osdep/CallQPC.h"
#include "velnor/source/vxworks/BasicThread.h"
#include "velnor/source/vxworks/SyncObjects.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>

class WriteVariable;

class VariablePoller : public mthread::Runnable
{
public:
    static constexpr const char* k_PollRateIniSection = "WBRT";
    static constexpr const char* k_PollRateIniKey = "netvar.pollrate";
    /// Every key of the module's own in its section begins so.
    static constexpr const char* k_OwnKeyPrefix = "netvar.";
    static constexpr const char* k_PollingThreadName = "RTVariablePollingThread";
    static constexpr int k_DefaultPeriodMs = 10;

    VariablePoller();
    /// Stops and joins the thread; the listed variables are not touched.
    virtual ~VariablePoller();
    VariablePoller(const VariablePoller&) = delete;
    VariablePoller& operator=(const VariablePoller&) = delete;

    /// 0, or 2 when the list could not be made. Reads the period.
    int32_t Init();
    /// Lists the variable and starts the thread; false when the thread could not be started, which the next call
    /// tries again.
    bool AddVariable(WriteVariable* variable);
    /// Polls the variable once more, listed or not, so what the engine wrote last reaches the server.
    bool RemoveVariable(WriteVariable* variable);
    int32_t Run() override;

    uint32_t periodMs() const { return m_periodMs; }
    bool threadStarted() const { return m_thread != nullptr; }

private:
    bool Start();
    void PollAll();

    std::unique_ptr<std::list<WriteVariable*>> m_variables;
    mthread::Mutex m_lock{true};
    std::unique_ptr<mthread::BasicThread> m_thread;
    std::atomic<bool> m_running{false};
    uint32_t m_periodMs = 0;
    qv::bxl::osdep::CallQPC m_timer;
};
