// Handing acquired images to callers: examining and releasing a buffer of the list, moving an image out of on-board
// memory, and copying a rectangle of an image into caller memory.
#include "vexa/source/Kernel/KernelCall.h"
#include "vexa/source/User/Board/VEXAAcqUnit.h"
#include "vexa/source/User/Board/VEXABoard.h"
#include "vexa/source/User/Buffer/BufferManager.h"

#include "vexa/VexaAttributes.h"

#include "platform/ksl/MemBlock.h"
#include "platform/ksl/Thread.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

using QVVEXAShared::Rect;

/// The whole image, for the whole-buffer copies.
const Rect kWholeImage(0, 0, -1, -1);

/// An area cut to a rectangle, with every edge in 64 bits so that no width or height wraps.
struct Clipped
{
    // All zero stands for no overlap; the copies then have no rows and no bytes.
    uint32_t left = 0, top = 0, width = 0, height = 0;
};

// The result is in the same coordinates as both inputs. An area with left 600 and width 100
// against an image 640 wide gives left 600 and width 640 - 600 = 40.
Clipped Intersect(const Rect& area, uint32_t left, uint32_t top, uint32_t width, uint32_t height)
{
    // Read as unsigned, the -1 sizes of kWholeImage become 4294967295 and are cut to the image. A
    // negative left or top becomes a huge one and misses the image; it is not cut to 0.
    const uint64_t aLeft = static_cast<uint32_t>(area.left), aTop = static_cast<uint32_t>(area.top);
    const uint64_t aRight = aLeft + static_cast<uint32_t>(area.width);
    const uint64_t aBottom = aTop + static_cast<uint32_t>(area.height);
    const uint64_t rRight = uint64_t{left} + width, rBottom = uint64_t{top} + height;
    Clipped clipped;
    // Separate rectangles leave here, because the subtractions below would wrap. Rectangles that
    // merely touch go on and give a width or height of 0.
    if (aRight < left || rRight < aLeft || aBottom < top || rBottom < aTop)
        return clipped;
    const uint64_t l = std::max<uint64_t>(left, aLeft), t = std::max<uint64_t>(top, aTop);
    const uint64_t w = std::min(rRight, aRight) - l, h = std::min(rBottom, aBottom) - t;
    if (w == 0 || h == 0)
        return clipped;
    clipped = {static_cast<uint32_t>(l), static_cast<uint32_t>(t), static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
    return clipped;
}

} // namespace

// Distance from the start of a buffer to the image's first pixel. With 2 lines, 1024 pixels per
// row, 16 pixels and 2 bytes per pixel it is (2 * 1024 + 16) * 2 = 4128 bytes.
uint64_t VEXAAcqUnit::OriginOffsetBytes() const
{
    return (uint64_t{m_snapshot.offsetLines} * m_snapshot.rowPixels + m_snapshot.offsetPixels) *
           m_snapshot.bytesPerPixel;
}

