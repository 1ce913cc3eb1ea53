// The bodies of the ladder's steps: up steps build (attributes validated, camera configured, buffers locked, kernel
// configured, engine started), down steps undo in reverse.
#include "vexa/source/Kernel/KernelCall.h"
#include "vexa/source/User/Board/ROI.h"
#include "vexa/source/User/Board/VEXAAcqUnit.h"
#include "vexa/source/User/Board/VEXABoard.h"
#include "vexa/source/User/Buffer/BufferManager.h"

#include "vexa/VexaAttributes.h"

#include "platform/ksl/MemBlock.h"
#include "platform/ksl/Thread.h"

#include <algorithm>
#include <new>
#include <utility>

namespace {

/// The value of attribute 0x3FF600C2 that acquires both fields of an interlaced frame.
constexpr uint32_t kAcquireBothFields = 3;

/// The largest buffer a 32-bit size describes.
constexpr uint64_t kMaxBufferSize = 0xFFFFFFFFu;

/// Runs a clean-up call with a status of its own and merges it in, so that an earlier error does not skip the call.
template <typename Call>
void CleanUp(int32_t& status, Call&& call)
{
    // The call starts from a status of 0, so a callee that returns at once on a failed status
    // still does its work when an earlier step has failed.
    int32_t own = 0;
    call(own);
    vexa::MergeStatus(status, own);
}

/// A camera configuration that failed this way with no video at the input reports kErrNoVideo.
bool IsSerialFailure(int32_t status)
{
    return status == kErrSerialReadFailed || status == kErrSerialTimeout || status == kErrSerialWriteFailed;
}

/// Both quotients truncate; any factor 0 gives 0.
uint64_t FrameBytes(const AcquisitionData& data, const TapData& tap)
{
    // Counts each active quad's share of the frame. With quadBounds 640 by 480, hScale 2, vScale
    // 1, 2 bytes per pixel, four active quads and no field mode, a frame takes 320 * 2 * 4 * 480 =
    // 1,228,800 bytes; field mode doubles the lines and so the result.
    uint32_t quadrants = 0;
    for (const QuadData& quad : data.quads)
        quadrants += quad.IsActive() ? 1 : 0;
    const uint32_t width = static_cast<uint32_t>(tap.quadBounds.width);
    const uint32_t height = static_cast<uint32_t>(tap.quadBounds.height);
    // Has to come before the two divisions below. StagedFrames allows for the 0 that this returns.
    if (tap.hScale == 0 || tap.vScale == 0)
        return 0;
    // The quotient is widened before it is multiplied, so the products are formed in 64 bits.
    const uint64_t lines = uint64_t{height / tap.vScale} * (tap.fieldMode ? 2 : 1);
    return uint64_t{width / tap.hScale} * tap.bytesPerPixel * quadrants * lines;
}

} // namespace

void VEXAAcqUnit::ReplaceDefaultActionList(UnitCameraList* list)
{
    // The unit owns the list: the one held before is deleted here, so the caller must not pass
    // that same pointer again. Null leaves the unit without default actions, which Initialize and
    // ConfigureBoard allow for.
    delete m_defaultActions;
    m_defaultActions = list;
}

uint32_t VEXAAcqUnit::GetBufferSize(int32_t& status)
{
    // The size covers the buffer from its start, offsets included, not just the image. With 10
    // lines of offset, a height of 480, rows of 640 pixels and 2 bytes per pixel it is 490 * 640 *
    // 2 = 627,200 bytes.
    if (vexa::Failed(status))
        return 0;
    // Geometry that is not computed yet is worked out here only to learn whether it would fail. On
    // success it is invalidated again before the attributes are read, so asking for the size does
    // not stand in for validation.
    if (m_tapGeometry != nullptr && !m_tapGeometry->IsComputed()) {
        int32_t geometry = 0;
        m_tapGeometry->ValidateTapRects(geometry);
        if (vexa::Failed(geometry)) {
            // The fault is reported as the unit's validation would find it: the attributes are checked before the
            // tap geometry.
            int32_t attributes = 0;
            m_attributes.ValidateAll(attributes);
            vexa::SetError(status, vexa::Failed(attributes) ? attributes : geometry);
            return 0;
        }
        m_tapGeometry->Invalidate();
    }
    // The first operand is widened so that the sum of two 32-bit values cannot wrap.
    const uint64_t lines = uint64_t{GetAttributeValue<uint32_t>(kAttrImageOffsetY, status)} +
                           GetAttributeValue<uint32_t>(kAttrRoiHeight, status);
    const uint64_t rowPixels = GetAttributeValue<uint32_t>(kAttrRowPixels, status);
    const uint64_t bytesPerPixel = GetAttributeValue<uint32_t>(kAttrBytesPerPixel, status);
    const uint64_t offsetX = GetAttributeValue<uint32_t>(kAttrImageOffsetX, status);
    const uint64_t width = GetAttributeValue<uint32_t>(kAttrRoiWidth, status);
    if (vexa::Failed(status))
        return 0;
    // Every line counts as a full row, the last one too, whatever the width of the image.
    uint64_t size = lines * rowPixels * bytesPerPixel;
    // The image starts offsetX pixels into its first line, so a last line that reaches past the row runs on.
    if (offsetX + width > rowPixels)
        size += (offsetX + width - rowPixels) * bytesPerPixel;
    // A size beyond 32 bits is reported as an error, because the cast below would silently cut it
    // down. Exactly 0xFFFFFFFF still passes.
    if (size > kMaxBufferSize) {
        vexa::SetError(status, kErrBufferTooSmall);
        return 0;
    }
    return static_cast<uint32_t>(size);
}

