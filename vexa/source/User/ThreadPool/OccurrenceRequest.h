// The Wirebench host's waits, copies and examinations that return at once: each is a request on the thread pool that
// does its work, keeps its outcome and fires a host occurrence; the host collects the outcome with imgGetOccurData.
//
// Ownership: from construction the request is registered with WirebenchHelper. After firing, a request that keeps
// its result belongs to the helper until the host collects it; any other deletes itself once it is unregistered.
#pragma once

#include "vexa/source/User/Buffer/BufferHold.h"
#include "vexa/source/User/Buffer/WirebenchHelper.h"
#include "vexa/source/User/ThreadPool/ThreadPool.h"

#include "vexa/shared/Rect.h"

#include "vexa/VexaTypes.h"

#include <cstdint>
#include <memory>

class OccurrenceRequest : public ThreadPoolRequest
{
public:
    ~OccurrenceRequest() override = default;

    uint32_t GetId() const { return m_id; }
    uint32_t GetOccurrence() const { return m_occurrence; }
    bool KeepsResult() const { return m_keepResult; }
    int32_t GetResultStatus() const { return m_status; }
    uint32_t GetResultNumber() const { return m_resultNumber; }
    uint32_t GetResultIndex() const { return m_resultIndex; }
    const WirebenchHelper::ImageReference& GetImage() const { return m_image; }

protected:
    /// Registers the request with the helper unless the status holds an error.
    OccurrenceRequest(uint32_t id, uint32_t occurrence, bool keepResult, bool disposeAfterFiring, int32_t& status);

    /// Fires the occurrence and decides the request's fate; true when the request was deleted, after which nothing of
    /// it may be touched. A request that keeps its result must not be touched after this either. With
    /// `endRepeating` a request that would be armed again is unregistered and deleted instead.
    bool Complete(bool endRepeating = false);

    uint32_t m_id;
    uint32_t m_occurrence;
    bool m_keepResult;
    bool m_disposeAfterFiring;
    int32_t m_status = 0;
    uint32_t m_resultNumber = 0xFFFFFFFF;
    uint32_t m_resultIndex = 0xFFFFFFFF;
    WirebenchHelper::ImageReference m_image;
};

class WaitSignalRequest final : public OccurrenceRequest
{
public:
    WaitSignalRequest(uint32_t id, uint32_t signalType, uint32_t signalIdentifier, uint32_t signalState,
                      uint32_t timeout, bool keepResult, bool disposeAfterFiring, uint32_t occurrence, int32_t& status);
    void Perform() override;

private:
    uint32_t m_signalType;
    uint32_t m_signalIdentifier;
    uint32_t m_signalState;
    bool m_oneShot;
    uint32_t m_timeout;
};

class WaitBufferRequest final : public OccurrenceRequest
{
public:
    WaitBufferRequest(uint32_t id, uint32_t bufferNumber, uint32_t timeout, uint32_t occurrence, int32_t& status);
    void Perform() override;

private:
    uint32_t m_bufferNumber;
    uint32_t m_timeout;
};

class CopyBufferRequest final : public OccurrenceRequest
{
public:
    CopyBufferRequest(uint32_t id, const WB_GRImage* hostImage, uint32_t bufferNumber, uint32_t top, uint32_t left,
                      uint32_t height, uint32_t width, void* destination, uint32_t rowPixels, uint32_t overwriteMode,
                      uint32_t occurrence, int32_t& status);
    void Perform() override;

private:
    void CopyArea();
    /// The copy through the exports, for an interface that was closed while the request waited.
    void CopyThroughExports(uint32_t interfaceId, uint32_t sessionId);

    /// The host's image cluster is copied: the caller's may be gone when the request runs.
    WB_GRImage m_hostImage;
    bool m_hasHostImage;
    uint32_t m_bufferNumber;
    QVVEXAShared::Rect m_area;
    void* m_destination;
    uint32_t m_rowPixels;
    uint32_t m_overwriteMode;
    /// From the queueing until the copy has run: a driver buffer stays whoever disposes of it meanwhile, and a cancel,
    /// stop, abort or close of the unit or of the id it was queued on revokes it, after which nothing is written.
    BufferHold m_destinationPin;
};

/// Pins nothing of its own: it neither reads nor writes a buffer's memory. The buffer it locks is an element of the
/// unit's list, which pins it, as the unit pins what it programmed; the host image it hands back is kept by its
/// reference.
class ExamineBufferRequest final : public OccurrenceRequest
{
public:
    ExamineBufferRequest(uint32_t id, uint32_t bufferNumber, uint32_t overwriteMode, uint32_t occurrence,
                         int32_t& status);
    void Perform() override;

private:
    void Examine();

    uint32_t m_bufferNumber;
    uint32_t m_overwriteMode;
};

/// Queues a built request; one that could not be built or queued is unregistered and deleted. The status holds why.
void QueueOccurrenceRequest(OccurrenceRequest* request, int32_t& status);
