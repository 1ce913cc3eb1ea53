#include "vexa/source/User/Board/InstallBoardParts.h"

#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/Kernel/TableEntries.h"
#include "vexa/source/User/Attributes/DefaultAcqUnitAttributeTable.h"
#include "vexa/source/User/Attributes/DefaultBoardAttributeTable.h"
#include "vexa/source/User/Board/BoardParts.h"
#include "vexa/source/User/Board/SerialConnection.h"
#include "vexa/source/User/Board/VEXAAcqUnit.h"
#include "vexa/source/User/Board/VEXABoard.h"
#include "vexa/source/User/Buffer/AcqUnitLookup.h"
#include "vexa/source/User/Buffer/BufferList.h"
#include "vexa/source/User/Buffer/BufferManager.h"
#include "vexa/source/User/CameraAttributes/CameraAttributeList.h"
#include "vexa/source/User/CameraAttributes/CameraFileModel.h"
#include "vexa/source/User/Interrupt/UserModeInterruptHandler.h"
#include "vexa/source/User/ThreadPool/StopRequests.h"
#include "vexa/source/User/ThreadPool/ThreadPool.h"
#include "vexa/source/User/TriggerDrive/TriggerParts.h"

#include "vexa/VexaStatus.h"

#include <new>

namespace {

/// A board's user-mode interrupt handler as the board uses it.
class BoardUserModeInterruptHandler final : public BoardInterruptHandler
{
public:
    BoardUserModeInterruptHandler(VEXABoard& board, VEXADeviceHandle handle, int32_t& status)
        : m_handler(&board, handle, status)
    {}