uint32_t VEXAAcqUnit::StagedFrames(const ImageSpec& spec, const AcquisitionData& data, const TapData& tapData,
                                   int32_t& status)
{
    const uint64_t memory = GetAttributeValue<uint32_t>(kAttrGrabBufferBytes, status);
    const uint64_t count = spec.bufferCount;
    // The memory that one frame for each buffer takes. FrameBytes looks at data.quads, so
    // GetAcquisitionData must have filled data before.
    const uint64_t needed = count * FrameBytes(data, tapData);
    if (spec.bufferListFlag) {
        // With a buffer list, too little onboard memory is no error: the result is 0 and status
        // stays as it is. Without a list, the same shortage fails the configuration at the end of
        // this method.
        if (memory < needed)
            return 0;
        if (!spec.loop)
            return spec.bufferCount;
        // A looping list is staged in whole passes only. With 4 buffers, frames of 1,000,000 bytes
        // and 10,000,000 bytes of memory, needed is 4,000,000 and 2 passes fit, so 8 frames are
        // staged if the limit allows. When needed is 0, as with no active quad, passes is 0 and
        // the division is avoided.
        const uint64_t passes = needed == 0 ? 0 : memory / needed;
        const uint64_t limit = GetAttributeValue<uint32_t>(kAttrMaxOnboardFrames, status);
        return static_cast<uint32_t>(std::min<uint64_t>(std::min(passes, limit) * count, kMaxBufferSize));
    }
    if (memory >= needed)
        return spec.bufferCount;
    vexa::SetError(status, kErrOnboardMemoryTooSmall);
    return 0;
}

void VEXAAcqUnit::Preinitialize(int32_t& status)
{
    // Builds the attributes, then the trigger list, then the ROI, each only if the one before
    // succeeded. It is all or nothing: after a failure none of the three is left behind.
    if (vexa::Failed(status))
        return;
    // Without a table function or a board the attributes are simply not built, and no error is set
    // for it.
    if (boardParts.defaultAcqUnitTable != nullptr && m_board != nullptr)
        m_attributes.Build(static_cast<AcqUnitAttributeOwner*>(this), boardParts.defaultAcqUnitTable(),
                           m_board->GetDefaultAttributeEntry(), status);
    if (!vexa::Failed(status)) {
        // The list owns the prototype from here on, and refuses a null one.
        m_triggerList.reset(new (std::nothrow)
                                AcquisitionTriggerList(this, CreatePrototypeAcquisitionTrigger(), status));
        if (m_triggerList == nullptr)
            vexa::SetError(status, kErrOutOfMemory);
    }
    if (!vexa::Failed(status)) {
        m_roi = CreateROI(status);
        if (m_roi == nullptr)
            vexa::SetError(status, kErrOutOfMemory);
    }
    if (!vexa::Failed(status))
        return;
    // One path serves a failure at any of the stages, since deleting a null ROI and resetting an
    // empty trigger list do nothing.
    delete m_roi;
    m_roi = nullptr;
    m_triggerList.reset();
    m_attributes.Clear();
}

