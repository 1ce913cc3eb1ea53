#include "vexa/source/User/Board/VEXABoard.h"

#include "vexa/source/Kernel/KernelCall.h"
#include "vexa/source/User/Attributes/DefaultBoardAttributeTable.h"
#include "vexa/source/User/Board/VEXAAcqUnit.h"

#include "platform/ksl/Thread.h"

#include <new>

BoardParts boardParts;

namespace {

/// Physical memory above this many bytes reaches past what a device with 32-bit addressing can address safely.
constexpr uint64_t kPhysMemLimit32 = 0xC0000000;

} // namespace

VEXABoard::VEXABoard(VEXADeviceHandle handle, const ConfigurationInfo& configuration, bool firstOpen, int32_t& status)
    : m_accessManager(status), m_handle(handle), m_configuration(configuration), m_firstOpen(firstOpen)
{
    m_physMemLimit32 = tKSLSysInfo::getPlatformPointerSizeInBytes() > 4 && configuration.addressing64Bit == 0 &&
                       tKSLSysInfo::getPhysicalMemorySize() > kPhysMemLimit32;
    Register();
    m_openUnits.reserve(configuration.numAcqUnits);
    m_closingUnits.reserve(configuration.numAcqUnits);
}

VEXABoard::~VEXABoard()
{
    // Null once Destroy has ended the service, as it does for every board the registry made.
    StopInterruptService();
    m_attributes.Clear();
    m_triggerDrives.reset();
    if (m_encoderManager != nullptr && boardParts.deleteEncoderManager != nullptr)
        boardParts.deleteEncoderManager(m_encoderManager);
    int32_t local = 0;
    Kernel::ReleaseDevice(m_handle, local);
}

void VEXABoard::Destroy(VEXABoard* board)
{
    board->StopInterruptService();
    delete board;
}

void VEXABoard::StopInterruptService()
{
    // Its thread ends with it.
    delete m_interruptHandler;
    m_interruptHandler = nullptr;
}

void VEXABoard::FinishConstruction(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    // The thread calls the board's own operations when it serves, so it starts only once the board is whole.
    if (boardParts.createInterruptHandler != nullptr) {
        m_interruptHandler = boardParts.createInterruptHandler(*this, m_handle, status);
        if (m_interruptHandler == nullptr || vexa::Failed(status)) {
            vexa::SetError(status, kErrOutOfMemory);
            StopInterruptService();
            return;
        }
    }
    // The list owns the prototype from here on, and refuses a null one.
    m_triggerDrives.reset(new (std::nothrow) TriggerDriveList(CreatePrototypeTriggerDrive(), status));
    if (m_triggerDrives == nullptr)
        vexa::SetError(status, kErrOutOfMemory);
    m_attributes.Build(static_cast<BoardAttributeOwner*>(this), DefaultBoardAttributeTable(),
                       GetDefaultAttributeEntry(), status);
    if (boardParts.createEncoderManager != nullptr) {
        m_encoderManager = boardParts.createEncoderManager(*this, m_handle, status);
        if (m_encoderManager == nullptr)
            vexa::SetError(status, kErrOutOfMemory);
    }
    if (!vexa::Failed(status)) {
        // The manager takes the counter, and deletes it when the status holds an error.
        EncoderCounter* counter = CreateEncoderCounter(status);
        if (counter != nullptr && m_encoderManager != nullptr && boardParts.setEncoderCounter != nullptr)
            boardParts.setEncoderCounter(*m_encoderManager, counter, status);
    }
    if (!vexa::Failed(status))
        return;
    if (m_encoderManager != nullptr && boardParts.deleteEncoderManager != nullptr)
        boardParts.deleteEncoderManager(m_encoderManager);
    m_encoderManager = nullptr;
    m_attributes.Clear();
    m_triggerDrives.reset();
}

AcqUnitServices* VEXABoard::FindAcqUnitServices(uint32_t unit)
{
    return GetAcqUnit(unit);
}

PulseImp* VEXABoard::CreatePulseImp(const PulseConfig&, uint32_t, int32_t& status)
{
    vexa::SetError(status, kErrResourceUnavailable);
    return nullptr;
}

void VEXABoard::GenerateClock(double, int32_t& status)
{
    vexa::SetError(status, kErrResourceUnavailable);
}

uint32_t VEXABoard::GetNumIOPins(TriggerPinType::Enum pinType) const
{
    switch (pinType) {
    case TriggerPinType::ExternalTrigger: return m_configuration.numExternalTriggerLines;
    case TriggerPinType::Qlnk: return m_configuration.numQlnkLines;
    case TriggerPinType::IsoInput: return m_configuration.numIsoInputs;
    case TriggerPinType::IsoOutput: return m_configuration.numIsoOutputs;
    default: return 0;
    }
}

bool VEXABoard::IsPinValid(TriggerPinType::Enum pinType, uint32_t line) const
{
    return line < GetNumIOPins(pinType);
}

uint32_t VEXABoard::GetTriggerState(TriggerPinType::Enum pinType, int32_t& status)
{
    if (!IsPinValid(pinType, 0)) {
        vexa::SetError(status, kErrBadTriggerLine);
        return 0;
    }
    return Kernel::GetTrigState(m_handle, pinType, status);
}

void VEXABoard::WriteAttributes(FILE* stream, int32_t& status)
{
    m_attributes.WriteToStream(stream, status);
}

void VEXABoard::ReadAttributes(FILE* stream, int32_t& status)
{
    m_attributes.ReadFromStream(stream, status);
}

void VEXABoard::DriveTrigger(uint32_t unit, TriggerPinType::Enum pinType, uint32_t line, uint32_t source,
                             uint32_t polarity, int32_t& status)
{
    if (m_triggerDrives != nullptr)
        m_triggerDrives->Drive(unit, pinType, line, source, static_cast<Polarity::Enum>(polarity), status);
}

void VEXABoard::RemoveTriggerDrive(TriggerPinType::Enum pinType, uint32_t line, int32_t& status)
{
    if (m_triggerDrives != nullptr)
        m_triggerDrives->RemoveDrive(pinType, line, status);
}

void VEXABoard::ClearTriggerDrives(uint32_t unit, int32_t& status)
{
    if (m_triggerDrives != nullptr)
        m_triggerDrives->RemoveDrives(unit, false, status);
}
