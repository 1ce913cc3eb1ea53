// Acquisition through the driver: the session's own buffer list, snaps, grabs and copies into the session image,
// and the ring, sequence, start and stop forwards.
#include "vexacfgs/source/Driver/LocalVEXAConfigSession.h"

#include "vexacfgs/source/Driver/ExecutionState.h"

#include "vexa/vexa.h"

#include <cstring>

namespace {

/// The driver's own limit on the elements of a buffer list.
constexpr uint32_t kMaxBufferListElements = 65535;
/// Buffer commands of a list element.
constexpr uint32_t kBufferCommandNext = 1;
constexpr uint32_t kBufferCommandLoop = 2;
/// What the copy by number does with a buffer already overwritten.
constexpr uint32_t kOverwriteMode = 3;
constexpr uint32_t kCopyFlag = 1;

/// The geometry of the session image, for the driver's copies.
struct Geometry
{
    uint32_t width;
    uint32_t height;
    uint32_t lineWidth;
    uint32_t bytesPerPixel;
    uint8_t* pixels;
};

Geometry GeometryOf(const CfgImage& image)
{
    const GRImage_struct* raw = image.GetImage();
    return {image.GetWidth(), image.GetHeight(), image.GetLineWidth(), raw ? grimage::BytesPerPixel(raw->type) : 0,
            static_cast<uint8_t*>(image.GetPixelPointer())};
}

/// The offsets the driver adds to a copy's destination, in pixels and lines.
struct DestinationOffsets
{
    uint32_t x = 0;
    uint32_t y = 0;
};

DestinationOffsets ReadOffsets(uint32_t session)
{
    DestinationOffsets offsets;
    if (VEXA_BOUND(imgGetAttribute)) {
        VEXA_CALL(imgGetAttribute, session, uint32_t{kAttrImageOffsetX}, static_cast<void*>(&offsets.x));
        VEXA_CALL(imgGetAttribute, session, uint32_t{kAttrImageOffsetY}, static_cast<void*>(&offsets.y));
    }
    return offsets;
}

/// Copies rows of the image from a buffer laid out with the image's row length, starting at `offset` bytes, and
/// never reads past `available` bytes nor writes past the image.
void CopyRows(const Geometry& geometry, const uint8_t* source, uint64_t available, uint64_t offset)
{
    const uint64_t rowBytes = uint64_t{geometry.lineWidth} * geometry.bytesPerPixel;
    for (uint32_t row = 0; row < geometry.height; ++row) {
        const uint64_t start = offset + row * rowBytes;
        if (start >= available)
            return;
        const uint64_t bytes = std::min(rowBytes, available - start);
        std::memcpy(geometry.pixels + row * rowBytes, source + start, bytes);
    }
}

/// Runs a driver copy into the image. When the driver would add offsets to the destination, it copies into a
/// scratch buffer with room for them and the image takes its own rows from there.
template <typename DriverCopy>
ConfigStatus CopyThroughOffsets(uint32_t session, const Geometry& geometry, DriverCopy copy)
{
    const DestinationOffsets offsets = ReadOffsets(session);
    if (offsets.x == 0 && offsets.y == 0)
        return copy(static_cast<void*>(geometry.pixels));
    const uint64_t rowBytes = uint64_t{geometry.lineWidth} * geometry.bytesPerPixel;
    const uint64_t offset = (uint64_t{offsets.y} * geometry.lineWidth + offsets.x) * geometry.bytesPerPixel;
    const uint64_t size = offset + uint64_t{geometry.height} * rowBytes + rowBytes;
    if (size > SIZE_MAX / 2)
        return kCfgErrOutOfMemory;
    std::vector<uint8_t> scratch;
    try {
        scratch.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return kCfgErrOutOfMemory;
    }
    const ConfigStatus status = copy(static_cast<void*>(scratch.data()));
    if (status == kCfgOk)
        CopyRows(geometry, scratch.data(), size, offset);
    return status;
}

/// Locks the image for writing around the work, whatever way the work ends.
template <typename Work>
ConfigStatus WithImageLocked(CfgImage& image, Work work)
{
    if (const ConfigStatus status = image.LockForWrite(); status != kCfgOk)
        return status;
    ConfigStatus status = kCfgErrConfigureFailed;
    try {
        status = work();
    } catch (...) {
        status = kCfgErrConfigureFailed;
    }
    image.UnlockForWrite();
    return status;
}

} // namespace