void VEXAAcqUnit::Initialize(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    // The default actions and the camera attributes come up before the serial port is opened. A
    // unit without a serial port is finished after these two and reports success.
    if (m_defaultActions != nullptr)
        m_defaultActions->Initialize(status);
    if (m_cameraAttributes != nullptr)
        m_cameraAttributes->Initialize(status);
    if (vexa::Failed(status) || GetAttributeValue<uint32_t>(kAttrSerialPortPresent, status) == 0)
        return;
    SerialConfigStruct config;
    config.words[0] = GetAttributeValue<uint32_t>(kAttrSerialBaudDivisor, status);
    config.words[1] = GetAttributeValue<uint32_t>(kAttrSerialStopBits, status);
    config.words[2] = GetAttributeValue<uint32_t>(kAttrSerialDataBits, status);
    config.words[3] = GetAttributeValue<uint32_t>(kAttrSerialParity, status);
    // The first flag follows its attribute, while the next two are inverted: a DTR or RTS
    // attribute of 0 gives a flag of 1, and a non-zero one gives 0.
    config.flags[0] = GetAttributeValue<uint32_t>(kAttrSerialFirstFlag, status) != 0 ? 1 : 0;
    config.flags[1] = GetAttributeValue<uint32_t>(kAttrSerialDtr, status) == 0 ? 1 : 0;
    config.flags[2] = GetAttributeValue<uint32_t>(kAttrSerialRts, status) == 0 ? 1 : 0;
    // The reads above share one status, so this single check keeps a partly read configuration
    // from reaching the connection.
    if (vexa::Failed(status))
        return;
    // The exported connection close may have removed the unit's own connection.
    if (boardParts.openSerialConnection == nullptr ||
        !boardParts.openSerialConnection(m_serialConnectionId, config, status))
        vexa::SetError(status, kErrSerialResponse);
}

void VEXAAcqUnit::Validate(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    // The order matters: the ROI below is checked against the bounds that ValidateTapRects works
    // out, and the buffer checks come last, once everything that shapes the image has passed.
    m_attributes.ValidateAll(status);
    if (m_tapGeometry != nullptr)
        m_tapGeometry->ValidateTapRects(status);
    if (m_triggerList != nullptr && !vexa::Failed(status))
        m_triggerList->ValidateAll(status);
    if (!vexa::Failed(status) && m_roi != nullptr) {
        const TapData tap = m_tapGeometry != nullptr ? m_tapGeometry->CopyTapData() : TapData{};
        m_roi->Validate(tap.quadBounds, status);
    }
    // A unit without a list gets the shared empty one, so the later steps find a list to work
    // with. This happens even after an error above; UnvalidateSteps then recognises the list and
    // takes it out again.
    if (m_bufferList == nullptr && boardParts.emptyBufferList != nullptr)
        m_bufferList = ListReference<UnitBufferList>(boardParts.emptyBufferList());
    if (m_bufferList != nullptr && !vexa::Failed(status))
        m_bufferList->Validate(*this, status);
    // Concerns only an acquisition into the unit's own holding buffer, and only when that buffer
    // already exists. Otherwise ConfigureBoard allocates it later.
    if (!vexa::Failed(status) && GetAttributeValue<uint32_t>(kAttrAcquireToSystemMemory, status) == 0 &&
        m_holdingBuffer != nullptr) {
        const bool checkEnd = GetAttributeValue<uint32_t>(kAttrDirectBuffers, status) != 0;
        const uint64_t size = GetBufferSize(status);
        // Both are needed: pointers wider than 4 bytes and a board that can address above 4 GB.
        const bool reachable =
            tKSLSysInfo::getPlatformPointerSizeInBytes() > 4 && m_board != nullptr && m_board->CanAddressAbove4GB();
        // The whole range of size bytes is tested, not just its first address. The error is set
        // only if direct buffers are on, the bus cannot reach the range and the board cannot
        // either.
        if (checkEnd && !ksl::BusCanReach(reinterpret_cast<uintptr_t>(m_holdingBuffer), size) && !reachable)
            vexa::SetError(status, kErrBufferAbove4GB);
    }
    // A failure part of the way through undoes what did validate. The undo has a status of its
    // own, so it runs despite the error and the caller still gets the error that validation found.
    if (vexa::Failed(status)) {
        int32_t own = 0;
        UnvalidateSteps(own);
    }
}