// Waits for the requested image and returns the start of its buffer, with its number and list
// index. While a looping list is acquiring, the kernel chooses the image; otherwise the choice is
// made here from the last transferred number. `requested` may come back changed from kNext to
// kLast.
void* VEXAAcqUnit::ExamineBuffer(BufferNumber& requested, BufferNumber& resultNumber, uint32_t& resultIndex,
                                 OverwriteMode::Enum mode, int32_t& status)
{
    if (vexa::Failed(status))
        return nullptr;
    if (m_state < ExecutionState::AcquisitionConfigured) {
        status = kErrBufferNotAvailable;
        return nullptr;
    }
    if (requested == BufferRequest::kNone) {
        status = kErrBufferOverwritten;
        return nullptr;
    }
    if (!m_snapshot.toSystemMemory) {
        status = kErrOnboardAcquisition;
        return nullptr;
    }
    if (vexa::Failed(m_acquisitionError)) {
        status = m_acquisitionError;
        return nullptr;
    }
    resultNumber = kNoBufferNumber;
    resultIndex = 0;
    WaitForBufferTransferred(requested, m_snapshot.frameTimeoutMs, true, status);
    if (vexa::Failed(status))
        return nullptr;
    // The checks made before the wait no longer count after it, so the state and the list are
    // tested again before the list is used.
    if (m_state < ExecutionState::AcquisitionConfigured || m_bufferList == nullptr) {
        status = kErrBufferNotAvailable;
        return nullptr;
    }
    uint32_t position = 0;
    if (m_bufferList->Loops() && IsAcquiring()) {
        // The wait above was already for the next image, so by now it is the last one; asking for
        // the next again would mean one further on.
        if (requested == BufferRequest::kNext)
            requested = BufferRequest::kLast;
        Kernel::ExtractBuffer(m_handle, m_number, requested, resultNumber, position, mode, status);
    } else {
        const BufferNumber last = GetLastTransferredBufferNum(status);
        const uint32_t count = m_bufferList->CountBuffersToAcquire();
        if (last == kNoBufferNumber || count == 0) {
            vexa::SetError(status, kErrBufferOverwritten);
            return nullptr;
        }
        // The ring holds the last `count` images. With count 4 and last 9 the oldest is 6; with
        // last 2 the ring is not yet full and the oldest is 0.
        const BufferNumber oldest = last + 1 <= count ? 0 : (last - count + 1) & BufferNumberOrder::kMask;
        bool fail = false;
        BufferNumber chosen = last;
        if (requested == BufferRequest::kLast || requested == BufferRequest::kNext) {
            chosen = last;
        } else if (requested == BufferRequest::kOldest) {
            chosen = oldest;
        } else if (!BufferNumberOrder::Precedes(requested, oldest) &&
                   (requested == last || BufferNumberOrder::Precedes(requested, last))) {
            // Still in the ring, between oldest and last inclusive. A number outside that range,
            // older or newer, is settled by the mode below.
            chosen = requested;
        } else {
            switch (mode) {
            case OverwriteMode::TakeOldest: chosen = oldest; break;
            case OverwriteMode::TakeNewestOfSlot: {
                // Picks the image now in the slot that the requested number maps to. With count 4,
                // last 9 and oldest 6, request 1 has q = 1 and gives 6 + (4 + 1 - 2) % 4 = 9, and
                // 9 % 4 is 1 again. If last is below q, the first pass has not reached that slot
                // and there is nothing to take.
                const uint32_t q = requested % count;
                if (last < q)
                    fail = true;
                else
                    chosen = (oldest + (count + q - oldest % count) % count) & BufferNumberOrder::kMask;
                break;
            }
            case OverwriteMode::TakeLast: chosen = last; break;
            // A mode that names no substitute makes the lost image an error.
            default: fail = true; break;
            }
        }
        if (fail) {
            vexa::SetError(status, kErrBufferOverwritten);
            return nullptr;
        }
        resultNumber = chosen;
        position = chosen % count;
    }
    if (vexa::Failed(status))
        return nullptr;
    // The position is a turn in the ring, while the caller wants the index of a list element; the
    // list translates one into the other.
    resultIndex = m_bufferList->BufferNumberToIndex(position, status);
    if (vexa::Failed(status))
        return nullptr;
    if (resultIndex >= m_bufferList->GetNumElements()) {
        vexa::SetError(status, kErrNoBufferAtPosition);
        return nullptr;
    }
    auto* address = static_cast<uint8_t*>(m_bufferList->GetElementAddress(resultIndex));
    // Callers that passed the buffer in get back the pointer they gave.
    return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(address) - OriginOffsetBytes());
}

