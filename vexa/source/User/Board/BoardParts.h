// What the boards and their acquisition units need of the parts that other subsystems build: the interrupt handler,
// buffer lists and buffers, stop requests, pulses, encoders, the serial link and the camera model. Each part is an
// interface that the part's own class implements, and each is made through a factory of `boardParts`, filled at
// start-up. The module gives every entry and refuses to load when one is missing (`MissingBoardPart`); a program that
// builds boards from some of the parts only leaves the others out, and the steps that use them skip them. The tap
// geometry, the acquisition triggers and the trigger drives are the units' and boards' own members.
#pragma once

#include "vexa/source/Kernel/Interface/KernelTypes.h"
#include "vexa/source/User/Attributes/AttributeMap.h"
#include "vexa/source/User/Buffer/BufferHold.h"

#include "vexa/shared/KPString.h"
#include "vexa/shared/Rect.h"

#include <cstdint>
#include <optional>
#include <vector>

class VEXABoard;
class VEXABoardThirdGen;
class VEXAAcqUnit;
class AcqUnitServices;
class EncoderCounter;
class EncoderManager;
class EncoderScaler;
class PulseImp;
struct PulseConfig;

/// The board's user-mode interrupt handler: the waits that it serves and the ladder steps that it is told about.
class BoardInterruptHandler
{
public:
    virtual ~BoardInterruptHandler() = default;
    /// The pair (state when the walk began, state just reached), before a down step and after an up step.
    virtual void SetUnitWatch(uint32_t unit, uint32_t entryState, uint32_t nextState) = 0;
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    virtual void WaitForAIC(uint32_t unit, BufferNumber target, uint32_t timeoutMs, int32_t& status) = 0;
    virtual void WaitForTIC(uint32_t unit, BufferNumber target, uint32_t timeoutMs, int32_t& status) = 0;
    virtual void WaitForExecutionState(uint32_t unit, uint32_t state, uint32_t mode, uint32_t timeoutMs,
                                       int32_t& status) = 0;
    virtual void WaitForPrimaryEngineStopped(uint32_t unit, uint32_t timeoutMs, int32_t& status) = 0;
    virtual void WaitForAcquisitionEngineStopped(uint32_t unit, uint32_t timeoutMs, int32_t& status) = 0;
    /// Ends the unit's pending primary-engine-stopped wait at the handler's next wake-up.
    virtual void RequestUnitCheck(uint32_t unit) = 0;
    virtual void WaitForFrameStart(uint32_t unit, uint32_t value, uint32_t timeoutMs, int32_t& status) = 0;
    virtual void WaitForTrigger(uint32_t unit, TriggerPinType::Enum pinType, uint32_t line, uint32_t wantedState,
                                uint32_t timeoutMs, int32_t& status) = 0;
    /// Fetches fresh interrupt news; true when the kernel reports the unit's primary engine stopped.
    virtual bool PollInterruptInfo(uint32_t unit, int32_t& status) = 0;
};

/// What a unit about to run learns of its list: whether the list changed after the unit last validated it.
enum class ListSinceValidation
{
    Unchanged,
    Changed,
};

/// Who disposes of the list that a unit is configured with: its caller, or the unit once it lets the list go.
enum class ListDisposal
{
    ByCaller,
    ByUnit,
};

/// What the dispose of a list does with the driver buffers of its elements: leaves them to their owners, or has each
/// element free its buffers when the list goes.
enum class ElementBuffers
{
    Keep,
    FreeWithList
};