void VEXAAcqUnit::ConfigureBoard(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    // Shared by the failure paths below. It undoes the camera attributes before the default
    // actions, the reverse of the order in which they are configured, and drops its own errors so
    // that the first cause is what gets reported.
    const auto unconfigureCamera = [this] {
        int32_t own = 0;
        if (m_cameraAttributes != nullptr)
            m_cameraAttributes->UnconfigureBoard(own);
        own = 0;
        if (m_defaultActions != nullptr)
            m_defaultActions->UnconfigureBoard(own);
    };
    if (m_defaultActions != nullptr)
        m_defaultActions->ConfigureBoard(status);
    if (m_cameraAttributes != nullptr)
        m_cameraAttributes->ConfigureBoard(status);
    if (vexa::Failed(status)) {
        if (IsSerialFailure(status)) {
            int32_t own = 0;
            // The serial error is replaced only if the kernel answered the query itself without
            // error; if the query fails, the serial error stands.
            if (Kernel::IsVideoPresent(m_handle, m_number, own) == 0 && !vexa::Failed(own))
                status = kErrNoVideo;
        }
        unconfigureCamera();
        return;
    }

    ImageSpec spec;
    const bool toSystemMemory = GetAttributeValue<uint32_t>(kAttrAcquireToSystemMemory, status) != 0;
    spec.bufferListFlag = toSystemMemory;
    spec.direct = GetAttributeValue<uint32_t>(kAttrDirectBuffers, status) != 0;
    spec.imageFlag = GetAttributeValue<uint32_t>(kAttrImageFlag, status) != 0;
    std::vector<BufferHold> listHolds;
    if (m_bufferList != nullptr) {
        tStatus allocation = 0;
        // One fixed-size entry per list element. This block and the trigger block further down are
        // freed by hand, so any return added after this point has to free them too.
        spec.bufferList.allocate(m_bufferList->GetNumElements() * BufferListElementLayout::kSize, &allocation);
        if (allocation < 0)
            vexa::SetError(status, kErrOutOfMemory);
        spec.bufferSize = m_bufferList->GetBufferSize();
        // The holds stay in this local vector until HoldProgrammedBuffers takes them over. On an
        // early return they go with the vector.
        listHolds = m_bufferList->FillKernelDescription(spec, status);
    }
    const uint32_t size = GetBufferSize(status);
    // Compares the size the list declares with the size the image needs, offsets included, before
    // anything is allocated, locked or programmed.
    if (!vexa::Failed(status) && spec.bufferSize < size)
        vexa::SetError(status, kErrBufferTooSmall);
    // Only an acquisition to system memory writes into the list's elements, so only then does the
    // room in each of them matter.
    if (!vexa::Failed(status) && toSystemMemory && !DriverBuffersFitTheImage(size, status))
        vexa::SetError(status, kErrBufferTooSmall);
    if (vexa::Failed(status)) {
        int32_t own = 0;
        spec.bufferList.free(&own);
        unconfigureCamera();
        return;
    }
    if (!toSystemMemory) {
        // Every step down from board configured freed the buffer of the configuration before, so this one is made
        // for the image as it is now.
        if (m_holdingBuffer == nullptr && boardParts.allocateBuffer != nullptr)
            m_holdingBuffer = boardParts.allocateBuffer(size, 0, *this, status);
        spec.holdingBuffer = m_holdingBuffer;
        spec.holdingBufferSize = size;
    }
    // From here on a failure does not return early. The status runs through the remaining steps,
    // and the block after the snapshot undoes them together.
    if (m_triggerList != nullptr)
        m_triggerList->ConfigureBoardAll(m_handle, status);
    if (m_roi != nullptr)
        m_roi->ConfigureBoard(m_handle, status);

    AcquisitionData acquisition;
    const uint32_t triggers = m_triggerList != nullptr ? m_triggerList->Count() : 0;
    if (triggers != 0) {
        tStatus allocation = 0;
        acquisition.triggers.allocate(triggers * sizeof(TriggerConfiguration), &allocation);
        vexa::MergeStatus(status, allocation < 0 ? kErrOutOfMemory : 0);
    }
    // Must come before StagedFrames, which needs the active quads that this puts into acquisition.
    GetAcquisitionData(acquisition, status);
    const TapData tap = m_tapGeometry != nullptr ? m_tapGeometry->CopyTapData() : TapData{};
    if (!vexa::Failed(status))
        spec.bufferListValue = StagedFrames(spec, acquisition, tap, status);
    ConfigurationData configuration;
    GetConfigurationData(configuration, status);
    // The order is hold, lock, program: the unit has its own hold on the buffers before the kernel
    // locks them, and they are locked before the board is configured to use them.
    HoldProgrammedBuffers(toSystemMemory, std::move(listHolds), status);
    Kernel::LockImageBuffers(m_handle, m_number, spec, status);
    Kernel::ConfigureBoard(m_handle, m_number, spec, acquisition, configuration, status);

    // The delay counts from this configuration, not from the start, and Run waits only for what is
    // left of it. With a delay of 200 ms and a Run that comes 150 ms later, the wait is about 50
    // ms.
    m_settleTimer.reset();
    m_settleTimer.setTimeout(GetAttributeValue<uint32_t>(kAttrConfigDelay, status), kTimerUnitMilliseconds);
    m_settleTimer.start();

    // Copies the values that belong to this configuration, so that a later change of an attribute
    // does not alter what the snapshot says about it.
    m_snapshot.toSystemMemory = toSystemMemory;
    m_snapshot.frameTimeoutMs = GetAttributeValue<uint32_t>(kAttrFrameTimeout, status);
    m_snapshot.offsetPixels = GetAttributeValue<uint32_t>(kAttrImageOffsetX, status);
    m_snapshot.offsetLines = GetAttributeValue<uint32_t>(kAttrImageOffsetY, status);
    m_snapshot.bytesPerPixel = GetAttributeValue<uint32_t>(kAttrBytesPerPixel, status);
    m_snapshot.rowPixels = GetAttributeValue<uint32_t>(kAttrRowPixels, status);

    if (vexa::Failed(status)) {
        int32_t own = 0;
        // The buffers are unlocked before m_programmed is cleared and the holding buffer is freed
        // further down; letting go of them earlier could free memory that is still locked for the
        // board.
        Kernel::UnlockImageBuffers(m_handle, m_number, own);
        own = 0;
        if (m_roi != nullptr)
            m_roi->UnconfigureBoard(m_handle, own);
        own = 0;
        if (m_triggerList != nullptr)
            m_triggerList->UnconfigureBoardAll(m_handle, own);
        m_programmed.clear();
        FreeHoldingBuffer();
        unconfigureCamera();
    }
    // Reached on success and on failure alike. The status is separate so that freeing the blocks
    // cannot change the result of the configuration.
    int32_t own = 0;
    spec.bufferList.free(&own);
    acquisition.triggers.free(&own);
}

