// One acquisition channel of a board: its attributes, camera model, triggers, region of interest, tap geometry,
// buffer list and stop requests, and the ladder of execution states along which it is configured, run and stopped.
#pragma once

#include "vexa/source/Kernel/Interface/KernelTypes.h"
#include "vexa/source/User/Attributes/AcqUnitAttributeOwner.h"
#include "vexa/source/User/Attributes/AttributeMap.h"
#include "vexa/source/User/Board/BoardParts.h"
#include "vexa/source/User/Buffer/BufferHold.h"
#include "vexa/source/User/Buffer/ListReference.h"
#include "vexa/source/User/Interrupt/AcqUnitServices.h"
#include "vexa/source/User/Interrupt/UMIWaits.h"
#include "vexa/source/User/TapDemystify/TapDemystify.h"
#include "vexa/source/User/TriggerDrive/AcquisitionTriggerList.h"
#include "vexa/source/User/TriggerDrive/TriggerHosts.h"

#include "vexa/shared/KPString.h"
#include "vexa/shared/Rect.h"
#include "vexa/shared/TimeoutTimer.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

class VEXABoard;
class ROI;

/// Requested buffer numbers with a meaning of their own.
/// An element index that names no element.
inline constexpr uint32_t kNoBufferIndex = 0xFFFFFFFF;

namespace BufferRequest {
inline constexpr BufferNumber kNone = 0xFFFFFFFF;
inline constexpr BufferNumber kLast = 0xFFFFFFFE;
inline constexpr BufferNumber kOldest = 0xFFFFFFFD;
inline constexpr BufferNumber kNext = 0xFFFFFFFC;
} // namespace BufferRequest

class VEXAAcqUnit : public AcqUnitServices, public TriggerUnitHost, public TapGeometryHost
{
public:
    using BufferNumberGetter = BufferNumber (VEXAAcqUnit::*)(int32_t&);
    using BufferWait = void (BoardInterruptHandler::*)(uint32_t, BufferNumber, uint32_t, int32_t&);

    VEXAAcqUnit(VEXABoard* board, VEXADeviceHandle handle, uint32_t number, int32_t& status);
    virtual ~VEXAAcqUnit();
    VEXAAcqUnit(const VEXAAcqUnit&) = delete;
    VEXAAcqUnit& operator=(const VEXAAcqUnit&) = delete;

    // The ladder.
    /// Walks the unit to `target` one step at a time; the state the unit was in when the call began. A target that is
    /// no state of the ladder is refused with 0xBFF6009D.
    ExecutionState::Enum ChangeExecutionState(ExecutionState::Enum target, int32_t& status);
    bool IsBusy() const { return m_busy; }
    bool IsAcquiring() const;

    // Attributes.
    Attribute* GetAttribute(uint32_t id) const;
    template <typename T>
    T GetAttributeValue(uint32_t id, int32_t& status) const
    {
        TypedAttribute<T>* attribute = m_attributes.LookupTyped<T>(id);
        if (attribute == nullptr) {
            vexa::SetError(status, kErrAttributeNotSupported);
            return ZeroValue<T>();
        }
        return attribute->Get(status);
    }
    template <typename T>
    void SetAttributeValue(uint32_t id, const T& value, int32_t& status)
    {
        TypedAttribute<T>* attribute = m_attributes.LookupTyped<T>(id);
        if (attribute == nullptr)
            return vexa::SetError(status, kErrAttributeNotSupported);
        attribute->Set(value, status);
    }
    void GetAttributeKeys(AttributeKey* keys, uint32_t* count, int32_t& status) const;
    void InitializeAttributeMap(std::vector<AttributeKey>& keys, int32_t& status) const;
    void WriteAttributes(FILE* stream, int32_t& status) const;
    void ReadAttributes(FILE* stream, int32_t& status);

    uint32_t GetNumber() const { return m_number; }
    VEXABoard* GetBoard() const { return m_board; }
    VEXADeviceHandle GetHandle() const { return m_handle; }
    void SetFreeBuffersFlag() { m_freeBuffers = true; }
    void RecreateROI(int32_t& status);
    void SetTapDemystify(uint32_t kind, int32_t& status) override;
    /// The unit's tap geometry; null only while a failed construction unwinds.
    TapDemystify* GetTapDemystify() const { return m_tapGeometry.get(); }
    /// The unit's acquisition triggers, from Preinitialize to Unpreinitialize; null outside.
    AcquisitionTriggerList* GetTriggerList() const { return m_triggerList.get(); }
    UnitCameraList* GetCameraAttributeList() const { return m_cameraAttributes; }
    UnitCameraList* GetDefaultActionList() const { return m_defaultActions; }
    ROI* GetROI() const { return m_roi; }
    UnitBufferList* GetBufferList() const { return m_bufferList.get(); }
    int32_t GetAcquisitionError() const { return m_acquisitionError; }
    /// Set by the interrupt handler when the kernel reports an error of this unit's acquisition.
    void SetAcquisitionError(int32_t error) override { m_acquisitionError = error; }
    uint32_t GetSerialConnectionId() const { return m_serialConnectionId; }
    void* GetHoldingBuffer() const { return m_holdingBuffer; }
    const KPString& GetSerialErrorText() const { return m_serialErrorText; }
    /// Installs `list` as the default action list and deletes the old one.
    void ReplaceDefaultActionList(UnitCameraList* list);

