#include "vexa/source/User/Board/SerialConnection.h"

#include "vexa/shared/ModuleWide.h"
#include "vexa/source/Kernel/KernelCall.h"
#include "vexa/source/Kernel/StatusRules.h"

#include "vexa/shared/KPAtomic.h"
#include "vexa/shared/TimeoutTimer.h"

#include "vexa/VexaStatus.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

namespace {

/// The signals' parts: data received, everything sent, room to send.
constexpr uint32_t kReceived = 0;
constexpr uint32_t kSent = 1;
constexpr uint32_t kRoom = 2;

/// Ids: bits 0 and 31 always set, the counter in bits 2 to 30.
constexpr uint32_t kIdMark = 0x80000001;
constexpr uint32_t kIdShift = 2;

constexpr uint32_t kNoDeadline = kSyncWaitForever;

/// The registered connections by id, their lock and the count that ids are drawn from.
struct Registry
{
    std::recursive_mutex serialConnectionsMutex;
    std::map<uint32_t, SerialConnection*> serialConnections;
    uint32_t serialCount = 0;
};

constinit ModuleWide<Registry> registry{"serial-connection registry"};

Registry& TheRegistry()
{
    return registry.Get();
}

/// A deadline in milliseconds; kNoDeadline never passes.
class Deadline
{
public:
    explicit Deadline(uint32_t timeoutMs)
        : m_endless(timeoutMs == kNoDeadline), m_timer(timeoutMs, kTimerUnitMilliseconds, true)
    {}
    uint32_t RemainingMs() const
    {
        if (m_endless)
            return kSyncWaitForever;
        const uint64_t left = m_timer.getRemainingTime(kTimerUnitMilliseconds);
        return left >= kSyncWaitForever ? kSyncWaitForever - 1 : static_cast<uint32_t>(left);
    }
    bool Passed() const { return !m_endless && m_timer.isExpired(); }

private:
    bool m_endless;
    TimeoutTimer<tTimerTimebasePrecise> m_timer;
};

/// Waits for a signal, then clears it, so that only what the kernel signals after this wait wakes the next one.
void WaitAndClear(iSync* signal, uint32_t timeoutMs, tStatus* status = nullptr)
{
    if (signal == nullptr)
        return;
    signal->acquire(timeoutMs, status);
    signal->reset();
}

} // namespace

void SerialConnection::BuildRegistry()
{
    registry.Build();
}

void SerialConnection::DestroyRegistry()
{
    registry.Destroy();
}

/// The port locked for this connection for one read, write or flush.
class SerialConnection::SerialPortLock
{
public:
    SerialPortLock(SerialConnection& connection, int32_t& status) : m_connection(connection)
    {
        if (vexa::Failed(status))
            return;
        iSync::tKernelToken tokens[kSignals];
        for (uint32_t i = 0; i < kSignals; ++i)
            if (connection.m_signals[i] != nullptr)
                tokens[i] = connection.m_signals[i]->getKernelToken(&status);
        Kernel::LockSerialPort(connection.m_device, connection.m_unitNumber, connection.m_token, connection.m_settings,
                               tokens[0], tokens[1], tokens[2], status);
        m_locked = !vexa::Failed(status);
    }
    ~SerialPortLock()
    {
        if (!m_locked)
            return;
        int32_t own = 0;
        Kernel::UnlockSerialPort(m_connection.m_device, m_connection.m_unitNumber, m_connection.m_token, own);
    }
    SerialPortLock(const SerialPortLock&) = delete;
    SerialPortLock& operator=(const SerialPortLock&) = delete;

private:
    SerialConnection& m_connection;
    bool m_locked = false;
};

std::string SerialConnection::DecodeTerminator(const char* text)
{
    std::string decoded;
    if (text == nullptr)
        return decoded;
    const size_t length = std::strlen(text);
    decoded.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        if (text[i] != '\\') {
            decoded += text[i];
            continue;
        }
        if (i + 1 >= length)
            break;
        const char escaped = text[++i];
        switch (escaped) {
        case 'r': decoded += '\r'; break;
        case 'n': decoded += '\n'; break;
        case '\\':
        case ')':
        case '(': decoded += escaped; break;
        case 'x': {
            if (i + 2 >= length)
                return decoded;
            const char digits[3] = {text[i + 1], text[i + 2], '\0'};
            decoded += static_cast<char>(std::strtol(digits, nullptr, 16) & 0xFF);
            i += 2;
            break;
        }
        default: break;
        }
    }
    return decoded;
}

SerialConnection* SerialConnection::Create(VEXADeviceHandle device, uint32_t unitNumber, int32_t& status)
{
    if (vexa::Failed(status))
        return nullptr;
    auto* connection = new (std::nothrow) SerialConnection(device, unitNumber, status);
    if (connection == nullptr) {
        vexa::SetError(status, kErrOutOfMemory);
        return nullptr;
    }
    if (vexa::Failed(status)) {
        connection->RemoveFromRegistry();
        delete connection;
        return nullptr;
    }
    connection->AddRef();
    return connection;
}

SerialConnection* SerialConnection::Find(uint32_t id, bool flag)
{
    Registry& registry = TheRegistry();
    SerialConnection* connection = nullptr;
    {
        std::lock_guard guard(registry.serialConnectionsMutex);
        auto found = registry.serialConnections.find(id);
        if (found == registry.serialConnections.end())
            return nullptr;
        connection = found->second;
        // Keeps the connection alive while the hold is awaited outside the registry's lock.
        kpAtomicAdd(&connection->m_referenceCount, 1);
    }
    connection->AddRef(flag);
    kpAtomicAdd(&connection->m_referenceCount, -1);
    return connection;
}