void VEXAAcqUnit::ConfigureAcquisition(int32_t& status)
{
    Kernel::ConfigureAcquisition(m_handle, m_number, status);
    if (m_roi != nullptr)
        m_roi->ConfigureAcquisition(m_handle, status);
}

void VEXAAcqUnit::Run(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    // An error recorded in an earlier run must not be taken for one of this run.
    m_acquisitionError = 0;
    // The engine must not start before the delay that ConfigureBoard set going has passed.
    m_settleTimer.waitUntilExpired();
    const bool checkVideo = GetAttributeValue<uint32_t>(kAttrRunChecksVideo, status) != 0;
    Kernel::Run(m_handle, m_number, checkVideo, status);
    if (vexa::Failed(status))
        return;
    // The engine runs: whatever fails from here stops it again with a status of its own.
    const auto stopEngine = [this, &status] {
        CleanUp(status, [this](int32_t& own) { Kernel::Stop(m_handle, m_number, own); });
    };
    AccessManager* access = m_board != nullptr ? &m_board->GetAccessManager() : nullptr;
    // Queues a request and blocks until it reports a thread, then passes the board's access hold
    // to that thread. A null request is skipped without error, and a failed Queue returns before
    // the wait, which would otherwise wait for a request that was not queued.
    const auto handOver = [&](UnitRequest* request) {
        if (request == nullptr)
            return;
        request->Queue(status);
        if (vexa::Failed(status))
            return;
        const uint32_t thread = request->WaitForCompletion();
        if (access != nullptr)
            access->TransferHold(thread);
    };
    uint32_t type = 0, number = 0, polarity = 0;
    // Only whether such a trigger exists counts here; the type, number and polarity it returns are
    // not used. Without an end-of-acquisition trigger the stop trigger request is not handed over.
    if (m_triggerList != nullptr &&
        m_triggerList->FindByAction(TriggerAction::EndOfAcquisition, &type, &number, &polarity))
        handOver(m_stopTriggerRequest);
    if (vexa::Failed(status))
        return stopEngine();
    if (m_board != nullptr && m_board->GetTriggerDriveList() != nullptr)
        m_board->GetTriggerDriveList()->NotifyAcquisitionStarted();
    if (boardParts.notifyPulsesRunning != nullptr)
        boardParts.notifyPulsesRunning(*this, status);
    handOver(m_stopRequest);
    if (vexa::Failed(status))
        stopEngine();
}