// Ends the hold that ExamineBuffer took through the kernel; a list that does not loop has none.
void VEXAAcqUnit::ReleaseBuffer(int32_t& status)
{
    if (m_bufferList == nullptr || !m_bufferList->Loops())
        return;
    // The release runs on a status of its own, so it is made even when the copy before it failed,
    // and its result is merged afterwards.
    int32_t own = 0;
    Kernel::ReleaseBuffer(m_handle, m_number, kNoBufferNumber, own);
    vexa::MergeStatus(status, own);
}

// Moves one image out of on-board memory and returns when the transfer is over. The image goes to
// wherever transfers are directed: the holding buffer, or the destination that CopyBufferArea has
// redirected to.
void VEXAAcqUnit::GetOnboardBuffer(BufferNumber& requested, BufferNumber& resultNumber, uint32_t& resultIndex,
                                   OverwriteMode::Enum mode, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    if (GetAttributeValue<uint32_t>(kAttrAcquireToSystemMemory, status) != 0)
        return vexa::SetError(status, kErrSystemMemoryAcquisition);
    const uint32_t frameTimeout = GetAttributeValue<uint32_t>(kAttrFrameTimeout, status);
    WaitForBufferAcquired(requested, frameTimeout, true, status);
    if (vexa::Failed(status))
        return;
    if (m_state < ExecutionState::AcquisitionConfigured)
        return vexa::SetError(status, kErrBufferNotAvailable);
    if (requested == BufferRequest::kNext)
        requested = BufferRequest::kLast;
    // Counts transfers, not images: if transfer 4 was the last, this call waits for 5, whichever
    // image number the kernel returns in resultNumber.
    const BufferNumber next = (GetLastTransferredBufferNum(status) + 1) & BufferNumberOrder::kMask;
    // Enabled before the transfer starts, so that its completion cannot slip by unseen. Each way
    // out from here on releases it again.
    EnableTICChangedInterrupt(next, status);
    Kernel::ProtectAndTransferOnboardBuffer(m_handle, m_number, requested, resultNumber, resultIndex, mode, status);
    if (vexa::Failed(status))
        return ReleaseTICChangedInterrupt(status);
    // No return on failure here: after a timeout the buffer still has to be unprotected and the
    // interrupt released.
    WaitForBufferTransferred(next, frameTimeout, false, status);
    if (m_state >= ExecutionState::AcquisitionConfigured) {
        // A fresh status lets the unprotect go ahead after a failed wait.
        int32_t own = 0;
        Kernel::UnprotectOnboardBuffer(m_handle, m_number, resultNumber, own);
        vexa::MergeStatus(status, own);
        ReleaseTICChangedInterrupt(status);
    } else {
        ReleaseTICChangedInterrupt(status);
        vexa::SetError(status, kErrBufferNotAvailable);
    }
}

uint64_t VEXAAcqUnit::RectCopy::DestinationBytes() const
{
    // The last line needs only its own bytes, not a full stride: from start 0, 3 lines of 40 bytes
    // at stride 100 take 2 * 100 + 40 = 240. The test for 0 keeps lines - 1 from wrapping.
    return lines == 0 || rowBytes == 0 ? 0 : destinationStart + (lines - 1) * destinationStride + rowBytes;
}

