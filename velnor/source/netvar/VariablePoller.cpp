#include "velnor/source/netvar/VariablePoller.h"

#include "velnor/source/config/ConfigManager.h"
#include "velnor/source/netvar/NetVarCodes.h"
#include "velnor/source/netvar/Variable.h"

#include <algorithm>
#include <new>

VariablePoller::VariablePoller() = default;

VariablePoller::~VariablePoller()
{
    if (m_thread) {
        m_running = false;
        m_thread->JoinForever();
        m_thread.reset();
    }
}

int32_t VariablePoller::Init()
{
    int32_t status = netvar_code::kSuccess;
    m_variables.reset(new (std::nothrow) std::list<WriteVariable*>);
    if (!m_variables)
        status = netvar_code::kNoMemory;
    // A period of 0 or less would stall the writes and the last unsubscribe.
    kz_fwk::ConfigManager* settings = kz_fwk::ConfigManager::GetInstance();
    const int period = settings->GetConfigIntFrom(k_PollRateIniSection, k_PollRateIniKey, k_DefaultPeriodMs, 1);
    // "netvar." is this module's own in a section that other programs share, so any other key of it is misspelt.
    settings->ReportOtherKeys(k_PollRateIniSection, k_OwnKeyPrefix, {k_PollRateIniKey}, "the network variables");
    m_periodMs = uint32_t(period);
    return status;
}

bool VariablePoller::Start()
{
    if (m_thread)
        return true;
    auto thread = std::make_unique<mthread::BasicThread>(this, k_PollingThreadName);
    m_running = true;
    if (!thread->Start()) {
        m_running = false;
        return false;
    }
    m_thread = std::move(thread);
    return true;
}

bool VariablePoller::AddVariable(WriteVariable* variable)
{
    {
        mthread::ScopedLock lock(m_lock);
        if (m_variables)
            m_variables->push_back(variable);
    }
    return Start();
}

bool VariablePoller::RemoveVariable(WriteVariable* variable)
{
    bool found = false;
    {
        mthread::ScopedLock lock(m_lock);
        if (m_variables) {
            auto it = std::find(m_variables->begin(), m_variables->end(), variable);
            found = it != m_variables->end();
            if (found)
                m_variables->erase(it);
        }
    }
    variable->ReadFromNBStructure();
    return found;
}

void VariablePoller::PollAll()
{
    mthread::ScopedLock lock(m_lock);
    if (m_variables)
        for (WriteVariable* variable : *m_variables)
            variable->ReadFromNBStructure();
}

int32_t VariablePoller::Run()
{
    using qv::bxl::osdep::CallQPC;
    while (m_running) {
        const uint64_t t0 = m_timer.now(CallQPC::k_MILLI);
        PollAll();
        const uint32_t elapsed = uint32_t(m_timer.now(CallQPC::k_MILLI)) - uint32_t(t0);
        // The period runs from the start of one poll to the start of the next; a late poll is followed at once.
        if (m_periodMs >= elapsed)
            mthread::Sleep(m_periodMs - elapsed);
    }
    return 0;
}
