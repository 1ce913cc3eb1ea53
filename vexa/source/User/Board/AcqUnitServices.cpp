// What a unit offers while it acquires: waits for buffers, states, triggers and frame starts, the numbers of the last
// buffers, interrupt arming, trigger configuration, the camera serial link and a few kernel queries.
#include "vexa/source/Kernel/KernelCall.h"
#include "vexa/source/User/Board/VEXAAcqUnit.h"
#include "vexa/source/User/Board/VEXABoard.h"

#include "vexa/VexaAttributes.h"

#include <algorithm>

namespace {

/// Kernel::GetLostFrames writes at most this many entries.
constexpr uint32_t kMaxLostFrames = 128;

bool IsTimeout(int32_t status)
{
    return status == kKslStatusTimeout || status == kErrTimeout;
}

/// A wait whose time-out counts per buffer, as long as buffers come: `waitOnce` waits one time-out, each buffer that
/// arrives meanwhile (`lastNumber` moves on from `seen`) gives the wait another, and a time-out in which none arrives
/// ends it with that time-out. It never takes more than `slices` time-outs, and no product of a time-out and a count
/// is ever formed: such a product wraps to almost nothing, or saturates at the value that means no limit.
template <typename WaitOnce, typename LastNumber>
void WaitWhileBuffersCome(uint32_t slices, BufferNumber seen, WaitOnce&& waitOnce, LastNumber&& lastNumber,
                          int32_t& status)
{
    const int32_t before = status;
    for (uint32_t slice = 1;; ++slice) {
        waitOnce(status);
        if (!IsTimeout(status) || slice >= slices)
            return;
        int32_t own = 0;
        const BufferNumber now = lastNumber(own);
        if (vexa::Failed(own) || now == seen || now == kNoBufferNumber)
            return;
        seen = now;
        status = before;
    }
}

/// The list index of the ring position that the kernel call gives; none unless the acquisition is configured and the
/// unit holds a buffer list.
template <typename Position>
uint32_t ListIndexOf(bool configured, const UnitBufferList* list, int32_t& status, Position&& position)
{
    if (!configured) {
        vexa::SetError(status, kErrBufferNotAvailable);
        return kNoBufferIndex;
    }
    const uint32_t ringPosition = position(status);
    if (list == nullptr) {
        vexa::SetError(status, kErrBufferNotAvailable);
        return kNoBufferIndex;
    }
    return list->BufferNumberToIndex(ringPosition, status);
}

} // namespace

BufferNumber VEXAAcqUnit::ResolveBufferNumber(BufferNumberGetter getter, BufferNumber& requested, bool mustExist,
                                              int32_t& status)
{
    if (vexa::Failed(status))
        return kNoBufferNumber;
    const BufferNumber last = (this->*getter)(status);
    BufferNumber result = requested;
    switch (requested) {
    case BufferRequest::kLast:
    case BufferRequest::kOldest:
        if (last == kNoBufferNumber) {
            result = 0;
            requested = 0;
        } else {
            // Already there, whatever the numbers have reached; the buffer services pick it later.
            return result;
        }
        break;
    case BufferRequest::kNext:
        result = last == kNoBufferNumber ? 0 : (last + 1) & BufferNumberOrder::kMask;
        requested = result;
        break;
    default: break;
    }
    if (IsAcquiring())
        return result;
    if (mustExist && (last == kNoBufferNumber || BufferNumberOrder::Precedes(last, result))) {
        vexa::SetError(status, kErrBufferNotAvailable);
        return kNoBufferNumber;
    }
    return result;
}

void VEXAAcqUnit::WaitForBufferEvent(BufferWait wait, BufferNumberGetter getter, BufferNumber& requested,
                                     uint32_t timeoutMs, bool mustExist, int32_t& status)
{
    const BufferNumber wanted = ResolveBufferNumber(getter, requested, mustExist, status);
    requested = wanted;
    if (vexa::Failed(status))
        return;
    // The last and the oldest buffer are there once any buffer is.
    if (wanted == BufferRequest::kLast || wanted == BufferRequest::kOldest)
        return;
    const BufferNumber last = (this->*getter)(status);
    if (last != kNoBufferNumber && !BufferNumberOrder::Precedes(last, wanted))
        return;
    BoardInterruptHandler* handler = m_board != nullptr ? m_board->GetInterruptHandler() : nullptr;
    if (handler == nullptr)
        return vexa::SetError(status, kErrResourceUnavailable);
    // The caller's time-out counts per buffer still to come, as long as buffers come. A ring that stands still (a held
    // buffer in its way, a camera that sends nothing) so ends the wait after one time-out, not after one for every
    // buffer between it and the wanted one.
    const uint32_t toCome = last == kNoBufferNumber ? wanted + 1 : (wanted - last) & BufferNumberOrder::kMask;
    WaitWhileBuffersCome(
        toCome, last, [&](int32_t& s) { (handler->*wait)(m_number, wanted, timeoutMs, s); },
        [&](int32_t& s) { return (this->*getter)(s); }, status);
}