ConfigStatus LocalVEXAConfigSession::PrepareImage(CfgImage& target)
{
    const uint32_t session = sessionId.load();
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitsPerPixel = 0;
    uint32_t significantBits = 0;
    ConfigStatus status = VEXA_CALL(imgGetAttribute, session, uint32_t{kAttrRoiWidth}, static_cast<void*>(&width));
    if (status == kCfgOk)
        status = VEXA_CALL(imgGetAttribute, session, uint32_t{kAttrRoiHeight}, static_cast<void*>(&height));
    if (status == kCfgOk)
        status = VEXA_CALL(imgGetAttribute, session, uint32_t{kAttrBitDepth}, static_cast<void*>(&bitsPerPixel));
    if (status == kCfgOk)
        status = target.Resize(width, height, bitsPerPixel);
    if (status == kCfgOk)
        status =
            VEXA_CALL(imgGetAttribute, session, uint32_t{kAttrBitsPerComponent}, static_cast<void*>(&significantBits));
    if (status == kCfgOk)
        status = target.SetBitDepth(significantBits);
    return status;
}

ConfigStatus LocalVEXAConfigSession::ConfigureAcquisition(uint32_t continuous, uint32_t count)
{
    if (count > kMaxBufferListElements)
        return kCfgErrOutOfMemory;
    const ConfigStatus status = Guarded([&] {
        if (buffersConfigured)
            UnconfigureAcquisition();
        const uint32_t session = sessionId.load();
        bufferCount = count;
        try {
            buffers.assign(count, nullptr);
        } catch (const std::bad_alloc&) {
            return kCfgErrOutOfMemory;
        }
        buffersConfigured = true;
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t bytesPerPixel = 0;
        ConfigStatus result = VEXA_CALL(imgGetAttribute, session, uint32_t{kAttrRoiWidth}, static_cast<void*>(&width));
        if (result == kCfgOk)
            result = VEXA_CALL(imgGetAttribute, session, uint32_t{kAttrRoiHeight}, static_cast<void*>(&height));
        if (result == kCfgOk)
            result =
                VEXA_CALL(imgGetAttribute, session, uint32_t{kAttrBytesPerPixel}, static_cast<void*>(&bytesPerPixel));
        const uint32_t size = width * height * bytesPerPixel;
        if (result == kCfgOk)
            result = VEXA_CALL(imgSetAttribute, session, uint32_t{kAttrRowPixels}, uintptr_t{width});
        uint32_t listId = 0;
        if (result == kCfgOk)
            result = VEXA_CALL(imgCreateBufList, count, &listId);
        bufferListId = listId;
        for (uint32_t i = 0; result == kCfgOk && i < count; ++i) {
            result = VEXA_CALL(imgCreateBuffer, session, uint32_t{0}, size, &buffers[i]);
            if (result == kCfgOk)
                result = VEXA_CALL(imgSetBufferElement, bufferListId, i, uint32_t{kBufItemAddress}, buffers[i]);
            if (result == kCfgOk)
                result = VEXA_CALL(imgSetBufferElement, bufferListId, i, uint32_t{kBufItemListBufferSize}, size);
            const uint32_t command = continuous != 0 && i == count - 1 ? kBufferCommandLoop : kBufferCommandNext;
            if (result == kCfgOk)
                result = VEXA_CALL(imgSetBufferElement, bufferListId, i, uint32_t{kBufItemCommand}, command);
        }
        if (result == kCfgOk)
            result = VEXA_CALL(imgMemLock, bufferListId);
        if (result == kCfgOk)
            result = VEXA_CALL(imgSessionConfigure, session, bufferListId);
        return result;
    });
    if (status != kCfgOk)
        UnconfigureAcquisition();
    return status;
}

ConfigStatus LocalVEXAConfigSession::UnconfigureAcquisition()
{
    return Guarded([&] {
        if (!buffersConfigured)
            return kCfgOk;
        // The acquisition may still write into the buffers: stop it and take the unit off the board first.
        StopGrabThread();
        const uint32_t session = sessionId.load();
        if (VEXA_BOUND(imgSessionStopAcquisition))
            VEXA_CALL(imgSessionStopAcquisition, session);
        if (VEXA_BOUND(qvvexauChangeExecutionState))
            VEXA_CALL(qvvexauChangeExecutionState, session, uint32_t{kStateInitialized});
        ReleaseBufferList();
        return kCfgOk;
    });
}

