#include "vexa/source/User/ThreadPool/OccurrenceRequest.h"

#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/Board/VEXAAcqUnit.h"
#include "vexa/source/User/Board/VEXABoard.h"
#include "vexa/source/User/Buffer/BufferList.h"
#include "vexa/source/User/Buffer/BufferManager.h"
#include "vexa/source/User/Interface/OverwriteModes.h"

#include "vexa/vexa.h"

#include "platform/ksl/Thread.h"

using vexa::Failed;
using vexa::IsOverwriteMode;
using vexa::SetError;

namespace {

constexpr uint32_t kNoLimit = 0xFFFFFFFF;
/// The pause between rounds of a repeating wait on a status that answers at once while it lasts.
constexpr uint32_t kRepeatPauseMs = 5;

bool AnswersAtOnce(uint32_t type, uint32_t identifier)
{
    return type == kImgSignalStatus && (identifier == kImgAcquisitionDone || identifier == kImgAcquisitionInProgress);
}

constexpr uint32_t kNone = static_cast<uint32_t>(kImgBufferNone);
constexpr uint32_t kLast = static_cast<uint32_t>(kImgBufferLast);
constexpr uint32_t kNext = static_cast<uint32_t>(kImgBufferNext);
constexpr uint32_t kOldest = static_cast<uint32_t>(kImgBufferOldest);

} // namespace

OccurrenceRequest::OccurrenceRequest(uint32_t id, uint32_t occurrence, bool keepResult, bool disposeAfterFiring,
                                     int32_t& status)
    : m_id(id), m_occurrence(occurrence), m_keepResult(keepResult), m_disposeAfterFiring(disposeAfterFiring)
{
    WirebenchHelper::Get().AddOccurrenceRequest(this, status);
}

bool OccurrenceRequest::Complete(bool endRepeating)
{
    // Read before firing: once fired, a request that keeps its result may be collected and deleted at any time.
    const bool keep = m_keepResult;
    const bool dispose = m_disposeAfterFiring || endRepeating;
    if (!WirebenchHelper::Get().FireOccurrence(this, dispose)) {
        delete this;
        return true;
    }
    if (keep)
        return false;
    if (dispose) {
        delete this;
        return true;
    }
    return false;
}

WaitSignalRequest::WaitSignalRequest(uint32_t id, uint32_t signalType, uint32_t signalIdentifier, uint32_t signalState,
                                     uint32_t timeout, bool keepResult, bool disposeAfterFiring, uint32_t occurrence,
                                     int32_t& status)
    : OccurrenceRequest(id, occurrence, keepResult, disposeAfterFiring, status), m_signalType(signalType),
      m_signalIdentifier(signalIdentifier), m_signalState(signalState),
      m_oneShot(keepResult ? true : disposeAfterFiring), m_timeout(keepResult ? timeout : kNoLimit)
{}

void WaitSignalRequest::Perform()
{
    uint32_t sessionId = 0;
    m_status = imgSessionFromInterface(m_id, &sessionId);
    for (;;) {
        if (!Failed(m_status))
            m_status = imgSessionWaitSignal2(sessionId, static_cast<IMG_SIGNAL_TYPE>(m_signalType), m_signalIdentifier,
                                             static_cast<IMG_SIGNAL_STATE>(m_signalState), m_timeout);
        // Copied before Complete: after it the request may be gone.
        const bool oneShot = m_oneShot;
        const bool pause = AnswersAtOnce(m_signalType, m_signalIdentifier);
        // A failed wait (a closed session, a bad signal) would fail again at once: it fires once and ends.
        if (Complete(Failed(m_status)) || oneShot)
            return;
        if (pause)
            tThreadUtility::sleep(kRepeatPauseMs);
    }
}

WaitBufferRequest::WaitBufferRequest(uint32_t id, uint32_t bufferNumber, uint32_t timeout, uint32_t occurrence,
                                     int32_t& status)
    : OccurrenceRequest(id, occurrence, true, true, status), m_bufferNumber(bufferNumber), m_timeout(timeout)
{}