    void SetUnitWatch(uint32_t unit, uint32_t entryState, uint32_t nextState) override
    {
        m_handler.SetUnitWatch(unit, static_cast<ExecutionState::Enum>(entryState),
                               static_cast<ExecutionState::Enum>(nextState));
    }
    void Suspend() override { m_handler.Suspend(); }
    void Resume() override { m_handler.Resume(); }
    void WaitForAIC(uint32_t unit, BufferNumber target, uint32_t timeoutMs, int32_t& status) override
    {
        m_handler.WaitForAIC(unit, target, timeoutMs, status);
    }
    void WaitForTIC(uint32_t unit, BufferNumber target, uint32_t timeoutMs, int32_t& status) override
    {
        m_handler.WaitForTIC(unit, target, timeoutMs, status);
    }
    void WaitForExecutionState(uint32_t unit, uint32_t state, uint32_t mode, uint32_t timeoutMs,
                               int32_t& status) override
    {
        if (mode > ExecutionStateWaitMode::IsNotIn)
            return vexa::SetError(status, kErrInvalidArgument);
        m_handler.WaitForExecutionState(unit, static_cast<ExecutionState::Enum>(state),
                                        static_cast<ExecutionStateWaitMode::Enum>(mode), timeoutMs, status);
    }
    void WaitForPrimaryEngineStopped(uint32_t unit, uint32_t timeoutMs, int32_t& status) override
    {
        m_handler.WaitForPrimaryEngineStopped(unit, timeoutMs, status);
    }
    void WaitForAcquisitionEngineStopped(uint32_t unit, uint32_t timeoutMs, int32_t& status) override
    {
        m_handler.WaitForAcquisitionEngineStopped(unit, timeoutMs, status);
    }
    void RequestUnitCheck(uint32_t unit) override { m_handler.RequestUnitCheck(unit); }
    /// The unit arms its frame-start interrupt with its own option.
    void WaitForFrameStart(uint32_t unit, uint32_t, uint32_t timeoutMs, int32_t& status) override
    {
        m_handler.WaitForFrameStart(unit, timeoutMs, status);
    }
    void WaitForTrigger(uint32_t unit, TriggerPinType::Enum pinType, uint32_t line, uint32_t wantedState,
                        uint32_t timeoutMs, int32_t& status) override
    {
        m_handler.WaitForTrigger(unit, pinType, line, static_cast<TriggerWaitState::Enum>(wantedState), timeoutMs,
                                 status);
    }
    bool PollInterruptInfo(uint32_t unit, int32_t& status) override
    {
        return m_handler.PollInterruptInfo(unit, status);
    }

private:
    UserModeInterruptHandler m_handler;
};

/// One of a unit's two stop requests, queued on the module's thread pool.
template <typename Request>
class UnitStopRequest final : public UnitRequest
{
public:
    UnitStopRequest(VEXAAcqUnit& unit, int32_t& status) : m_request(&unit, status) {}
    void Queue(int32_t& status) override { ThreadPool::QueueRequest(&m_request, status); }
    uint32_t WaitForCompletion() override { return m_request.WaitForCompletion(); }

private:
    Request m_request;
};

template <typename T, typename... Arguments>
T* Make(int32_t& status, Arguments&&... arguments)
{
    T* made = new (std::nothrow) T(std::forward<Arguments>(arguments)..., status);
    if (made == nullptr)
        vexa::SetError(status, kErrOutOfMemory);
    return made;
}

BoardInterruptHandler* CreateInterruptHandler(VEXABoard& board, VEXADeviceHandle handle, int32_t& status)
{
    return Make<BoardUserModeInterruptHandler>(status, board, handle);
}

UnitRequest* CreateStopRequest(VEXAAcqUnit& unit, int32_t& status)
{
    return Make<UnitStopRequest<StopRequest>>(status, unit);
}

UnitRequest* CreateStopTriggerRequest(VEXAAcqUnit& unit, int32_t& status)
{
    return Make<UnitStopRequest<StopTriggerRequest>>(status, unit);
}

void* AllocateUnitBuffer(uint32_t size, uint32_t where, VEXAAcqUnit& unit, int32_t& status)
{
    // No call hands the holding buffer's address to the caller: its owner's pin is the unit's alone.
    void* buffer = BufferManager::AllocateBuffer(size, where != 0, &unit, status);
    BufferManager::NotYetHandedOut(buffer);
    return buffer;
}

void FreeUnitBuffer(void* address, int32_t&)
{
    BufferManager::FreeBuffer(address);
}

void FreeBuffersOfUnit(uint32_t interfaceId)
{
    BufferManager::FreeBuffersOfAcqUnit(interfaceId);
}

UnitBufferList* EmptyBufferList()
{
    return BufferList::emptyBufferList;
}

UnitCameraList* CreateCameraAttributeList(VEXAAcqUnit& unit, int32_t& status)
{
    return Make<CameraAttributeList>(status, &unit);
}

UnitCameraList* CreateCameraActionList(VEXAAcqUnit& unit, const char* name, int32_t& status)
{
    return Make<CameraActionList>(status, &unit, name);
}

/// Runs an operation on the registered connection of that id; false, with nothing done, for an id that is not
/// registered (a unit's own connection can be closed by the export).
template <typename Operation>
bool WithSerialConnection(uint32_t id, Operation&& operation)
{
    SerialConnection* connection = SerialConnection::Find(id);
    if (connection == nullptr)
        return false;
    operation(*connection);
    connection->Release();
    return true;
}

uint32_t CreateSerialConnection(VEXADeviceHandle handle, uint32_t port, int32_t& status)
{
    SerialConnection* connection = SerialConnection::Create(handle, port, status);
    if (connection == nullptr)
        return 0;
    // It stays registered, with no reference, until its unit removes it.
    const uint32_t id = connection->GetId();
    connection->Release();
    return id;
}

bool OpenSerialConnection(uint32_t id, const SerialConfigStruct& config, int32_t& status)
{
    return WithSerialConnection(id, [&](SerialConnection& connection) { connection.Open(config, status); });
}

bool CloseSerialConnection(uint32_t id, int32_t& status)
{
    return WithSerialConnection(id, [&](SerialConnection& connection) { connection.Close(status); });
}

bool RemoveSerialConnection(uint32_t id)
{
    return WithSerialConnection(id, [](SerialConnection& connection) { connection.RemoveFromRegistry(); });
}

bool SerialRead(uint32_t id, char* destination, uint32_t& count, uint32_t timeoutMs, const KPString& terminator,
                bool useTerminator, int32_t& status)
{
    return WithSerialConnection(id, [&](SerialConnection& connection) {
        connection.Read(destination, count, timeoutMs, terminator, useTerminator, status);
    });
}

bool SerialWrite(uint32_t id, const char* source, uint32_t& count, uint32_t timeoutMs, int32_t& status)
{
    return WithSerialConnection(
        id, [&](SerialConnection& connection) { connection.Write(source, count, timeoutMs, status); });
}

bool SerialFlush(uint32_t id, int32_t& status)
{
    return WithSerialConnection(id, [&](SerialConnection& connection) { connection.Flush(status); });
}

/// A unit found through the registry, with the board reference and hold that the lookup took.
class RegistryUnitReference final : public AcqUnitReference
{
public:
    explicit RegistryUnitReference(ScopedBoardReference reference) : m_reference(std::move(reference)) {}
    AcqUnitServices& GetUnit() override { return *m_reference.GetAcqUnit(); }

private:
    ScopedBoardReference m_reference;
};

std::unique_ptr<AcqUnitReference> FindRegisteredUnit(uint32_t publicId)
{
    ScopedBoardReference reference = VEXABoard::FindByPublicId(publicId);
    if (!reference || reference.GetAcqUnit() == nullptr)
        return nullptr;
    return std::make_unique<RegistryUnitReference>(std::move(reference));
}

} // namespace