void VEXAAcqUnit::Pause(int32_t& status)
{
    // Reports that pausing is not supported, but leaves an error that is already in status as it
    // is.
    if (!vexa::Failed(status))
        status = kErrNotSupported;
}

void VEXAAcqUnit::Resume(int32_t&) {}

void VEXAAcqUnit::Stop(int32_t& status)
{
    // Each part is told even when an earlier one failed (a subclass's own stop may have); the first error is
    // reported.
    CleanUp(status, [this](int32_t& own) { Kernel::Stop(m_handle, m_number, own); });
    CleanUp(status, [this](int32_t& own) {
        if (boardParts.notifyPulsesStopped != nullptr)
            boardParts.notifyPulsesStopped(*this, own);
    });
    // Takes no status, so the drive list is told whatever the two steps above returned.
    if (m_board != nullptr && m_board->GetTriggerDriveList() != nullptr)
        m_board->GetTriggerDriveList()->NotifyAcquisitionStopped();
}

void VEXAAcqUnit::ResetAcquisition(int32_t& status)
{
    Kernel::ResetAcquisition(m_handle, m_number, status);
}

void VEXAAcqUnit::UnconfigureAcquisition(int32_t& status)
{
    // Only the ROI has something to undo here; the kernel's part of ConfigureAcquisition gets no
    // call of its own in this step.
    if (m_roi != nullptr)
        m_roi->UnconfigureAcquisition(m_handle, status);
}

void VEXAAcqUnit::UnconfigureBoard(int32_t& status)
{
    // Undoes ConfigureBoard in reverse: kernel configuration, locks, holds, ROI, triggers and last
    // the holding buffer. Each step runs with its own status, so one failure does not leave the
    // later ones undone.
    CleanUp(status, [this](int32_t& s) { Kernel::UnconfigureBoard(m_handle, m_number, s); });
    CleanUp(status, [this](int32_t& s) { Kernel::UnlockImageBuffers(m_handle, m_number, s); });
    // Unlocked, no buffer is reachable by the board any more.
    m_programmed.clear();
    CleanUp(status, [this](int32_t& s) {
        if (m_roi != nullptr)
            m_roi->UnconfigureBoard(m_handle, s);
    });
    CleanUp(status, [this](int32_t& s) {
        if (m_triggerList != nullptr)
            m_triggerList->UnconfigureBoardAll(m_handle, s);
    });
    // Whatever the attribute reads now: it may have changed since the configuration that made the buffer.
    FreeHoldingBuffer();
}

void VEXAAcqUnit::HoldProgrammedBuffers(bool toSystemMemory, std::vector<BufferHold> listHolds, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    // The holds of a configuration before are gone with its unlock; these last until this one's unlock. What the
    // kernel locks: the receiving elements of a list that the board writes into, else the holding buffer.
    m_programmed.clear();
    if (toSystemMemory) {
        // Moved, so the holds taken while the list was described carry over without a gap in which
        // a buffer is not held. In the other mode they are dropped when this method returns.
        m_programmed = std::move(listHolds);
        return;
    }
    // An empty hold adds nothing and is not reported as an error.
    if (BufferHold held = BufferManager::Hold(m_holdingBuffer); !held.Empty()) {
        // Growing the vector may throw; the exception is turned into a status here, since this
        // code reports errors through status.
        try {
            m_programmed.push_back(std::move(held));
        } catch (const std::bad_alloc&) {
            vexa::SetError(status, kErrOutOfMemory);
        }
    }
}

void VEXAAcqUnit::FreeHoldingBuffer()
{
    // Only the owner's pin goes: while the board is programmed with the buffer, the unit's hold keeps it.
    int32_t own = 0;
    if (m_holdingBuffer != nullptr && boardParts.freeBuffer != nullptr)
        boardParts.freeBuffer(m_holdingBuffer, own);
    // Cleared whatever the free returned, so that a second call does nothing and the next
    // ConfigureBoard allocates a new buffer.
    m_holdingBuffer = nullptr;
}

