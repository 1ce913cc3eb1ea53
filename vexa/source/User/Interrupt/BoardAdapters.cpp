#include "vexa/source/User/Interrupt/BoardAdapters.h"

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

#include "vexa/VexaStatus.h"
#include "vexa/VexaStatusRules.h"

#include <new>

BoardServicesOf::BoardServicesOf(VEXABoard& board) : m_board(board)
{
    m_units.resize(board.GetConfigurationInfo().numAcqUnits);
}

BoardServicesOf::~BoardServicesOf() = default;

BoardAccess& BoardServicesOf::GetBoardAccess()
{
    return m_board.GetAccessManager();
}

uint32_t BoardServicesOf::GetNumAcqUnits() const
{
    return static_cast<uint32_t>(m_units.size());
}

AcqUnitServices* BoardServicesOf::FindAcqUnitServices(uint32_t unitNumber)
{
    if (unitNumber >= m_units.size() || !m_board.HasAcqUnit(unitNumber))
        return nullptr;
    VEXAAcqUnit* unit = m_board.GetAcqUnit(unitNumber);
    if (unit == nullptr)
        return nullptr;
    if (m_units[unitNumber] == nullptr)
        m_units[unitNumber] = std::make_unique<AcqUnitServicesOf>(*unit, this);
    else
        m_units[unitNumber]->Rebind(*unit);
    return m_units[unitNumber].get();
}

uint32_t BoardServicesOf::GetTriggerState(TriggerPinType::Enum pinType, int32_t& status)
{
    return m_board.GetTriggerState(pinType, status);
}

void BoardServicesOf::EnableTrigChangedInterrupt(TriggerPinType::Enum pinType, uint32_t line, int32_t& status)
{
    m_board.EnableTrigChangedInterrupt(pinType, line, status);
}

void BoardServicesOf::ReleaseTrigChangedInterrupt(TriggerPinType::Enum pinType, uint32_t line, int32_t& status)
{
    m_board.ReleaseTrigChangedInterrupt(pinType, line, status);
}

bool BoardServicesOf::CanAddressAbove4GB() const
{
    return m_board.CanAddressAbove4GB();
}

AcqUnitServicesOf::AcqUnitServicesOf(VEXAAcqUnit& unit, BoardServicesOf* board) : m_unit(&unit), m_board(board)
{
    if (m_board == nullptr && unit.GetBoard() != nullptr) {
        m_ownBoard = std::make_unique<BoardServicesOf>(*unit.GetBoard());
        m_board = m_ownBoard.get();
    }
}

AcqUnitServicesOf::~AcqUnitServicesOf() = default;

uint32_t AcqUnitServicesOf::GetExecutionState() const
{
    return m_unit->GetExecutionState();
}

void AcqUnitServicesOf::ChangeExecutionState(uint32_t state, int32_t& status)
{
    m_unit->ChangeExecutionState(state, status);
}

AttributeMap& AcqUnitServicesOf::GetAttributeMap()
{
    return m_unit->GetAttributeMap();
}

uint32_t AcqUnitServicesOf::GetUnitNumber() const
{
    return m_unit->GetUnitNumber();
}

uint32_t AcqUnitServicesOf::GetInterfaceId() const
{
    return m_unit->GetInterfaceId();
}

BoardServices& AcqUnitServicesOf::GetBoardServices()
{
    return *m_board;
}

void AcqUnitServicesOf::EnableAICChangedInterrupt(BufferNumber target, int32_t& status)
{
    m_unit->EnableAICChangedInterrupt(target, status);
}

void AcqUnitServicesOf::ReleaseAICChangedInterrupt(int32_t& status)
{
    m_unit->ReleaseAICChangedInterrupt(status);
}

void AcqUnitServicesOf::EnableTICChangedInterrupt(BufferNumber target, int32_t& status)
{
    m_unit->EnableTICChangedInterrupt(target, status);
}

void AcqUnitServicesOf::ReleaseTICChangedInterrupt(int32_t& status)
{
    m_unit->ReleaseTICChangedInterrupt(status);
}