void VEXAAcqUnit::WaitForBufferTransferred(BufferNumber requested, uint32_t timeoutMs, bool mustExist, int32_t& status)
{
    WaitForBufferEvent(&BoardInterruptHandler::WaitForTIC, &VEXAAcqUnit::GetLastTransferredBufferNum, requested,
                       timeoutMs, mustExist, status);
}

void VEXAAcqUnit::WaitForBufferAcquired(BufferNumber requested, uint32_t timeoutMs, bool mustExist, int32_t& status)
{
    if (GetAttributeValue<uint32_t>(kAttrWaitOnAcquiredCount, status) != 0)
        WaitForBufferEvent(&BoardInterruptHandler::WaitForAIC, &VEXAAcqUnit::GetLastAcquiredBufferNum, requested,
                           timeoutMs, mustExist, status);
    else
        WaitForBufferEvent(&BoardInterruptHandler::WaitForTIC, &VEXAAcqUnit::GetLastTransferredBufferNum, requested,
                           timeoutMs, mustExist, status);
}

void VEXAAcqUnit::WaitForBuffer(BufferNumber& number, uint32_t timeoutMs, bool mustExist, int32_t& status)
{
    const BufferNumber requested = number;
    if (GetAttributeValue<uint32_t>(kAttrAcquireToSystemMemory, status) != 0)
        WaitForBufferTransferred(requested, timeoutMs, mustExist, status);
    else
        WaitForBufferAcquired(requested, timeoutMs, mustExist, status);
}

void VEXAAcqUnit::WaitForExecutionState(uint32_t mode, uint32_t timeoutMs, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    BoardInterruptHandler* handler = m_board != nullptr ? m_board->GetInterruptHandler() : nullptr;
    if (handler == nullptr)
        return vexa::SetError(status, kErrResourceUnavailable);
    handler->WaitForExecutionState(m_number, ExecutionState::Stopped, mode, timeoutMs, status);
    if (status == kErrTimeout || status == kKslStatusTimeout) {
        int32_t own = 0;
        // The engine may have stopped before the unit was stepped to stopped.
        if (handler->PollInterruptInfo(m_number, own) && !vexa::Failed(own))
            status = 0;
    }
    if (vexa::Failed(m_acquisitionError))
        vexa::MergeStatus(status, m_acquisitionError);
}

void VEXAAcqUnit::WaitForListAcquired(uint32_t buffers, uint32_t timeoutMsPerBuffer, int32_t& status)
{
    // A list without buffers has nothing to wait for: one wait that ends at once.
    if (buffers == 0)
        return WaitForExecutionState(ExecutionStateWaitMode::IsIn, 0, status);
    int32_t own = 0;
    const BufferNumber last = GetLastBufferNum(own);
    WaitWhileBuffersCome(
        buffers, vexa::Failed(own) ? kNoBufferNumber : last,
        [&](int32_t& s) { WaitForExecutionState(ExecutionStateWaitMode::IsIn, timeoutMsPerBuffer, s); },
        [&](int32_t& s) { return GetLastBufferNum(s); }, status);
}

void VEXAAcqUnit::WaitForRunning(uint32_t mode, uint32_t timeoutMs, int32_t& status)
{
    if (BoardInterruptHandler* handler = m_board != nullptr ? m_board->GetInterruptHandler() : nullptr)
        handler->WaitForExecutionState(m_number, ExecutionState::Running, mode, timeoutMs, status);
    else
        vexa::SetError(status, kErrResourceUnavailable);
}

void VEXAAcqUnit::QueueStopWait(uint32_t timeoutMs, int32_t& status)
{
    if (BoardInterruptHandler* handler = m_board != nullptr ? m_board->GetInterruptHandler() : nullptr)
        handler->WaitForPrimaryEngineStopped(m_number, timeoutMs, status);
    else
        vexa::SetError(status, kErrResourceUnavailable);
}