// Works out all offsets and strides in bytes before anything is copied, so that CopyBufferArea can
// check the destination's size first. The area is measured from the image's own corner, not from
// the region's place on the sensor.
VEXAAcqUnit::RectCopy VEXAAcqUnit::PlanRectCopy(const Rect& area, uint32_t destinationRowPixels, int32_t& status)
{
    const uint32_t width = GetAttributeValue<uint32_t>(kAttrRoiWidth, status);
    const uint32_t height = GetAttributeValue<uint32_t>(kAttrRoiHeight, status);
    const Clipped clipped = Intersect(area, 0, 0, width, height);
    const uint64_t bytesPerPixel = GetAttributeValue<uint32_t>(kAttrBytesPerPixel, status);
    RectCopy plan;
    plan.rowBytes = uint64_t{clipped.width} * bytesPerPixel;
    plan.lines = clipped.height;
    plan.destinationStride = uint64_t{destinationRowPixels} * bytesPerPixel;
    plan.sourceStride = uint64_t{GetAttributeValue<uint32_t>(kAttrRowPixels, status)} * bytesPerPixel;
    const uint64_t lines = GetAttributeValue<uint32_t>(kAttrImageOffsetY, status);
    const uint64_t pixels = GetAttributeValue<uint32_t>(kAttrImageOffsetX, status);
    // The image offsets shift the destination, using its own stride. The area's left and top do
    // not count here, so the cut area begins at that origin.
    plan.destinationStart = lines * plan.destinationStride + pixels * bytesPerPixel;
    // With 2 bytes per pixel and 640 pixels per row, an area at left 10, top 5 starts at 5 * 1280
    // + 10 * 2 = 6420.
    plan.sourceStart = clipped.top * plan.sourceStride + clipped.left * bytesPerPixel;
    return plan;
}

void VEXAAcqUnit::CopyRect(void* destination, const void* source, const RectCopy& plan, int32_t& status)
{
    if (GetAttributeValue<uint32_t>(kAttrDirectBuffers, status) != 0)
        return vexa::SetError(status, kErrNotSupported);
    // An area that misses the image, or a null pointer, copies nothing and is no error.
    if (plan.rowBytes == 0 || plan.lines == 0 || destination == nullptr || source == nullptr)
        return;
    auto* to = static_cast<uint8_t*>(destination) + plan.destinationStart;
    const auto* from = static_cast<const uint8_t*>(source) + plan.sourceStart;
    // A destination that overlaps the image (an area of a buffer copied into that same buffer) gets what the image
    // held before the copy began, as a move of the whole area would give it: the rows go through a copy of their own.
    const uint64_t sourceBytes = (plan.lines - 1) * plan.sourceStride + plan.rowBytes;
    const auto toStart = reinterpret_cast<uintptr_t>(to);
    const auto fromStart = reinterpret_cast<uintptr_t>(from);
    std::unique_ptr<uint8_t[]> rows;
    // Two byte ranges overlap when each begins before the other ends. DestinationBytes counts from
    // the buffer's start, so destinationStart is taken off to get the end as seen from `to`.
    if (toStart < fromStart + sourceBytes && fromStart < toStart + plan.DestinationBytes() - plan.destinationStart) {
        // The rows are packed here without gaps, so row n lies at n * rowBytes whatever the source
        // stride is.
        rows.reset(new (std::nothrow) uint8_t[plan.lines * plan.rowBytes]);
        if (rows == nullptr)
            return vexa::SetError(status, kErrOutOfMemory);
        for (uint32_t row = 0; row < plan.lines; ++row)
            std::memcpy(rows.get() + row * plan.rowBytes, from + row * plan.sourceStride, plan.rowBytes);
    }
    for (uint32_t row = 0; row < plan.lines; ++row) {
        std::memcpy(to, rows != nullptr ? rows.get() + row * plan.rowBytes : from, plan.rowBytes);
        to += plan.destinationStride;
        from += plan.sourceStride;
    }
}

// Refuses only when a room is known and too small; with no lookup installed, or no answer for this
// address, the buffer passes.
bool VEXAAcqUnit::DriverBufferHasRoom(const void* address, uint64_t bytes)
{
    if (boardParts.driverBufferRoom == nullptr)
        return true;
    const std::optional<uint32_t> room = boardParts.driverBufferRoom(address);
    return !room || *room >= bytes;
}