/// A counted list of image buffers, as an acquisition unit uses it; kept through a ListReference.
class UnitBufferList
{
public:
    /// Takes the list out of use; with ElementBuffers::FreeWithList the driver's buffers of its elements are freed.
    virtual void Dispose(ElementBuffers buffers) = 0;
    /// A unit uses the list from its configure until it lets the list go; several units may use one list at once.
    virtual void AttachUnit(uint32_t interfaceId) = 0;
    virtual void DetachUnit(uint32_t interfaceId) = 0;
    virtual void Validate(AcqUnitServices& unit, int32_t& status) = 0;
    /// The kernel copy of the elements, the receiving count and the loop flag, and a hold on the driver buffer of
    /// every receiving element: one reading of the list, so that the unit pins exactly what the kernel is given.
    virtual std::vector<BufferHold> FillKernelDescription(ImageSpec& spec, int32_t& status) = 0;
    /// The unit is about to run on the list: until EndRun every change of the list is refused. A list that changed
    /// after the unit's last validation has to be validated and programmed afresh before the unit runs.
    virtual ListSinceValidation BeginRun(uint32_t interfaceId) = 0;
    /// The unit runs on the list no longer.
    virtual void EndRun(uint32_t interfaceId) = 0;
    virtual uint32_t GetBufferSize() const = 0;
    /// The buffers that receive images before the list loops or stops.
    virtual uint32_t CountBuffersToAcquire() const = 0;
    /// Some element loops back (command 2).
    virtual bool Loops() const = 0;
    virtual uint32_t BufferNumberToIndex(uint32_t ringPosition, int32_t& status) const = 0;
    virtual uint32_t GetNumElements() const = 0;
    virtual uint32_t GetPublicId() const = 0;
    /// Some element is a buffer in the board's own memory.
    virtual bool ContainsUnallocatedBuffer() const = 0;
    /// The element's buffer address, read under the list's lock.
    virtual void* GetElementAddress(uint32_t index) const = 0;
    /// The element's place among the receiving elements; false for one that receives no image.
    virtual bool GetReceivingPosition(uint32_t index, uint32_t& position) const = 0;
    /// Some element frees the driver buffer at `address` when the list goes (its release flag).
    virtual bool ReleasesBuffer(const void* address) const = 0;
    /// Another list takes over the driver buffer at `address`, with the freeing of it: this list no longer frees it.
    virtual void HandOverBuffer(const void* address) = 0;
    /// The driver buffers made for the unit of that interface id that the list would free when it goes stay
    /// allocated instead: the unit that disposes of the list closes without freeing its resources.
    virtual void KeepBuffersMadeFor(uint32_t interfaceId) = 0;

protected:
    ~UnitBufferList() = default;

private:
    template <typename List>
    friend class ListReference;
    // The count, moved only by ListReference.
    virtual void AddRef() = 0;
    /// The last release destroys the list.
    virtual void Release() = 0;
};

/// One request that a unit hands to the thread pool.
class UnitRequest
{
public:
    virtual ~UnitRequest() = default;
    virtual void Queue(int32_t& status) = 0;
    /// Waits until a pool thread has taken the request; that thread's id.
    virtual uint32_t WaitForCompletion() = 0;
};

/// A camera attribute list or camera action list of a unit.
class UnitCameraList
{
public:
    virtual ~UnitCameraList() = default;
    virtual void Initialize(int32_t& status) = 0;
    virtual void ConfigureBoard(int32_t& status) = 0;
    virtual void UnconfigureBoard(int32_t& status) = 0;
    /// A copy for `unit`; action lists only.
    virtual UnitCameraList* Clone(VEXAAcqUnit& unit, int32_t& status) const = 0;
    virtual bool IsActionList() const = 0;
};

/// The factories and services of the parts, every one a function pointer.
struct BoardParts
{
    DefaultAttributeTable (*defaultAcqUnitTable)() = nullptr;