void VEXAAcqUnit::QueueStopTriggerWait(uint32_t timeoutMs, int32_t& status)
{
    if (BoardInterruptHandler* handler = m_board != nullptr ? m_board->GetInterruptHandler() : nullptr)
        handler->WaitForAcquisitionEngineStopped(m_number, timeoutMs, status);
    else
        vexa::SetError(status, kErrResourceUnavailable);
}

void VEXAAcqUnit::StopOnTrigger()
{
    if (BoardInterruptHandler* handler = m_board != nullptr ? m_board->GetInterruptHandler() : nullptr)
        handler->RequestUnitCheck(m_number);
}

void VEXAAcqUnit::WaitForFrameStart(uint32_t value, uint32_t timeoutMs, int32_t& status)
{
    if (BoardInterruptHandler* handler = m_board != nullptr ? m_board->GetInterruptHandler() : nullptr)
        handler->WaitForFrameStart(m_number, value, timeoutMs, status);
    else
        vexa::SetError(status, kErrResourceUnavailable);
}

void VEXAAcqUnit::WaitForTriggerState(TriggerPinType::Enum pinType, uint32_t line, uint32_t wantedState,
                                      uint32_t timeoutMs, int32_t& status)
{
    if (m_board != nullptr && !m_board->IsPinValid(pinType, line))
        vexa::SetError(status, kErrBadTriggerLine);
    // The handler answers at once for a wait whose status already holds an error.
    if (BoardInterruptHandler* handler = m_board != nullptr ? m_board->GetInterruptHandler() : nullptr)
        handler->WaitForTrigger(m_number, pinType, line, wantedState, timeoutMs, status);
    else
        vexa::SetError(status, kErrResourceUnavailable);
}

BoardServices& VEXAAcqUnit::GetBoardServices()
{
    return *m_board;
}

TriggerBoardHost& VEXAAcqUnit::GetTriggerBoard()
{
    return *m_board;
}

BufferNumber VEXAAcqUnit::GetLastAcquiredBufferNum(int32_t& status)
{
    BufferNumber last = 0;
    Kernel::GetLastAcquiredBufferNumEx(m_handle, m_number, last, status);
    return last;
}

BufferNumber VEXAAcqUnit::GetLastTransferredBufferNum(int32_t& status)
{
    BufferNumber last = 0;
    Kernel::GetLastTransferredBufferNumEx(m_handle, m_number, last, status);
    return last;
}

uint32_t VEXAAcqUnit::GetLastAcquiredBufferIndex(int32_t& status)
{
    return ListIndexOf(m_state >= ExecutionState::AcquisitionConfigured, m_bufferList.get(), status,
                       [&](int32_t& own) { return Kernel::GetLastAcquiredActiveBufferIndex(m_handle, m_number, own); });
}

uint32_t VEXAAcqUnit::GetLastTransferredBufferIndex(int32_t& status)
{
    return ListIndexOf(m_state >= ExecutionState::AcquisitionConfigured, m_bufferList.get(), status, [&](int32_t& own) {
        return Kernel::GetLastTransferredActiveBufferIndex(m_handle, m_number, own);
    });
}

uint32_t VEXAAcqUnit::GetLastBufferIndex(int32_t& status)
{
    return GetAttributeValue<uint32_t>(kAttrAcquireToSystemMemory, status) == 0 ? GetLastAcquiredBufferIndex(status)
                                                                                : GetLastTransferredBufferIndex(status);
}

BufferNumber VEXAAcqUnit::GetLastBufferNum(int32_t& status)
{
    return GetAttributeValue<uint32_t>(kAttrAcquireToSystemMemory, status) == 0 ? GetLastAcquiredBufferNum(status)
                                                                                : GetLastTransferredBufferNum(status);
}

void VEXAAcqUnit::EnableTICChangedInterrupt(BufferNumber target, int32_t& status)
{
    Kernel::EnableTICChangedInterrupt(m_handle, m_number, target, status);
}

void VEXAAcqUnit::EnableAICChangedInterrupt(BufferNumber target, int32_t& status)
{
    Kernel::EnableAICChangedInterrupt(m_handle, m_number, target, status);
}

void VEXAAcqUnit::ReleaseTICChangedInterrupt(int32_t& status)
{
    int32_t own = 0;
    Kernel::ReleaseTICChangedInterrupt(m_handle, m_number, own);
    vexa::MergeStatus(status, own);
}

void VEXAAcqUnit::ReleaseAICChangedInterrupt(int32_t& status)
{
    int32_t own = 0;
    Kernel::ReleaseAICChangedInterrupt(m_handle, m_number, own);
    vexa::MergeStatus(status, own);
}