    // Lifecycle helpers.
    uint32_t GetBufferSize(int32_t& status);
    /// Attaches a caller's buffer list, which stays the unit's, whatever takes the unit down, until another list
    /// replaces it or the unit goes; with `dispose` the unit disposes it when it lets it go.
    void Configure(UnitBufferList* list, ListDisposal disposal, int32_t& status);
    /// The list the unit uses, or the one it was last given to dispose of, frees the driver buffer at `address` when it
    /// goes (its release flag): the driver made that buffer for the session, and the next setup may take it over.
    bool ListReleasesBuffer(const void* address) const;
    /// The list being set up takes over the driver buffer at `address` that the unit's lists free when they go: from
    /// now on only the new list frees it, so that the buffer keeps its owner's pin when the old list goes.
    void HandOverBuffer(const void* address);
    /// False when `address` lies in a driver buffer with less than `bytes` from there to its end. The size of other
    /// memory is known only to its caller, who must make it large enough.
    static bool DriverBufferHasRoom(const void* address, uint64_t bytes);

    // Waits.
    BufferNumber ResolveBufferNumber(BufferNumberGetter getter, BufferNumber& requested, bool mustExist,
                                     int32_t& status);
    void WaitForBufferEvent(BufferWait wait, BufferNumberGetter getter, BufferNumber& requested, uint32_t timeoutMs,
                            bool mustExist, int32_t& status);
    void WaitForBufferTransferred(BufferNumber requested, uint32_t timeoutMs, bool mustExist, int32_t& status);
    void WaitForBufferAcquired(BufferNumber requested, uint32_t timeoutMs, bool mustExist, int32_t& status);
    /// Works on a copy: the caller's number is left as it was.
    void WaitForBuffer(BufferNumber& requested, uint32_t timeoutMs, bool mustExist, int32_t& status) override;
    void WaitForExecutionState(uint32_t mode, uint32_t timeoutMs, int32_t& status);
    /// Waits until the unit has stopped after one pass over a list of `buffers` buffers: one time-out per buffer, as
    /// long as buffers come, so a camera that stands still ends it after one time-out.
    void WaitForListAcquired(uint32_t buffers, uint32_t timeoutMsPerBuffer, int32_t& status);
    void WaitForRunning(uint32_t mode, uint32_t timeoutMs, int32_t& status);
    void QueueStopWait(uint32_t timeoutMs, int32_t& status) override;
    void QueueStopTriggerWait(uint32_t timeoutMs, int32_t& status) override;
    void StopOnTrigger() override;
    void WaitForFrameStart(uint32_t value, uint32_t timeoutMs, int32_t& status);
    virtual void WaitForTriggerState(TriggerPinType::Enum pinType, uint32_t line, uint32_t wantedState,
                                     uint32_t timeoutMs, int32_t& status);

    // Buffer numbers and indexes.
    BufferNumber GetLastAcquiredBufferNum(int32_t& status) override;
    BufferNumber GetLastTransferredBufferNum(int32_t& status) override;
    uint32_t GetLastAcquiredBufferIndex(int32_t& status) override;
    uint32_t GetLastTransferredBufferIndex(int32_t& status) override;
    uint32_t GetLastBufferIndex(int32_t& status) override;
    BufferNumber GetLastBufferNum(int32_t& status) override;

    // Interrupt arming.
    void EnableTICChangedInterrupt(BufferNumber target, int32_t& status) override;
    void EnableAICChangedInterrupt(BufferNumber target, int32_t& status) override;
    /// Run whatever the status holds, so that an armed interrupt is always given back.
    void ReleaseTICChangedInterrupt(int32_t& status) override;
    void ReleaseAICChangedInterrupt(int32_t& status) override;

    // Kernel queries.
    uint32_t GetVHAHeight(uint32_t index, int32_t& status) override;
    uint32_t GetAcquisitionStopCount(int32_t& status) override;
    uint32_t GetLostFramesList(uint32_t* destination, uint32_t capacity, int32_t& status);
    uint32_t GetRAMSize(uint32_t selector, int32_t& status) override;