void WaitBufferRequest::Perform()
{
    uint32_t sessionId = 0;
    m_status = imgSessionFromInterface(m_id, &sessionId);
    if (!Failed(m_status))
        m_status = imgSessionWaitBuffer(sessionId, m_bufferNumber, m_timeout);
    Complete();
}

CopyBufferRequest::CopyBufferRequest(uint32_t id, const WB_GRImage* hostImage, uint32_t bufferNumber, uint32_t top,
                                     uint32_t left, uint32_t height, uint32_t width, void* destination,
                                     uint32_t rowPixels, uint32_t overwriteMode, uint32_t occurrence, int32_t& status)
    : OccurrenceRequest(id, occurrence, true, true, status),
      m_hostImage(hostImage != nullptr ? *hostImage : WB_GRImage{}), m_hasHostImage(hostImage != nullptr),
      m_bufferNumber(bufferNumber), m_area(static_cast<int32_t>(left), static_cast<int32_t>(top),
                                           static_cast<int32_t>(width), static_cast<int32_t>(height)),
      m_destination(destination), m_rowPixels(rowPixels), m_overwriteMode(overwriteMode)
{
    // An interface id is its own interface; an id that names none leaves 0, which no revoke of a unit names.
    BufferManager::PinOwner owner{0, id};
    imgInterfaceFromSession(id, &owner.interfaceId);
    m_destinationPin = BufferManager::PinQueuedWrite(destination, owner, status);
}

void CopyBufferRequest::Perform()
{
    CopyArea();
    m_destinationPin.Drop();
    Complete();
}

void CopyBufferRequest::CopyArea()
{
    if (m_destination == nullptr) {
        m_status = kErrInvalidArgument;
        return;
    }
    if (m_destinationPin.IsRevoked()) {
        m_status = kErrBufferNotAvailable;
        return;
    }
    uint32_t interfaceId = 0;
    uint32_t sessionId = 0;
    m_status = imgInterfaceFromSession(m_id, &interfaceId);
    if (m_status == 0)
        m_status = imgSessionFromInterface(m_id, &sessionId);
    if (Failed(m_status))
        return;
    uint32_t imageType = 0;
    m_status = imgGetAttribute(sessionId, kAttrImageType, &imageType);

    auto& helper = WirebenchHelper::Get();
    const WB_GRImage* hostImage = m_hasHostImage ? &m_hostImage : nullptr;
    // Only a reservation this request made is given back: another pending copy may hold the same image.
    const bool reserved =
        hostImage != nullptr &&
        helper.ReserveCopyImage(interfaceId, hostImage, static_cast<uint32_t>(m_area.width),
                                static_cast<uint32_t>(m_area.height), m_rowPixels, imageType, m_status);
    const auto endReservation = [&] {
        int32_t ignored = 0;
        if (reserved)
            helper.EndCopyReservation(interfaceId, hostImage, ignored);
    };
    if (Failed(m_status))
        return endReservation();

    if (const ScopedBoardReference board = VEXABoard::FindByPublicId(interfaceId)) {
        if (!IsOverwriteMode(m_overwriteMode))
            m_status = kErrInvalidArgument;
        else
            board.GetAcqUnit()->CopyBufferArea(m_bufferNumber, m_area, {m_destination, m_rowPixels, m_destinationPin},
                                               m_resultNumber, m_resultIndex, OverwriteMode::Enum{m_overwriteMode},
                                               m_status);
        m_status = vexa::NormalizeStatus(m_status);
        return endReservation();
    }
    CopyThroughExports(interfaceId, sessionId);
    endReservation();
}

