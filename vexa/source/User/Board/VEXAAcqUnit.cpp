// The acquisition unit's construction, attribute access and the walk along its ladder of execution states.
#include "vexa/source/User/Board/VEXAAcqUnit.h"

#include "vexa/source/User/Board/ROI.h"
#include "vexa/source/User/Board/VEXABoard.h"

#include "platform/util/ScopeExit.h"

namespace {

/// The camera actions that belong to no attribute value.
constexpr const char* kDefaultActionListName = "DefaultActions";

bool IsLadderState(uint32_t state)
{
    switch (state) {
    case ExecutionState::Unpreinitialized:
    case ExecutionState::Preinitialized:
    case ExecutionState::Initialized:
    case ExecutionState::Validated:
    case ExecutionState::BoardConfigured:
    case ExecutionState::AcquisitionConfigured:
    case ExecutionState::Running:
    case ExecutionState::Paused:
    case ExecutionState::Stopped: return true;
    default: return false;
    }
}

/// One rung of the ladder: the step that leaves `state` for `target`.
struct LadderStep
{
    void (VEXAAcqUnit::*step)(int32_t&) = nullptr;
    bool up = false;
    ExecutionState::Enum next = ExecutionState::Unpreinitialized;
};

// A target in one of these masks sends the unit down from the state above it.
constexpr uint32_t kBelowPreinitialized = ExecutionState::Unpreinitialized;
constexpr uint32_t kBelowInitialized = kBelowPreinitialized | ExecutionState::Preinitialized;
constexpr uint32_t kBelowValidated = kBelowInitialized | ExecutionState::Initialized;
constexpr uint32_t kBelowBoardConfigured = kBelowValidated | ExecutionState::Validated;

LadderStep ChooseStep(ExecutionState::Enum state, uint32_t target)
{
    using namespace ExecutionState;
    const auto wants = [target](uint32_t mask) { return (target & mask) != 0; };
    switch (state) {
    case Unpreinitialized: return {&VEXAAcqUnit::Preinitialize, true, Preinitialized};
    case Preinitialized:
        return wants(kBelowPreinitialized) ? LadderStep{&VEXAAcqUnit::Unpreinitialize, false, Unpreinitialized}
                                           : LadderStep{&VEXAAcqUnit::Initialize, true, Initialized};
    case Initialized:
        return wants(kBelowInitialized) ? LadderStep{&VEXAAcqUnit::Uninitialize, false, Preinitialized}
                                        : LadderStep{&VEXAAcqUnit::Validate, true, Validated};
    case Validated:
        return wants(kBelowValidated) ? LadderStep{&VEXAAcqUnit::Unvalidate, false, Initialized}
                                      : LadderStep{&VEXAAcqUnit::ConfigureBoard, true, BoardConfigured};
    case BoardConfigured:
        return wants(kBelowBoardConfigured)
                   ? LadderStep{&VEXAAcqUnit::UnconfigureBoard, false, Validated}
                   : LadderStep{&VEXAAcqUnit::ConfigureAcquisition, true, AcquisitionConfigured};
    case AcquisitionConfigured:
        return wants(Running | Paused | Stopped)
                   ? LadderStep{&VEXAAcqUnit::Run, true, Running}
                   : LadderStep{&VEXAAcqUnit::UnconfigureAcquisition, false, BoardConfigured};
    case Running:
        return wants(Paused) ? LadderStep{&VEXAAcqUnit::Pause, true, Paused}
                             : LadderStep{&VEXAAcqUnit::Stop, false, Stopped};
    case Paused:
        return wants(Running) ? LadderStep{&VEXAAcqUnit::Resume, true, Running}
                              : LadderStep{&VEXAAcqUnit::Stop, false, Stopped};
    case Stopped: return {&VEXAAcqUnit::ResetAcquisition, false, BoardConfigured};
    }
    return {};
}

} // namespace