SerialConnection::SerialConnection(VEXADeviceHandle device, uint32_t unitNumber, int32_t& status)
    : m_device(device), m_unitNumber(unitNumber), m_access(status)
{
    Registry& registry = TheRegistry();
    m_id = kIdMark | (kpAtomicAdd(&registry.serialCount, 1) << kIdShift);
    if (vexa::Failed(status))
        return;
    std::lock_guard guard(registry.serialConnectionsMutex);
    try {
        registry.serialConnections[m_id] = this;
    } catch (const std::bad_alloc&) {
        vexa::SetError(status, kErrOutOfMemory);
    }
}

SerialConnection::~SerialConnection()
{
    int32_t own = 0;
    Close(own);
}

void SerialConnection::AddRef(bool)
{
    kpAtomicAdd(&m_referenceCount, 1);
    m_access.Acquire();
}

void SerialConnection::Release()
{
    m_access.Release();
    if (kpAtomicAdd(&m_referenceCount, -1) != 0)
        return;
    bool removed = false;
    {
        std::lock_guard guard(TheRegistry().serialConnectionsMutex);
        removed = m_removed;
    }
    if (removed)
        delete this;
}

void SerialConnection::RemoveFromRegistry()
{
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.serialConnectionsMutex);
    m_removed = true;
    registry.serialConnections.erase(m_id);
}

void SerialConnection::Open(const SerialConfigStruct& settings, int32_t& status)
{
    if (vexa::Failed(status) || m_opened)
        return;
    m_settings = settings;
    for (iSync*& signal : m_signals)
        signal = syncOpen(SyncParamEvent(kSyncKindManualResetEvent,
                                         kSyncAttrTokenSettable | kSyncAttrTimedWait | kSyncAttrInterruptSettable),
                          &status);
    m_token = Kernel::GetSerialToken(m_device, m_unitNumber, m_settings, status);
    if (!vexa::Failed(status)) {
        m_opened = true;
        return;
    }
    for (iSync*& signal : m_signals) {
        if (signal != nullptr)
            syncClose(signal);
        signal = nullptr;
    }
}

void SerialConnection::Close(int32_t& status)
{
    if (!m_opened)
        return;
    Kernel::RelinquishSerialToken(m_device, m_unitNumber, m_token, status);
    for (iSync*& signal : m_signals) {
        if (signal != nullptr)
            syncClose(signal);
        signal = nullptr;
    }
    m_opened = false;
}

void SerialConnection::Read(char* destination, uint32_t& count, uint32_t timeoutMs, const KPString& terminator,
                            bool useTerminator, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    const uint32_t capacity = count;
    std::memset(destination, 0, capacity);
    std::string wanted;
    try {
        wanted = DecodeTerminator(terminator.c_str());
    } catch (const std::bad_alloc&) {
        return vexa::SetError(status, kErrOutOfMemory);
    }
    if (useTerminator && wanted.empty())
        return vexa::SetError(status, kErrSerialReadFailed);

    count = 0;
    SerialPortLock lock(*this, status);
    if (vexa::Failed(status))
        return;
    const Deadline deadline(timeoutMs);
    // Compared up to its first NUL, as text; the count adds its whole length.
    const size_t compared = std::strlen(wanted.c_str());
    bool full = false;
    bool found = false;
    for (;;) {
        WaitAndClear(m_signals[kReceived], deadline.RemainingMs());
        const bool passed = deadline.Passed();
        count += Kernel::ReadSerialPort(m_device, m_unitNumber, destination + count, capacity - count, status);
        if (useTerminator && count >= wanted.size())
            for (uint32_t at = 0; at + wanted.size() <= count; ++at)
                if (std::strncmp(destination + at, wanted.c_str(), compared) == 0) {
                    count = at + static_cast<uint32_t>(wanted.size());
                    found = true;
                    break;
                }
        full = found || count >= capacity;
        if (passed || full || vexa::Failed(status))
            break;
    }
    if (!full)
        vexa::SetError(status, kErrSerialTimeout);
    else if (useTerminator && !found)
        vexa::SetError(status, kErrSerialReadFailed);
}

void SerialConnection::Write(const char* source, uint32_t& count, uint32_t timeoutMs, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    uint32_t accepted = 0;
    {
        SerialPortLock lock(*this, status);
        const Deadline deadline(timeoutMs);
        if (!vexa::Failed(status)) {
            for (;;) {
                WaitAndClear(m_signals[kRoom], deadline.RemainingMs());
                const bool passed = deadline.Passed();
                accepted +=
                    Kernel::WriteSerialPort(m_device, m_unitNumber, source + accepted, count - accepted, status);
                if (passed || accepted >= count || vexa::Failed(status))
                    break;
            }
            WaitAndClear(m_signals[kSent], deadline.RemainingMs(), &status);
        }
    }
    // Callers rely on one code for every failed write.
    if (accepted < count || vexa::Failed(status)) {
        count = accepted;
        status = kErrSerialWriteFailed;
    }
}

void SerialConnection::Flush(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    SerialPortLock lock(*this, status);
    Kernel::FlushSerialPortReadBuffer(m_device, m_unitNumber, status);
}

uint32_t SerialConnection::GetNumBytesReceived(int32_t& status)
{
    if (vexa::Failed(status))
        return 0;
    return Kernel::GetSerialPortNumBytesReceived(m_device, m_unitNumber, status);
}