// Takes one of three ways. An image in system memory is examined, copied and released; an on-board
// image goes through the holding buffer and is copied from there; with direct buffers the board
// writes the destination itself, which works for the whole region only.
void VEXAAcqUnit::CopyBufferArea(BufferNumber requested, const Rect& area, const CopyDestination& destinationOf,
                                 BufferNumber& resultNumber, uint32_t& resultIndex, OverwriteMode::Enum mode,
                                 int32_t& status)
{
    if (vexa::Failed(status))
        return;
    void* const destination = destinationOf.address;
    const uint32_t destinationRowPixels = destinationOf.rowPixels;
    // Held from just before the destination is written until the write is over.
    const auto enter = [&] {
        // The pass is returned to the caller, and the buffer stays entered for as long as that
        // object lives.
        BufferHold::Pass pass = destinationOf.pin.Enter();
        if (!pass)
            vexa::SetError(status, kErrBufferNotAvailable);
        return pass;
    };
    // Both limits apply: the room of a driver buffer and, if the caller gave one, the byte count
    // of the destination.
    const auto hasRoom = [&](uint64_t bytes) {
        return DriverBufferHasRoom(destination, bytes) && (!destinationOf.bytes || *destinationOf.bytes >= bytes);
    };
    if (vexa::Failed(m_acquisitionError)) {
        status = m_acquisitionError;
        return;
    }
    BufferNumber wanted = requested;
    const bool toSystemMemory = GetAttributeValue<uint32_t>(kAttrAcquireToSystemMemory, status) != 0;
    const bool direct = GetAttributeValue<uint32_t>(kAttrDirectBuffers, status) != 0;
    if (toSystemMemory || !direct) {
        // A destination too small for the area is refused before anything is waited for or written.
        const RectCopy plan = PlanRectCopy(area, destinationRowPixels, status);
        if (vexa::Failed(status))
            return;
        if (!hasRoom(plan.DestinationBytes()))
            return vexa::SetError(status, kErrBufferTooSmall);
        if (toSystemMemory) {
            void* examined = ExamineBuffer(wanted, resultNumber, resultIndex, mode, status);
            if (vexa::Failed(status) || examined == nullptr)
                return;
            // The board wrote the image at the element's own address.
            const void* image = m_bufferList != nullptr ? m_bufferList->GetElementAddress(resultIndex) : nullptr;
            // The pass lives as long as this if statement, so it covers the copy and has ended
            // before the image is released.
            if (const auto pass = enter(); !vexa::Failed(status))
                CopyRect(destination, image, plan, status);
            // Reached after each successful examine, even if the pass was refused or the copy
            // failed; otherwise the kernel would go on holding the image.
            ReleaseBuffer(status);
            return;
        }
        GetOnboardBuffer(wanted, resultNumber, resultIndex, mode, status);
        // A failed transfer left nothing to copy; the holding buffer holds an older image or none.
        if (vexa::Failed(status))
            return;
        if (const auto pass = enter(); !vexa::Failed(status))
            CopyRect(destination, m_holdingBuffer, plan, status);
        return;
    }
    const uint32_t left = GetAttributeValue<uint32_t>(kAttrRoiLeft, status);
    const uint32_t top = GetAttributeValue<uint32_t>(kAttrRoiTop, status);
    const uint32_t width = GetAttributeValue<uint32_t>(kAttrRoiWidth, status);
    const uint32_t height = GetAttributeValue<uint32_t>(kAttrRoiHeight, status);
    if (vexa::Failed(status))
        return;
    // Here the area is compared with the region at its own left and top, unlike in PlanRectCopy.
    // Anything short of the full region, or a row length other than its width, is refused, since a
    // direct transfer cannot leave parts out.
    const Clipped clipped = Intersect(area, left, top, width, height);
    if (clipped.left != left || clipped.top != top || clipped.width != width || clipped.height != height ||
        destinationRowPixels != width)
        return vexa::SetError(status, kErrResourceUnavailable);
    const uint32_t size = GetBufferSize(status);
    if (vexa::Failed(status))
        return;
    if (!hasRoom(size))
        return vexa::SetError(status, kErrBufferTooSmall);
    // An address that the bus cannot reach is still accepted when pointers are wider than 4 bytes
    // and the board itself can address above 4 GB.
    const bool reachable =
        tKSLSysInfo::getPlatformPointerSizeInBytes() > 4 && m_board != nullptr && m_board->CanAddressAbove4GB();
    if (!ksl::BusCanReach(reinterpret_cast<uintptr_t>(destination), size) && !reachable)
        return vexa::SetError(status, kErrBufferAbove4GB);
    // The board writes the destination itself here: the gate is held until the transfer into it is over.
    const auto pass = enter();
    if (vexa::Failed(status))
        return;
    // The redirect has to come before GetOnboardBuffer, which starts the transfer. If it fails,
    // GetOnboardBuffer sees the failed status and returns at once.
    Kernel::RedirectTransfer(m_handle, m_number, 0, destination, size, true, status);
    GetOnboardBuffer(wanted, resultNumber, resultIndex, mode, status);
}