VEXAAcqUnit::VEXAAcqUnit(VEXABoard* board, VEXADeviceHandle handle, uint32_t number, int32_t& status)
    : m_board(board), m_handle(handle), m_number(number)
{
    if (boardParts.createSerialConnection != nullptr) {
        const uint32_t id = boardParts.createSerialConnection(handle, number, status);
        if (!vexa::Failed(status))
            m_serialConnectionId = id;
    }
    const auto make = [&status](auto* part) {
        if (part == nullptr)
            vexa::SetError(status, kErrOutOfMemory);
        return part;
    };
    m_tapGeometry.reset(TapDemystifyFactory::Create(this, TapDemystifyKind::Normal, status));
    if (boardParts.createCameraAttributeList != nullptr)
        m_cameraAttributes = make(boardParts.createCameraAttributeList(*this, status));
    if (boardParts.createCameraActionList != nullptr)
        m_defaultActions = make(boardParts.createCameraActionList(*this, kDefaultActionListName, status));
    if (boardParts.createStopRequest != nullptr)
        m_stopRequest = make(boardParts.createStopRequest(*this, status));
    if (boardParts.createStopTriggerRequest != nullptr)
        m_stopTriggerRequest = make(boardParts.createStopTriggerRequest(*this, status));
    if (!vexa::Failed(status))
        return;
    delete m_stopTriggerRequest;
    m_stopTriggerRequest = nullptr;
    delete m_stopRequest;
    m_stopRequest = nullptr;
    delete m_defaultActions;
    m_defaultActions = nullptr;
    delete m_cameraAttributes;
    m_cameraAttributes = nullptr;
    m_tapGeometry.reset();
}

VEXAAcqUnit::~VEXAAcqUnit()
{
    // The unit's lists go before its buffers, so that a buffer that another list still holds stays for that one. The
    // current list stays through the walk down to the lowest state that comes before, and goes here. A close that
    // keeps the resources leaves the buffers of the lists the unit disposes of itself (its setups') to the caller,
    // who was handed their addresses.
    if (!m_freeBuffers) {
        if (m_bufferList != nullptr && m_disposeList)
            m_bufferList->KeepBuffersMadeFor(GetInterfaceId());
        if (m_retainedList != nullptr)
            m_retainedList->KeepBuffersMadeFor(GetInterfaceId());
    }
    GiveUpBufferList();
    LetGoOfRetainedList();
    if (m_freeBuffers && boardParts.freeBuffersOfAcqUnit != nullptr)
        boardParts.freeBuffersOfAcqUnit(GetInterfaceId());
    else if (!m_freeBuffers && boardParts.leaveBuffersOfAcqUnit != nullptr)
        boardParts.leaveBuffersOfAcqUnit(GetInterfaceId());
    delete m_stopTriggerRequest;
    delete m_stopRequest;
    delete m_defaultActions;
    delete m_cameraAttributes;
    // The connection may already be gone: its exported close can remove it.
    if (m_serialConnectionId != 0 && boardParts.removeSerialConnection != nullptr)
        boardParts.removeSerialConnection(m_serialConnectionId);
    delete m_roi;
}

uint32_t VEXAAcqUnit::GetInterfaceId() const
{
    return m_board == nullptr ? 0 : m_board->GetPublicId().Pack(m_number, false);
}

bool VEXAAcqUnit::IsAcquiring() const
{
    return m_state == ExecutionState::Running || m_state == ExecutionState::Paused;
}

void VEXAAcqUnit::ChangeExecutionState(uint32_t state, int32_t& status)
{
    ChangeExecutionState(static_cast<ExecutionState::Enum>(state), status);
}