void InstallBoardParts()
{
    boardParts.defaultAcqUnitTable = &DefaultAcqUnitAttributeTable;
    InstallTriggerParts();
    boardParts.createInterruptHandler = &CreateInterruptHandler;
    boardParts.createStopRequest = &CreateStopRequest;
    boardParts.createStopTriggerRequest = &CreateStopTriggerRequest;
    boardParts.allocateBuffer = &AllocateUnitBuffer;
    boardParts.freeBuffer = &FreeUnitBuffer;
    boardParts.freeBuffersOfAcqUnit = &FreeBuffersOfUnit;
    boardParts.leaveBuffersOfAcqUnit = &BufferManager::LeaveBuffersOfAcqUnit;
    boardParts.driverBufferRoom = &BufferManager::RoomFrom;
    boardParts.emptyBufferList = &EmptyBufferList;
    boardParts.createCameraAttributeList = &CreateCameraAttributeList;
    boardParts.createCameraActionList = &CreateCameraActionList;
    boardParts.createSerialConnection = &CreateSerialConnection;
    boardParts.openSerialConnection = &OpenSerialConnection;
    boardParts.closeSerialConnection = &CloseSerialConnection;
    boardParts.removeSerialConnection = &RemoveSerialConnection;
    boardParts.serialRead = &SerialRead;
    boardParts.serialWrite = &SerialWrite;
    boardParts.serialFlush = &SerialFlush;
    InstallAcqUnitLookup(&FindRegisteredUnit);
    InstallCameraModelFactory(&CameraFileModel::Create);
}

const char* MissingBoardPart()
{
#define VEXA_PART(field) VEXA_TABLE_ENTRY(boardParts, field)
    const TableEntry parts[] = {
        VEXA_PART(defaultAcqUnitTable),
        VEXA_PART(createInterruptHandler),
        VEXA_PART(createEncoderManager),
        VEXA_PART(deleteEncoderManager),
        VEXA_PART(createEncoderCounter),
        VEXA_PART(setEncoderCounter),
        VEXA_PART(installEncoderScaler),
        VEXA_PART(destroyEncoderScaler),
        VEXA_PART(createThirdGenPulseImp),
        VEXA_PART(deletePulseImp),
        VEXA_PART(createCameraAttributeList),
        VEXA_PART(createCameraActionList),
        VEXA_PART(createStopRequest),
        VEXA_PART(createStopTriggerRequest),
        VEXA_PART(notifyPulsesRunning),
        VEXA_PART(notifyPulsesStopped),
        VEXA_PART(disposePulses),
        VEXA_PART(allocateBuffer),
        VEXA_PART(freeBuffer),
        VEXA_PART(freeBuffersOfAcqUnit),
        VEXA_PART(leaveBuffersOfAcqUnit),
        VEXA_PART(driverBufferRoom),
        VEXA_PART(emptyBufferList),
        VEXA_PART(createSerialConnection),
        VEXA_PART(openSerialConnection),
        VEXA_PART(closeSerialConnection),
        VEXA_PART(removeSerialConnection),
        VEXA_PART(serialRead),
        VEXA_PART(serialWrite),
        VEXA_PART(serialFlush),
    };
#undef VEXA_PART
    // Every field of the table is a part, and every part is in the list above.
    static_assert(sizeof parts / sizeof parts[0] * sizeof(void (*)()) == sizeof(BoardParts));
    return FirstMissingEntry(parts);
}

void ReleaseBoardParts()
{
    ReleaseDefaultAcqUnitAttributeTable();
    ReleaseDefaultBoardAttributeTable();
}