// Turns a list index into the number of the image last written to that element, then copies by
// number.
void VEXAAcqUnit::CopyArea(uint32_t index, const Rect& area, void* destination, uint32_t destinationRowPixels,
                           int32_t& status)
{
    if (vexa::Failed(status))
        return;
    uint32_t position = 0;
    // An element that receives no images has no position in the ring, and so nothing to copy.
    if (m_bufferList == nullptr || index >= m_bufferList->GetNumElements() ||
        !m_bufferList->GetReceivingPosition(index, position))
        return vexa::SetError(status, kErrBufferOverwritten);
    const BufferNumber last = GetLastBufferNum(status);
    const uint32_t ring = m_bufferList->CountBuffersToAcquire();
    if (vexa::Failed(status))
        return;
    if (last == kNoBufferNumber || ring == 0 || position >= ring)
        return vexa::SetError(status, kErrBufferOverwritten);
    // With ring 4 and last 9, r is 1 and the current pass began at 8. Position 0 gives image 8;
    // position 3 is not yet reached in this pass, so base drops to 4 and the image is 7.
    const uint32_t r = last % ring;
    BufferNumber base = (last - r) & BufferNumberOrder::kMask;
    if (position > r) {
        // That element was last filled in the previous pass, unless this is the first.
        if (last < ring)
            return vexa::SetError(status, kErrBufferOverwritten);
        base = (base - ring) & BufferNumberOrder::kMask;
    }
    BufferNumber number = 0;
    uint32_t listIndex = 0;
    // A driver buffer that another thread disposes of meanwhile stays until the copy into it is over.
    const BufferHold pin = BufferManager::Hold(destination);
    // If the ring moves on before the copy, TakeNewestOfSlot takes the newer image in the same
    // slot, so the caller still gets the element it named.
    CopyBufferArea((base + position) & BufferNumberOrder::kMask, area, {destination, destinationRowPixels, pin}, number,
                   listIndex, OverwriteMode::TakeNewestOfSlot, status);
}

void VEXAAcqUnit::CopyBuffer(uint32_t index, void* destination, int32_t& status)
{
    // A failed read needs no check here, because CopyArea returns at once on a failed status.
    const uint32_t rowPixels = GetAttributeValue<uint32_t>(kAttrRowPixels, status);
    CopyArea(index, kWholeImage, destination, rowPixels, status);
}

// Like CopyBuffer, but chosen by image number or by a request such as kNext, so no list index has
// to be translated first.
void VEXAAcqUnit::Grab(BufferNumber requested, void* destination, BufferNumber& resultNumber, uint32_t& resultIndex,
                       OverwriteMode::Enum mode, int32_t& status)
{
    const uint32_t rowPixels = GetAttributeValue<uint32_t>(kAttrRowPixels, status);
    // Held across the wait and the copy, as in CopyArea, so that a driver buffer disposed of
    // meanwhile stays until both are over.
    const BufferHold pin = BufferManager::Hold(destination);
    CopyBufferArea(requested, kWholeImage, {destination, rowPixels, pin}, resultNumber, resultIndex, mode, status);
}