void VEXAAcqUnit::GiveUpBufferList()
{
    if (m_bufferList == nullptr)
        return;
    m_bufferList->DetachUnit(GetInterfaceId());
    // A list the unit was to dispose of is disposed of with its element buffers kept, and then
    // stays referenced as the retained list so that the next list can take buffers over. A list
    // that is not the unit's to dispose of is only let go.
    if (m_disposeList) {
        m_bufferList->Dispose(ElementBuffers::Keep);
        // At most one list is retained, so the previous one goes before this one takes its place.
        LetGoOfRetainedList();
        m_retainedList = std::move(m_bufferList);
    } else {
        m_bufferList.Reset();
    }
    m_disposeList = false;
}

void VEXAAcqUnit::LetGoOfRetainedList()
{
    m_retainedList.Reset();
}

bool VEXAAcqUnit::ListReleasesBuffer(const void* address) const
{
    // Both lists are asked, because a buffer may still belong to the retained list after another
    // list has replaced it.
    return (m_bufferList != nullptr && m_bufferList->ReleasesBuffer(address)) ||
           (m_retainedList != nullptr && m_retainedList->ReleasesBuffer(address));
}

void VEXAAcqUnit::HandOverBuffer(const void* address)
{
    // Both lists are told, as either may hold the address.
    if (m_bufferList != nullptr)
        m_bufferList->HandOverBuffer(address);
    if (m_retainedList != nullptr)
        m_retainedList->HandOverBuffer(address);
}

bool VEXAAcqUnit::DriverBuffersFitTheImage(uint32_t size, int32_t& status)
{
    if (m_bufferList == nullptr)
        return true;
    // The size counts from the buffer's start; an element's address is where the image begins in it.
    const uint64_t origin = (uint64_t{GetAttributeValue<uint32_t>(kAttrImageOffsetY, status)} *
                                 GetAttributeValue<uint32_t>(kAttrRowPixels, status) +
                             GetAttributeValue<uint32_t>(kAttrImageOffsetX, status)) *
                            GetAttributeValue<uint32_t>(kAttrBytesPerPixel, status);
    // With 10 lines and 100 pixels of offset, rows of 640 and 2 bytes per pixel, origin is (6,400
    // + 100) * 2 = 13,000, so a size of 627,320 leaves 614,320 bytes that each element must offer.
    // The comparison keeps the unsigned subtraction from wrapping.
    const uint64_t fromImage = size > origin ? size - origin : 0;
    // Elements without a receiving position are skipped; the position itself is not used. A failed
    // status ends the loop and still returns true, so the caller must check status as well as the
    // result.
    for (uint32_t i = 0; i < m_bufferList->GetNumElements() && !vexa::Failed(status); ++i) {
        uint32_t position = 0;
        if (m_bufferList->GetReceivingPosition(i, position) &&
            !DriverBufferHasRoom(m_bufferList->GetElementAddress(i), fromImage))
            return false;
    }
    return true;
}

void VEXAAcqUnit::UnvalidateSteps(int32_t& status)
{
    // The list that the unit was configured with stays its own, attached and owned as before, whatever takes the
    // unit down (a setting, a trigger, a write to the list): the next start validates and programs it afresh. It goes
    // when another list replaces it or the unit goes. Only the empty list that validation took in place of none goes.
    if (m_bufferList != nullptr && boardParts.emptyBufferList != nullptr &&
        m_bufferList == boardParts.emptyBufferList())
        m_bufferList.Reset();
    if (m_roi != nullptr)
        m_roi->Unvalidate(status);
    if (m_triggerList != nullptr)
        m_triggerList->UnvalidateAll(status);
    if (m_tapGeometry != nullptr)
        m_tapGeometry->Invalidate();
}

void VEXAAcqUnit::Unvalidate(int32_t& status)
{
    UnvalidateSteps(status);
}

void VEXAAcqUnit::Uninitialize(int32_t&)
{
    // An id of 0 means there is no connection to close. An error from the close is dropped, and
    // the caller's status is left untouched.
    int32_t own = 0;
    if (m_serialConnectionId != 0 && boardParts.closeSerialConnection != nullptr)
        boardParts.closeSerialConnection(m_serialConnectionId, own);
}

void VEXAAcqUnit::Unpreinitialize(int32_t& status)
{
    // The pulses and trigger drives go first, while the unit's ROI, triggers and attributes still
    // exist. The rest is what Preinitialize built.
    if (boardParts.disposePulses != nullptr)
        boardParts.disposePulses(*this, status);
    if (m_board != nullptr && m_board->GetTriggerDriveList() != nullptr)
        m_board->GetTriggerDriveList()->RemoveDrives(m_number, true, status);
    delete m_roi;
    m_roi = nullptr;
    m_triggerList.reset();
    m_attributes.Clear();
}