    // Triggers; refused while running or paused, and a configured unit is first stepped down to initialized.
    void ConfigureTriggerTimed(uint32_t type, uint32_t number, uint32_t action, uint32_t polarity, double delay,
                               uint32_t delayUnits, int32_t& status);
    void RemoveTrigger(uint32_t type, uint32_t number, int32_t& status);
    void ClearTriggers(int32_t& status);

    // The camera serial link.
    void SerialRead(char* destination, uint32_t& count, uint32_t timeoutMs, bool useTerminator, int32_t& status);
    void SerialWrite(const char* source, uint32_t& count, uint32_t timeoutMs, int32_t& status);
    void SerialFlush(int32_t& status);
    void SetSerialErrorMessage(const KPString& text, int32_t& status);

    // Buffer access and copies.
    void* ExamineBuffer(BufferNumber& requested, BufferNumber& resultNumber, uint32_t& resultIndex,
                        OverwriteMode::Enum mode, int32_t& status);
    void ReleaseBuffer(int32_t& status);
    void GetOnboardBuffer(BufferNumber& requested, BufferNumber& resultNumber, uint32_t& resultIndex,
                          OverwriteMode::Enum mode, int32_t& status);
    /// Where a copy of an area of the image reads and writes, from the unit's attributes.
    struct RectCopy
    {
        uint64_t rowBytes = 0;
        uint32_t lines = 0;
        uint64_t sourceStart = 0, sourceStride = 0;
        uint64_t destinationStart = 0, destinationStride = 0;
        /// The bytes from the destination's start to the end of the last row written.
        uint64_t DestinationBytes() const;
    };
    RectCopy PlanRectCopy(const QVVEXAShared::Rect& area, uint32_t destinationRowPixels, int32_t& status);
    void CopyRect(void* destination, const void* source, const RectCopy& plan, int32_t& status);
    /// Where a copy writes: the memory, its rows in pixels, the pin that the caller took of it for the copy's length
    /// and, when the caller knows it, its size in bytes.
    struct CopyDestination
    {
        void* address = nullptr;
        uint32_t rowPixels = 0;
        const BufferHold& pin;
        std::optional<uint64_t> bytes = std::nullopt;
    };
    /// A destination too small for what the copy would write is refused, as a driver buffer or by the size the caller
    /// gave. The destination is written only through its pin: one revoked before the image could be written leaves
    /// it untouched and fails with 0xBFF6001E.
    void CopyBufferArea(BufferNumber requested, const QVVEXAShared::Rect& area, const CopyDestination& destination,
                        BufferNumber& resultNumber, uint32_t& resultIndex, OverwriteMode::Enum mode, int32_t& status);
    void CopyArea(uint32_t index, const QVVEXAShared::Rect& area, void* destination, uint32_t destinationRowPixels,
                  int32_t& status);
    void CopyBuffer(uint32_t index, void* destination, int32_t& status);
    void Grab(BufferNumber requested, void* destination, BufferNumber& resultNumber, uint32_t& resultIndex,
              OverwriteMode::Enum mode, int32_t& status);

    // Virtual operations of the unit classes.
    virtual const void* GetUserLUT(int32_t& status);
    virtual void Preinitialize(int32_t& status);
    virtual void Initialize(int32_t& status);
    virtual void Validate(int32_t& status);
    virtual void ConfigureBoard(int32_t& status);
    virtual void ConfigureAcquisition(int32_t& status);
    virtual void Run(int32_t& status);
    virtual void Pause(int32_t& status);
    virtual void Resume(int32_t& status);
    virtual void Stop(int32_t& status);
    virtual void ResetAcquisition(int32_t& status);
    virtual void UnconfigureAcquisition(int32_t& status);
    virtual void UnconfigureBoard(int32_t& status);
    virtual void Unvalidate(int32_t& status);
    virtual void Uninitialize(int32_t& status);
    virtual void Unpreinitialize(int32_t& status);
    virtual ROI* CreateROI(int32_t& status) = 0;
    virtual AcquisitionTrigger* CreatePrototypeAcquisitionTrigger() = 0;
    virtual void GetAcquisitionData(AcquisitionData& data, int32_t& status);
    virtual void GetConfigurationData(ConfigurationData& data, int32_t& status);

    // The faces that the buffer, interrupt, trigger and tap-geometry code see.
    BoardServices& GetBoardServices() override;
    /// Kept by the buffer manager under the unit's interface id until the unit's buffers are freed.
    SessionBuffer& GetSessionBuffer(SessionBufferMode::Enum mode) override;
    TriggerBoardHost& GetTriggerBoard() override;
    QVVEXAShared::Rect EvaluateROI(const QVVEXAShared::Rect& rect) const override;