    BoardInterruptHandler* (*createInterruptHandler)(VEXABoard& board, VEXADeviceHandle handle,
                                                     int32_t& status) = nullptr;
    /// The encoder manager with a counter when the board has an encoder; the manager deletes what it was given.
    EncoderManager* (*createEncoderManager)(VEXABoard& board, VEXADeviceHandle handle, int32_t& status) = nullptr;
    void (*deleteEncoderManager)(EncoderManager* manager) = nullptr;
    EncoderCounter* (*createEncoderCounter)(EncoderManager& manager) = nullptr;
    void (*setEncoderCounter)(EncoderManager& manager, EncoderCounter* counter, int32_t& status) = nullptr;
    /// Installs a new scaler of the unit; 0xBFF60003 when none can be made.
    void (*installEncoderScaler)(EncoderManager& manager, uint32_t unit, int32_t& status) = nullptr;
    void (*destroyEncoderScaler)(EncoderManager& manager, uint32_t unit) = nullptr;
    PulseImp* (*createThirdGenPulseImp)(VEXAAcqUnit* unit, VEXADeviceHandle handle, const PulseConfig& config,
                                        uint32_t slot, int32_t& status) = nullptr;
    void (*deletePulseImp)(PulseImp* pulse) = nullptr;

    UnitCameraList* (*createCameraAttributeList)(VEXAAcqUnit& unit, int32_t& status) = nullptr;
    UnitCameraList* (*createCameraActionList)(VEXAAcqUnit& unit, const char* name, int32_t& status) = nullptr;
    UnitRequest* (*createStopRequest)(VEXAAcqUnit& unit, int32_t& status) = nullptr;
    UnitRequest* (*createStopTriggerRequest)(VEXAAcqUnit& unit, int32_t& status) = nullptr;

    /// The pulses of a unit: told when it runs and stops, disposed when it goes down.
    void (*notifyPulsesRunning)(VEXAAcqUnit& unit, int32_t& status) = nullptr;
    void (*notifyPulsesStopped)(VEXAAcqUnit& unit, int32_t& status) = nullptr;
    void (*disposePulses)(VEXAAcqUnit& unit, int32_t& status) = nullptr;

    /// Buffers of the buffer manager, kept under the unit's interface id; one that allocateBuffer makes is the unit's
    /// alone, and freeBuffer drops its owner's pin.
    void* (*allocateBuffer)(uint32_t size, uint32_t where, VEXAAcqUnit& unit, int32_t& status) = nullptr;
    void (*freeBuffer)(void* address, int32_t& status) = nullptr;
    void (*freeBuffersOfAcqUnit)(uint32_t interfaceId) = nullptr;
    /// A unit that goes without freeing its resources: the buffers it never handed to the caller go all the same.
    void (*leaveBuffersOfAcqUnit)(uint32_t interfaceId) = nullptr;
    /// The bytes from `address` to the end of the buffer of the buffer manager that it lies in; nothing for memory
    /// that the driver did not make, whose size only its caller knows.
    std::optional<uint32_t> (*driverBufferRoom)(const void* address) = nullptr;
    /// The list a unit validates against when it has none of its own; the caller takes a reference.
    UnitBufferList* (*emptyBufferList)() = nullptr;

    /// The serial connections of units, by id. Every call but create answers false when the id is no longer
    /// registered.
    uint32_t (*createSerialConnection)(VEXADeviceHandle handle, uint32_t port, int32_t& status) = nullptr;
    bool (*openSerialConnection)(uint32_t id, const SerialConfigStruct& config, int32_t& status) = nullptr;
    bool (*closeSerialConnection)(uint32_t id, int32_t& status) = nullptr;
    bool (*removeSerialConnection)(uint32_t id) = nullptr;
    bool (*serialRead)(uint32_t id, char* destination, uint32_t& count, uint32_t timeoutMs, const KPString& terminator,
                       bool useTerminator, int32_t& status) = nullptr;
    bool (*serialWrite)(uint32_t id, const char* source, uint32_t& count, uint32_t timeoutMs,
                        int32_t& status) = nullptr;
    bool (*serialFlush)(uint32_t id, int32_t& status) = nullptr;
};

extern BoardParts boardParts;

/// The name of the first entry of `boardParts` that is not given, or null when every one is.
const char* MissingBoardPart();