void AcqUnitServicesOf::EnableFrameStartInterrupt(int32_t& status)
{
    m_unit->EnableFrameStartInterrupt(status);
}

void AcqUnitServicesOf::ReleaseFrameStartInterrupt(int32_t& status)
{
    m_unit->ReleaseFrameStartInterrupt(status);
}

BufferNumber AcqUnitServicesOf::GetLastAcquiredBufferNum(int32_t& status)
{
    return m_unit->GetLastAcquiredBufferNum(status);
}

BufferNumber AcqUnitServicesOf::GetLastTransferredBufferNum(int32_t& status)
{
    return m_unit->GetLastTransferredBufferNum(status);
}

void AcqUnitServicesOf::SetAcquisitionError(int32_t error)
{
    m_unit->SetAcquisitionError(error);
}

void AcqUnitServicesOf::QueueStopWait(uint32_t timeoutMs, int32_t& status)
{
    m_unit->QueueStopWait(timeoutMs, status);
}

void AcqUnitServicesOf::QueueStopTriggerWait(uint32_t timeoutMs, int32_t& status)
{
    m_unit->QueueStopTriggerWait(timeoutMs, status);
}

void AcqUnitServicesOf::WaitForBuffer(BufferNumber& number, uint32_t timeoutMsPerBuffer, bool mustExist,
                                      int32_t& status)
{
    m_unit->WaitForBuffer(number, timeoutMsPerBuffer, mustExist, status);
}

void AcqUnitServicesOf::StopOnTrigger()
{
    m_unit->StopOnTrigger();
}

uint32_t AcqUnitServicesOf::GetVHAHeight(uint32_t elementIndex, int32_t& status)
{
    return m_unit->GetVHAHeight(elementIndex, status);
}

SessionBuffer& AcqUnitServicesOf::GetSessionBuffer(SessionBufferMode::Enum mode)
{
    return BufferManager::SessionBufferOf(m_unit->GetInterfaceId(), mode);
}

void* AllocateSessionBuffer(uint32_t size, SessionBufferMode::Enum mode, VEXAAcqUnit& unit, int32_t& status)
{
    AcqUnitServicesOf services(unit);
    return AllocateSessionBuffer(size, mode, services, status);
}

namespace {

/// A board's user-mode interrupt handler as the board uses it.
class BoardUserModeInterruptHandler final : public BoardInterruptHandler
{
public:
    BoardUserModeInterruptHandler(VEXABoard& board, VEXADeviceHandle handle, int32_t& status)
        : m_services(board), m_handler(&m_services, handle, status)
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
    BoardServicesOf m_services;
    UserModeInterruptHandler m_handler;
};

/// One of a unit's two stop requests, queued on the module's thread pool.
template <typename Request>
class UnitStopRequest final : public UnitRequest
{
public:
    UnitStopRequest(VEXAAcqUnit& unit, int32_t& status) : m_services(unit), m_request(&m_services, status) {}
    void Queue(int32_t& status) override { ThreadPool::QueueRequest(&m_request, status); }
    uint32_t WaitForCompletion() override { return m_request.WaitForCompletion(); }

private:
    AcqUnitServicesOf m_services;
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
    AcqUnitServicesOf services(unit);
    return BufferManager::AllocateBuffer(size, where != 0, &services, status);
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
    explicit RegistryUnitReference(ScopedBoardReference reference)
        : m_reference(std::move(reference)), m_services(*m_reference.GetAcqUnit())
    {}
    AcqUnitServices& GetUnit() override { return m_services; }

private:
    ScopedBoardReference m_reference;
    AcqUnitServicesOf m_services;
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
    boardParts.createInterruptHandler = &CreateInterruptHandler;
    boardParts.createStopRequest = &CreateStopRequest;
    boardParts.createStopTriggerRequest = &CreateStopTriggerRequest;
    boardParts.allocateBuffer = &AllocateUnitBuffer;
    boardParts.freeBuffer = &FreeUnitBuffer;
    boardParts.freeBuffersOfAcqUnit = &FreeBuffersOfUnit;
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