    // AcqUnitAttributeOwner.
    uint32_t GetExecutionState() const override { return m_state; }
    void ChangeExecutionState(uint32_t state, int32_t& status) override;
    AttributeMap& GetAttributeMap() override { return m_attributes; }
    uint32_t GetUnitNumber() const override { return m_number; }
    uint32_t GetInterfaceId() const override;
    AttributeMap& GetBoardAttributeMap() override;
    EncoderManagerInterface* GetEncoderManager() override;
    CurrentBufferListInfo GetCurrentBufferList() override;
    bool GetBufferListElementCount(uint32_t publicId, uint32_t& count) override;
    uint32_t GetAcquisitionTriggerCount() const override;
    bool HasTriggerAction(TriggerAction::Enum action) const override;
    uint32_t CountTapValidRects() override;
    Rect GetFittedAcqWindow(const Rect& window, int32_t& status) override;
    Rect FitAcqWindow(const Rect& requested, const Rect& window, uint32_t hScale, uint32_t vScale,
                      int32_t& status) override;
    Rect FitRect(const Rect& requested, const Rect& window, uint32_t hScale, uint32_t vScale, bool shrink,
                 bool sizeFirst, int32_t& status) override;

    /// The acquisition snapshot that ConfigureBoard writes for the buffer services.
    struct Snapshot
    {
        bool toSystemMemory = false;
        uint32_t frameTimeoutMs = 0;
        uint32_t offsetPixels = 0;
        uint32_t offsetLines = 0;
        uint32_t bytesPerPixel = 0;
        uint32_t rowPixels = 0;
    };
    const Snapshot& GetSnapshot() const { return m_snapshot; }

protected:
    /// The bodies of the base steps that subclasses call before their own work.
    void UnvalidateSteps(int32_t& status);
    /// Frames the staged acquisition keeps in memory; 0xBFF6004D when board memory cannot hold the list.
    uint32_t StagedFrames(const ImageSpec& spec, const AcquisitionData& data, const TapData& tapData, int32_t& status);

private:
    /// Holds every driver buffer that the coming lock gives the board to write: the receiving elements of the list
    /// when the board writes into it, held by the very reading of the list that the kernel's copy came from, else
    /// the holding buffer.
    void HoldProgrammedBuffers(bool toSystemMemory, std::vector<BufferHold> listHolds, int32_t& status);
    void FreeHoldingBuffer();
    /// No element that receives an image lies in a driver buffer too small for the image of `size` bytes, which the
    /// acquisition would write past its end.
    bool DriverBuffersFitTheImage(uint32_t size, int32_t& status);
    /// The unit stops using its list: a list it disposes of itself (a setup's) leaves the container and is kept as
    /// the retained list until the next list has taken over its buffers; any other only loses the unit's reference.
    void GiveUpBufferList();
    /// Drops the unit's reference to the retained list, which then ends unless another holder keeps it.
    void LetGoOfRetainedList();
    /// The trigger operations' gate; false when the trigger call must not follow.
    bool TriggerGate(int32_t& status);
    /// The offset of the image in a buffer, in bytes.
    uint64_t OriginOffsetBytes() const;

    VEXABoard* m_board;
    VEXADeviceHandle m_handle;
    bool m_freeBuffers = false;
    uint32_t m_number;
    AttributeMap m_attributes;
    ExecutionState::Enum m_state = ExecutionState::Unpreinitialized;
    bool m_busy = false;
    std::unique_ptr<TapDemystify> m_tapGeometry;
    std::unique_ptr<AcquisitionTriggerList> m_triggerList;
    UnitCameraList* m_cameraAttributes = nullptr;
    UnitCameraList* m_defaultActions = nullptr;
    UnitRequest* m_stopRequest = nullptr;
    UnitRequest* m_stopTriggerRequest = nullptr;
    ROI* m_roi = nullptr;
    ListReference<UnitBufferList> m_bufferList;
    bool m_disposeList = false;
    /// The list to dispose of that another list replaced: its buffers stay until the unit is given another list to
    /// dispose of or goes, since the caller holds their addresses and may hand them to the next setup.
    ListReference<UnitBufferList> m_retainedList;
    /// The holding buffer of an acquisition into on-board memory. Its owner's pin is the unit's alone (no call hands
    /// its address out): it goes when the unit steps down from board configured, or with the unit.
    void* m_holdingBuffer = nullptr;
    /// What the board may write, from before the kernel locks it until after it is unlocked.
    std::vector<BufferHold> m_programmed;
    int32_t m_acquisitionError = 0;
    TimeoutTimer<tTimerTimebaseEfficient> m_settleTimer;
    uint32_t m_serialConnectionId = 0;
    Snapshot m_snapshot;
    KPString m_serialErrorText;
    /// What `GetSessionBuffer` lends while the buffer manager keeps no record.
    SessionBuffer m_unkeptSessionBuffer;
};

/// Replaces the unit's default action list by a copy of `source`.
void CloneCameraActionList(VEXAAcqUnit& unit, const UnitCameraList& source, int32_t& status);