uint32_t VEXAAcqUnit::GetVHAHeight(uint32_t index, int32_t& status)
{
    return Kernel::GetVHAHeight(m_handle, m_number, index, status);
}

uint32_t VEXAAcqUnit::GetAcquisitionStopCount(int32_t& status)
{
    if (vexa::Failed(status))
        return 0;
    return Kernel::GetAcquisitionStopCount(m_handle, m_number, status);
}

uint32_t VEXAAcqUnit::GetLostFramesList(uint32_t* destination, uint32_t capacity, int32_t& status)
{
    if (vexa::Failed(status))
        return 0;
    BufferNumber lost[kMaxLostFrames] = {};
    const uint32_t count =
        std::min({Kernel::GetLostFrames(m_handle, m_number, lost, capacity, status), capacity, kMaxLostFrames});
    if (vexa::Failed(status))
        return 0;
    if (destination != nullptr)
        std::copy(lost, lost + count, destination);
    return count;
}

uint32_t VEXAAcqUnit::GetRAMSize(uint32_t selector, int32_t& status)
{
    uint32_t size = 0;
    Kernel::GetRAMSize(m_handle, m_number, selector != 0, size, status);
    return size;
}

bool VEXAAcqUnit::TriggerGate(int32_t& status)
{
    if (vexa::Failed(status))
        return false;
    if (IsAcquiring()) {
        vexa::SetError(status, kErrAcquisitionInProgress);
        return false;
    }
    if (m_state > ExecutionState::Initialized)
        ChangeExecutionState(ExecutionState::Initialized, status);
    // A unit below preinitialized has no trigger list yet.
    if (m_triggerList == nullptr) {
        vexa::SetError(status, kErrUnitNotInitialized);
        return false;
    }
    return true;
}

void VEXAAcqUnit::ConfigureTriggerTimed(uint32_t type, uint32_t number, uint32_t action, uint32_t polarity,
                                        double delay, uint32_t delayUnits, int32_t& status)
{
    if (TriggerGate(status))
        m_triggerList->SetTrigger(type, number, action, polarity, delayUnits, delay, status);
}

void VEXAAcqUnit::RemoveTrigger(uint32_t type, uint32_t number, int32_t& status)
{
    if (TriggerGate(status) && !vexa::Failed(status))
        m_triggerList->RemoveTrigger(type, number);
}

void VEXAAcqUnit::ClearTriggers(int32_t& status)
{
    if (TriggerGate(status))
        m_triggerList->Clear();
}

void VEXAAcqUnit::SerialRead(char* destination, uint32_t& count, uint32_t timeoutMs, bool useTerminator,
                             int32_t& status)
{
    if (vexa::Failed(status))
        return;
    if (GetAttributeValue<uint32_t>(kAttrSerialPortPresent, status) == 0)
        return vexa::SetError(status, kErrNoSerialPort);
    const KPString terminator = GetAttributeValue<KPString>(kAttrSerialTermChars, status);
    if (terminator.failed())
        vexa::SetError(status, kErrOutOfMemory);
    if (vexa::Failed(status))
        return;
    if (boardParts.serialRead == nullptr ||
        !boardParts.serialRead(m_serialConnectionId, destination, count, timeoutMs, terminator, useTerminator, status))
        vexa::SetError(status, kErrSerialResponse);
}

void VEXAAcqUnit::SerialWrite(const char* source, uint32_t& count, uint32_t timeoutMs, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    if (GetAttributeValue<uint32_t>(kAttrSerialPortPresent, status) == 0)
        return vexa::SetError(status, kErrNoSerialPort);
    if (boardParts.serialWrite == nullptr ||
        !boardParts.serialWrite(m_serialConnectionId, source, count, timeoutMs, status))
        vexa::SetError(status, kErrSerialResponse);
}

void VEXAAcqUnit::SerialFlush(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    if (GetAttributeValue<uint32_t>(kAttrSerialPortPresent, status) == 0)
        return vexa::SetError(status, kErrNoSerialPort);
    if (boardParts.serialFlush == nullptr || !boardParts.serialFlush(m_serialConnectionId, status))
        vexa::SetError(status, kErrSerialResponse);
}

void VEXAAcqUnit::SetSerialErrorMessage(const KPString& text, int32_t& status)
{
    m_serialErrorText = text;
    if (m_serialErrorText.failed())
        vexa::SetError(status, kErrOutOfMemory);
}