void CopyBufferRequest::CopyThroughExports(uint32_t interfaceId, uint32_t sessionId)
{
    constexpr uint32_t kTopBits = 0xF0000000;
    if (m_bufferNumber == kNone) {
        SetError(m_status, kErrBufferOverwritten);
        return;
    }
    const uint32_t listId = WirebenchHelper::Get().GetBufList(interfaceId);
    const BufferListReference list = Failed(m_status) ? BufferListReference{} : FindBufferList(listId);
    if (!list) {
        SetError(m_status, kErrBufferListNotFound);
        return;
    }
    const uint32_t count = list->GetElementCount();
    // A list without elements has no buffer to copy.
    if (count == 0) {
        SetError(m_status, kErrBufferListNotFound);
        return;
    }
    uint32_t last = 0;
    if (m_status == 0)
        m_status = imgGetAttribute(sessionId, kAttrLastBufferNum, &last);

    uint32_t wanted = m_bufferNumber;
    if (last == kNone && (m_bufferNumber & kTopBits) != 0)
        wanted = 0;
    else if (m_bufferNumber == kLast)
        wanted = last;
    else if (m_bufferNumber == kNext)
        wanted = last + 1;
    else if (m_bufferNumber == kOldest)
        wanted = count - 1 > last ? 0 : last - count + 1;

    if ((last == kNone || last < wanted) && m_status == 0) {
        uint32_t frameTimeout = 0;
        m_status = imgGetAttribute(sessionId, kAttrFrameTimeout, &frameTimeout);
        if (m_status == 0)
            // The wait counts the buffers still to come itself.
            m_status = imgSessionWaitBuffer(sessionId, wanted, frameTimeout);
    }
    const BufferHold::Pass pass = m_destinationPin.Enter();
    if (!pass)
        SetError(m_status, kErrBufferNotAvailable);
    if (m_status == 0)
        m_status = imgSessionCopyArea(sessionId, wanted % count, static_cast<uint32_t>(m_area.top),
                                      static_cast<uint32_t>(m_area.left), static_cast<uint32_t>(m_area.height),
                                      static_cast<uint32_t>(m_area.width), m_destination, m_rowPixels, 0);
    m_resultNumber = wanted & kImgBufferNumberMask;
    m_resultIndex = wanted % count;
}

ExamineBufferRequest::ExamineBufferRequest(uint32_t id, uint32_t bufferNumber, uint32_t overwriteMode,
                                           uint32_t occurrence, int32_t& status)
    : OccurrenceRequest(id, occurrence, true, true, status), m_bufferNumber(bufferNumber),
      m_overwriteMode(overwriteMode)
{}

void ExamineBufferRequest::Perform()
{
    Examine();
    Complete();
}

void ExamineBufferRequest::Examine()
{
    auto& helper = WirebenchHelper::Get();
    uint32_t interfaceId = 0;
    m_status = imgInterfaceFromSession(m_id, &interfaceId);
    const uint32_t listId = helper.GetBufList(interfaceId);
    if (Failed(m_status))
        return;
    if (const ScopedBoardReference board = VEXABoard::FindByPublicId(m_id)) {
        // The buffer stays locked until the host's release, which only an interface that the host opened has:
        // nothing is locked for any other.
        helper.IsBufferExtracted(interfaceId, m_status);
        if (Failed(m_status))
            return;
        BufferNumber requested = m_bufferNumber;
        if (!IsOverwriteMode(m_overwriteMode))
            m_status = kErrInvalidArgument;
        else
            board.GetAcqUnit()->ExamineBuffer(requested, m_resultNumber, m_resultIndex,
                                              OverwriteMode::Enum{m_overwriteMode}, m_status);
        m_status = vexa::NormalizeStatus(m_status);
    } else {
        uint32_t sessionId = 0;
        m_status = imgSessionFromInterface(m_id, &sessionId);
        // The older driver generation would examine its own sessions; none exists here.
        if (!Failed(m_status))
            m_status = kErrInvalidInterfaceOrSession;
        return;
    }
    if (Failed(m_status))
        return;
    helper.SetBufferExtracted(interfaceId, true, m_status);
    m_image = helper.GetImageForBuffer(listId, m_resultIndex, m_status);
}

void QueueOccurrenceRequest(OccurrenceRequest* request, int32_t& status)
{
    if (request == nullptr)
        return SetError(status, kKslStatusOutOfMemory);
    if (!Failed(status))
        ThreadPool::QueueRequest(request, status);
    if (Failed(status)) {
        // Unregistered before it goes, so that the host never finds a deleted request.
        WirebenchHelper::Get().RemoveOccurrenceRequest(request);
        delete request;
    }
}