void VEXAAcqUnit::GetAcquisitionData(AcquisitionData& data, int32_t& status)
{
    if (m_triggerList != nullptr)
        m_triggerList->GetAcquisitionData(data, status);
    if (m_roi != nullptr)
        m_roi->GetConfiguration(data, status);
    const TapData tap = m_tapGeometry != nullptr ? m_tapGeometry->CopyTapData() : TapData{};
    data.rowBytes =
        GetAttributeValue<uint32_t>(kAttrRowPixels, status) * GetAttributeValue<uint32_t>(kAttrBytesPerPixel, status);
    const uint32_t field = GetAttributeValue<uint32_t>(kAttrAcquireField, status);
    // Only 0 and 1 pass through; any other value, such as 3, becomes 2.
    data.fieldMode = field == 0 ? 0 : field == 1 ? 1 : 2;
    // No unit has these two: an absent one reads 0.
    int32_t own = 0;
    // Read with a separate status, so that a missing attribute does not fail the configuration.
    const bool firstFieldOdd = GetAttributeValue<uint32_t>(kAttrFirstFieldOdd, own) != 0;
    own = 0;
    const bool inverted = tap.fieldMode && GetAttributeValue<uint32_t>(kBufItemListBufferSize, own) != 0;
    // Exclusive or: an odd first field gives 1, the same with inversion gives 0, and inversion
    // alone gives 1.
    data.polarity = (firstFieldOdd != inverted) ? 1 : 0;
    // Must follow the polarity above. For an interlaced frame with both fields, the 2 set earlier
    // is replaced by the polarity, and the flag tells the reader of data that fieldMode now means
    // that.
    if (GetAttributeValue<uint32_t>(kAttrFrameFieldMode, status) == 0 && field == kAcquireBothFields) {
        data.fieldMode = data.polarity;
        data.fieldModeIsPolarity = true;
    }
    // Inverted: an attribute of 0 means that the acquisition does wait.
    data.waitsOnTransfers = GetAttributeValue<uint32_t>(kAttrWaitOnAcquiredCount, status) == 0;
    data.controlFlag0C = GetAttributeValue<uint32_t>(kAttrScanType, status) != 0;
    data.fastRearm = GetAttributeValue<uint32_t>(kAttrFastRearm, status) != 0;
    data.pixelsPerLine = static_cast<uint32_t>(tap.quadBounds.width);
    data.lines = static_cast<uint32_t>(tap.quadBounds.height);
    data.bytesPerPixel = tap.bytesPerPixel;
    data.horizontalDivisor = tap.hScale;
    data.verticalDivisor = tap.vScale;
    data.twoField = tap.fieldMode;
    // These are the quads whose active members FrameBytes counts when StagedFrames works out the
    // onboard memory.
    std::copy(std::begin(tap.quads), std::end(tap.quads), std::begin(data.quads));
    data.frameTimeout = GetAttributeValue<uint32_t>(kAttrFrameTimeout, status);
}

// Leaves the configuration just as the caller constructed it.
void VEXAAcqUnit::GetConfigurationData(ConfigurationData&, int32_t&) {}

void VEXAAcqUnit::Configure(UnitBufferList* list, ListDisposal disposal, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    if (IsAcquiring())
        return vexa::SetError(status, kErrAcquisitionInProgress);
    // The unit is taken down before its list changes, so that the old list's buffers are no longer
    // locked for the board when the list is given up.
    ChangeExecutionState(ExecutionState::Initialized, status);
    // A null list is allowed and leaves the unit without one until Validate puts in the empty
    // list. Passing the current list again does not detach it.
    if (list != m_bufferList) {
        // Has to run before m_disposeList is set below, because it still reads the flag that
        // belongs to the old list.
        GiveUpBufferList();
        m_bufferList = ListReference<UnitBufferList>(list);
    } else if (m_bufferList != nullptr && m_disposeList) {
        m_bufferList->Dispose(ElementBuffers::Keep);
    }
    m_disposeList = disposal == ListDisposal::ByUnit;
    // Also done when the same list is configured again, after the flag has been set for the new
    // disposal.
    if (m_bufferList != nullptr)
        m_bufferList->AttachUnit(GetInterfaceId());
    // The new list holds whatever buffers of the retained one it took over; the others go with it.
    if (m_disposeList)
        LetGoOfRetainedList();
}