ConfigStatus LocalVEXAConfigSession::ReleaseBufferList()
{
    if (!buffersConfigured)
        return kCfgOk;
    if (bufferListId != 0) {
        if (VEXA_BOUND(imgMemUnlock))
            VEXA_CALL(imgMemUnlock, bufferListId);
        for (void*& buffer : buffers)
            if (buffer) {
                if (VEXA_BOUND(imgDisposeBuffer))
                    VEXA_CALL(imgDisposeBuffer, buffer);
                buffer = nullptr;
            }
        if (VEXA_BOUND(imgDisposeBufList))
            VEXA_CALL(imgDisposeBufList, bufferListId, uint32_t{0});
        bufferListId = 0;
    }
    buffers.clear();
    buffers.shrink_to_fit();
    buffersConfigured = false;
    return kCfgOk;
}

ConfigStatus LocalVEXAConfigSession::StartAcquisition()
{
    return Guarded([&] { return VEXA_CALL(imgSessionAcquire, sessionId.load(), uint32_t{1}, nullptr); });
}

ConfigStatus LocalVEXAConfigSession::CopyImage(uint32_t& bufferNumber, GRImage_struct* target)
{
    image.Attach(target);
    return WithImageLocked(image, [&] {
        const uint32_t session = sessionId.load();
        ConfigStatus status = PrepareImage(image);
        const Geometry geometry = GeometryOf(image);
        uint32_t version = minDriverVersionQVVEXA;
        if (status == kCfgOk)
            status = VEXA_CALL(qvvexauGetDriverVersion, &version);
        if (version >= driverVersion380) {
            uint32_t copied = 0;
            uint32_t copiedIndex = 0;
            if (status == kCfgOk)
                status = CopyThroughOffsets(session, geometry, [&](void* destination) {
                    return VEXA_CALL(imgSessionCopyAreaByNumber, session, bufferNumber, uint32_t{0}, uint32_t{0},
                                     geometry.height, geometry.width, destination, geometry.lineWidth, kOverwriteMode,
                                     &copied, &copiedIndex);
                });
            bufferNumber = copied;
            return status;
        }
        if (status != kCfgOk)
            return status;
        const uint32_t count = bufferCount;
        if (count == 0)
            return kCfgErrConfigureFailed;
        const uint32_t index = bufferNumber % count;
        status = CopyThroughOffsets(session, geometry, [&](void* destination) {
            return VEXA_CALL(imgSessionCopyArea, session, index, uint32_t{0}, uint32_t{0}, geometry.height,
                             geometry.width, destination, geometry.lineWidth, kCopyFlag);
        });
        if (status == kCfgOk)
            status = VEXA_CALL(imgGetAttribute, session, uint32_t{kAttrLastTransferredBufferNum},
                               static_cast<void*>(&bufferNumber));
        return status;
    });
}

ConfigStatus LocalVEXAConfigSession::SnapImage(uint32_t, GRImage_struct* target)
{
    image.Attach(target);
    const uint32_t session = sessionId.load();
    bool locked = false;
    const ConfigStatus status = WithImageLocked(image, [&] {
        locked = true;
        ConfigStatus result = PrepareImage(image);
        const Geometry geometry = GeometryOf(image);
        void* address = nullptr;
        uint32_t size = 0;
        if (result == kCfgOk)
            result = VEXA_CALL(imgSnapArea, session, &address, uint32_t{0}, uint32_t{0}, geometry.height,
                               geometry.width, geometry.lineWidth);
        if (result == kCfgOk)
            result = VEXA_CALL(imgSessionGetBufferSize, session, &size);
        if (result == kCfgOk && address && geometry.pixels) {
            const DestinationOffsets offsets = ReadOffsets(session);
            const uint64_t offset = (uint64_t{offsets.y} * geometry.lineWidth + offsets.x) * geometry.bytesPerPixel;
            CopyRows(geometry, static_cast<const uint8_t*>(address), size, offset);
        }
        return result;
    });
    if (status != kCfgOk && locked)
        SessionStopAcquisition();
    return status;
}

ConfigStatus LocalVEXAConfigSession::SetupGrab(uint32_t)
{
    return Guarded([&] { return VEXA_CALL(imgGrabSetup, sessionId.load(), uint32_t{1}); });
}

