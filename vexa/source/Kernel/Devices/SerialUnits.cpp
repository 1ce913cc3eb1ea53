/*
 * Shares one serial port among processes by numbered tokens, and refuses port work on a board that
 * has no such port. The first token listed starts the port through the virtual hooks, and dropping
 * the last one shuts it down again. Between the two, a token can lock the port; the lock is
 * counted and belongs to one token of one process. NoSerialUnit keeps this bookkeeping but answers
 * the hooks with kErrNoSerialPort, so none of its token requests succeeds.
 */
#include "vexa/source/Kernel/Devices/SerialUnits.h"

#include "vexa/VexaStatus.h"
#include "vexa/source/Kernel/StatusRules.h"

#include "platform/ksl/Thread.h"

#include <algorithm>

SerialUnitBase::SerialUnitBase(uint32_t acqUnit, int32_t& status) : AcqUnitFunctionalUnit(acqUnit)
{
    if (m_tokens.Failed())
        vexa::SetError(status, kErrOutOfMemory);
}

uint32_t SerialUnitBase::GetToken(const SerialConfigStruct& configuration, int32_t& status)
{
    const uint32_t token = m_nextToken++;
    const uint32_t process = processGetID(&status);
    if (vexa::Failed(status))
        return 0;
    // The entry is listed before the hardware is touched, so running out of memory here leaves the
    // port as it was.
    if (!m_tokens.Append({token, process})) {
        vexa::SetError(status, kErrOutOfMemory);
        return 0;
    }
    if (m_tokens.size() == 1) {
        Initialize(configuration, status);
        EnableInterrupts(status);
        if (vexa::Failed(status)) {
            // The list holds just this entry, so clearing it drops no other process's token, and
            // the next request starts the port afresh.
            m_tokens.Clear();
            return 0;
        }
    }
    return token;
}

void SerialUnitBase::RelinquishToken(uint32_t token, int32_t& status)
{
    int32_t own = 0;
    const uint32_t process = processGetID(&own);
    const auto entry = std::find_if(m_tokens.begin(), m_tokens.end(),
                                    [&](const TokenEntry& e) { return e.token == token && e.process == process; });
    if (entry != m_tokens.end()) {
        // A token may go while it still holds nested locks. Each pass takes one off, and the last
        // uninstalls the status signals, so no lock outlives its token.
        while (m_lockCount != 0 && m_lockOwner == process && m_lockToken == token)
            UnlockPort(token, own);
        m_tokens.Erase(entry);
        if (m_tokens.empty()) {
            ReleaseInterrupts(status);
            Uninitialize(own);
        }
    }
    vexa::MergeStatus(status, own);
}

void SerialUnitBase::LockPort(uint32_t token, const SerialConfigStruct& configuration, iSync::tKernelToken first,
                              iSync::tKernelToken second, iSync::tKernelToken third, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    const uint32_t process = processGetID(&status);
    if (vexa::Failed(status))
        return;
    if (m_lockCount != 0) {
        // A nested lock only counts: its configuration and signals are ignored, and those of the
        // outermost lock stay in force.
        if (m_lockOwner == process && m_lockToken == token)
            ++m_lockCount;
        else
            vexa::SetError(status, kErrSerialPortLocked);
        return;
    }
    Initialize(configuration, status);
    InstallStatusSignals(first, second, third, status);
    if (vexa::Failed(status))
        return;
    // The lock is recorded only after both steps succeed, so a failed attempt leaves the port
    // unlocked.
    m_lockCount = 1;
    m_lockOwner = process;
    m_lockToken = token;
}

void SerialUnitBase::UnlockPort(uint32_t token, int32_t& status)
{
    int32_t own = 0;
    const uint32_t process = processGetID(&own);
    // The decrement comes last in the condition, so a call from another token or process changes
    // nothing. After three locks, the first two unlocks leave counts of 2 and 1, and the third
    // uninstalls the signals.
    if (m_lockCount != 0 && m_lockOwner == process && m_lockToken == token && --m_lockCount == 0)
        UninstallStatusSignals(own);
    vexa::MergeStatus(status, own);
}

void SerialUnitBase::NotifyOfDyingProcess(int32_t& status)
{
    int32_t own = 0;
    const uint32_t process = processGetID(&own);
    for (;;) {
        // The search restarts each time because RelinquishToken erases the entry. With tokens 5
        // and 7 of this process and 6 of another, 5 and 7 go and the port stays up for 6.
        const auto entry =
            std::find_if(m_tokens.begin(), m_tokens.end(), [&](const TokenEntry& e) { return e.process == process; });
        if (entry == m_tokens.end())
            return;
        RelinquishToken(entry->token, status);
    }
}

namespace {

void Refuse(int32_t& status)
{
    vexa::SetError(status, kErrNoSerialPort);
}

} // namespace

uint32_t NoSerialUnit::Read(char*, uint32_t, int32_t& status)
{
    Refuse(status);
    return 0;
}

uint32_t NoSerialUnit::Write(const char*, uint32_t, int32_t& status)
{
    Refuse(status);
    return 0;
}

void NoSerialUnit::FlushReadBuffer(int32_t& status)
{
    Refuse(status);
}

void NoSerialUnit::FlushWriteBuffer(int32_t& status)
{
    Refuse(status);
}

uint32_t NoSerialUnit::GetNumBytesReceived(int32_t& status)
{
    Refuse(status);
    return 0;
}

// This refusal is what makes GetToken drop its entry and LockPort leave the count at zero.
void NoSerialUnit::Initialize(const SerialConfigStruct&, int32_t& status)
{
    Refuse(status);
}

void NoSerialUnit::Uninitialize(int32_t& status)
{
    Refuse(status);
}

void NoSerialUnit::InstallStatusSignals(iSync::tKernelToken, iSync::tKernelToken, iSync::tKernelToken, int32_t& status)
{
    Refuse(status);
}

void NoSerialUnit::UninstallStatusSignals(int32_t& status)
{
    Refuse(status);
}

void NoSerialUnit::EnableInterrupts(int32_t& status)
{
    Refuse(status);
}

void NoSerialUnit::ReleaseInterrupts(int32_t& status)
{
    Refuse(status);
}