ExecutionState::Enum VEXAAcqUnit::ChangeExecutionState(ExecutionState::Enum target, int32_t& status)
{
    const ExecutionState::Enum entry = m_state;
    if (!IsLadderState(target)) {
        vexa::SetError(status, kErrInvalidArgument);
        return entry;
    }
    const auto runs = [](ExecutionState::Enum state) {
        return state == ExecutionState::Running || state == ExecutionState::Paused;
    };
    // A walk that comes to Run starts a run: towards running or paused, or towards stopped from below, which runs
    // first and then stops. From here to the end of the run the list refuses every change. One that came after the
    // unit validated the list takes the unit back, so that it runs on what it validates and programs now.
    const bool comesToRun =
        !runs(entry) && (runs(target) || (target == ExecutionState::Stopped && entry != ExecutionState::Stopped));
    const bool starts = comesToRun && m_bufferList != nullptr;
    if (starts && m_bufferList->BeginRun(GetInterfaceId()) == ListSinceValidation::Changed &&
        m_state > ExecutionState::Initialized)
        ChangeExecutionState(ExecutionState::Initialized, status);
    if (m_board != nullptr)
        VEXABoard::AddRef(m_board, true);
    m_busy = true;
    // Also when a step throws: the state stays where the walk was.
    const util::ScopeExit done([this, &runs, entry, starts] {
        m_busy = false;
        if (m_bufferList != nullptr && !runs(m_state) && (runs(entry) || starts))
            m_bufferList->EndRun(GetInterfaceId());
        if (m_board != nullptr)
            VEXABoard::Release(m_board);
    });
    BoardInterruptHandler* handler = m_board == nullptr ? nullptr : m_board->GetInterruptHandler();
    while (m_state != target && IsLadderState(m_state)) {
        const LadderStep rung = ChooseStep(m_state, target);
        if (rung.up && vexa::Failed(status))
            break;
        if (!rung.up && handler != nullptr)
            handler->SetUnitWatch(m_number, entry, rung.next);
        int32_t stepStatus = 0;
        (this->*rung.step)(stepStatus);
        vexa::MergeStatus(status, stepStatus);
        if (rung.up && vexa::Failed(status))
            break;
        const bool run = rung.step == &VEXAAcqUnit::Run;
        if (run && handler != nullptr)
            handler->Suspend();
        m_state = rung.next;
        if (rung.up && handler != nullptr)
            handler->SetUnitWatch(m_number, entry, m_state);
        if (run && handler != nullptr)
            handler->Resume();
    }
    return entry;
}

Attribute* VEXAAcqUnit::GetAttribute(uint32_t id) const
{
    return m_attributes.Lookup(id, kAttrInvalidU32);
}

void VEXAAcqUnit::GetAttributeKeys(AttributeKey* keys, uint32_t* count, int32_t& status) const
{
    m_attributes.GetKeys(keys, count, status);
}

void VEXAAcqUnit::InitializeAttributeMap(std::vector<AttributeKey>& keys, int32_t& status) const
{
    m_attributes.CopyInto(keys, status);
}

void VEXAAcqUnit::WriteAttributes(FILE* stream, int32_t& status) const
{
    m_attributes.WriteToStream(stream, status);
}

void VEXAAcqUnit::ReadAttributes(FILE* stream, int32_t& status)
{
    m_attributes.ReadFromStream(stream, status);
}

void VEXAAcqUnit::RecreateROI(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    delete m_roi;
    m_roi = CreateROI(status);
}

void VEXAAcqUnit::SetTapDemystify(uint32_t kind, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    // The new object first: a kind the factory refuses leaves the old geometry in place.
    int32_t own = 0;
    std::unique_ptr<TapDemystify> created(TapDemystifyFactory::Create(this, kind, own));
    if (created == nullptr || vexa::Failed(own))
        return vexa::SetError(status, vexa::Failed(own) ? own : kErrBadTapDemystifyType);
    m_tapGeometry = std::move(created);
}

QVVEXAShared::Rect VEXAAcqUnit::EvaluateROI(const QVVEXAShared::Rect& rect) const
{
    return m_roi == nullptr ? rect : m_roi->Evaluate(rect);
}

const void* VEXAAcqUnit::GetUserLUT(int32_t& status)
{
    vexa::SetError(status, kErrResourceUnavailable);
    return nullptr;
}

void CloneCameraActionList(VEXAAcqUnit& unit, const UnitCameraList& source, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    UnitCameraList* clone = source.Clone(unit, status);
    if (vexa::Failed(status)) {
        delete clone;
        return;
    }
    if (clone != nullptr && !clone->IsActionList()) {
        delete clone;
        clone = nullptr;
    }
    unit.ReplaceDefaultActionList(clone);
}