ConfigStatus LocalVEXAConfigSession::GrabImage(uint32_t& bufferNumber, GRImage_struct* target)
{
    image.Attach(target);
    const uint32_t session = sessionId.load();
    bool locked = false;
    const ConfigStatus status = WithImageLocked(image, [&] {
        locked = true;
        ConfigStatus result = PrepareImage(image);
        const Geometry geometry = GeometryOf(image);
        if (result == kCfgOk)
            result = CopyThroughOffsets(session, geometry, [&](void* destination) {
                void* address = destination;
                return VEXA_CALL(imgGrabArea, session, &address, uint32_t{1}, uint32_t{0}, uint32_t{0}, geometry.height,
                                 geometry.width, geometry.lineWidth);
            });
        return result;
    });
    if (status == kCfgOk && VEXA_BOUND(imgGetAttribute))
        VEXA_CALL(imgGetAttribute, session, uint32_t{kAttrLastTransferredBufferNum}, static_cast<void*>(&bufferNumber));
    if (status != kCfgOk && locked)
        SessionStopAcquisition();
    return status;
}

ConfigStatus LocalVEXAConfigSession::RingSetup(uint32_t count, uint32_t skipCount, uint32_t startNow)
{
    if (count > kMaxBufferListElements)
        return kCfgErrOutOfMemory;
    return Guarded([&] {
        std::vector<void*> addresses(count, nullptr);
        const ConfigStatus status =
            VEXA_CALL(imgRingSetup, sessionId.load(), count, addresses.data(), skipCount, startNow);
        bufferCount = count;
        return status;
    });
}

ConfigStatus LocalVEXAConfigSession::SequenceSetup(uint32_t count, const uint32_t* skipCounts, uint32_t startNow,
                                                   uint32_t async)
{
    if (count > kMaxBufferListElements)
        return kCfgErrOutOfMemory;
    return Guarded([&] {
        std::vector<void*> addresses(count, nullptr);
        const ConfigStatus status =
            VEXA_CALL(imgSequenceSetup, sessionId.load(), count, addresses.data(), skipCounts, startNow, async);
        bufferCount = count;
        return status;
    });
}

ConfigStatus LocalVEXAConfigSession::SessionStartAcquisition()
{
    return Guarded([&] { return VEXA_CALL(imgSessionStartAcquisition, sessionId.load()); });
}

ConfigStatus LocalVEXAConfigSession::SessionStopAcquisition()
{
    return Guarded([&] { return VEXA_CALL(imgSessionStopAcquisition, sessionId.load()); });
}

ConfigStatus LocalVEXAConfigSession::RingSetupMarshalled(ByteStream_struct& in)
{
    ConfigStatus status = kCfgOk;
    {
        std::lock_guard grab(grabLock);
        status = image.Create();
    }
    uint32_t fields[3] = {};
    for (uint32_t& field : fields)
        if (status == kCfgOk)
            status = ByteStreamRead(field, in);
    return status == kCfgOk ? RingSetup(fields[0], fields[1], fields[2]) : status;
}

ConfigStatus LocalVEXAConfigSession::SequenceSetupMarshalled(ByteStream_struct& in)
{
    ConfigStatus status = kCfgOk;
    {
        std::lock_guard grab(grabLock);
        status = image.Create();
    }
    uint32_t count = 0;
    if (status == kCfgOk)
        status = ByteStreamRead(count, in);
    if (status != kCfgOk)
        return status;
    if (count > kMaxBufferListElements)
        return kCfgErrOutOfMemory;
    // The tool sends a 32-bit word per skip count; an older sender put one byte per count on the wire.
    const uint64_t remaining = ByteStreamRemaining(in);
    std::vector<uint32_t> skipCounts(count, 0);
    if (remaining >= uint64_t{4} * count + 8) {
        for (uint32_t& skip : skipCounts)
            skip = util::Load<uint32_t>(in.cursor + 4 * (&skip - skipCounts.data()), util::ByteOrder::big);
        in.cursor += uint64_t{4} * count;
    } else if (remaining == uint64_t{count} + 8) {
        std::memcpy(skipCounts.data(), in.cursor, count);
        in.cursor += count;
    } else {
        return kCfgErrLoadStream;
    }
    uint32_t startNow = 0;
    uint32_t async = 0;
    status = ByteStreamRead(startNow, in);
    if (status == kCfgOk)
        status = ByteStreamRead(async, in);
    return status == kCfgOk ? SequenceSetup(count, skipCounts.data(), startNow, async) : status;
}

ConfigStatus LocalVEXAConfigSession::SessionStartAcquisitionMarshalled()
{
    return SessionStartAcquisition();
}

ConfigStatus LocalVEXAConfigSession::SessionStopAcquisitionMarshalled()
{
    return SessionStopAcquisition();
}
