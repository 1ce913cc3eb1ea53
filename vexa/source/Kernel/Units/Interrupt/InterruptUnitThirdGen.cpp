/*
 * Handles the interrupts of the third-generation board in two stages. The primary stage reads the
 * status registers, switches off sources that would keep firing, and ORs what it saw into pending
 * words, one for the device and one per acquisition unit. The secondary stage empties those words
 * and passes the bits to handlers, which serve the serial and transfer units and report frame
 * starts, errors and engine stops to the user-mode collector. InstallResolvers must be called
 * after construction to connect both stages to the bus, and the destructor disconnects them. The
 * enable and disable methods are the hardware side of the counting in the base class.
 */
#include "vexa/source/Kernel/Units/Interrupt/InterruptUnitThirdGen.h"

#include "vexa/source/Kernel/Chips/Registers.h"
#include "vexa/source/Kernel/Interface/DeviceLayer.h"
#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/Kernel/Units/AcqTrans/AcqTransUnitThirdGen.h"

#include "vexa/VexaStatus.h"

#include "platform/ksl/Bus.h"

namespace Fpga = Registers::ThirdGenFPGA;

namespace {

/// The transfer units' acquisition mode in which an engine stop is the primary one.
constexpr uint32_t kPrimaryStopMode = 1;

/// Acquisition error conditions that the unit's own sources report.
constexpr uint32_t kConditionAcqError1 = 1;
// Device-wide, so it is reported once for each acquisition unit.
constexpr uint32_t kConditionDeviceError = 2;
constexpr uint32_t kConditionAcqError3 = 3;
constexpr uint32_t kConditionLightingShortCircuit = 4;
constexpr uint32_t kConditionAcqError5 = 5;

/// Writes every unit's interrupt-enable register, unit 0 with its own bits, and reads the first back so that the
/// writes have reached the board.
void WriteIntEnables(RegisterReaderWriter* registers, uint32_t units, uint32_t unit0Bits, uint32_t otherUnitBits)
{
    if (registers == nullptr)
        return;
    // Each write gets a fresh status, so a failure on one unit does not keep the next from being
    // written.
    for (uint32_t unit = 0; unit < units; ++unit) {
        int32_t local = 0;
        registers->Write32(Fpga::Unit(unit, Fpga::IntEnable), unit == 0 ? unit0Bits : otherUnitBits, local);
    }
    int32_t local = 0;
    registers->Read32(Fpga::Unit(0, Fpga::IntEnable), local);
}

} // namespace

// Only prepares the resolvers; no interrupt arrives through them until InstallResolvers registers
// them. The handlers capture this object, so it has to stay at its address.
InterruptUnitThirdGen::InterruptUnitThirdGen(VEXADevice* device, KSLInterruptResolver::Function primary,
                                             int32_t& status)
    : InterruptUnit(device, status), m_fpga(device != nullptr ? device->GetThirdGenFPGA() : nullptr),
      m_primary(std::move(primary)), m_secondary([this] { return SecondaryResolver(); })
{
    for (std::atomic<uint32_t>& pending : m_unitPending)
        pending = 0;
    // Handlers run in the order they are added: device-wide bits first, then unit 0, then unit 1.
    AddSecondaryHandler([this](uint32_t bits) { SecondaryNonAcqUnitInterrupt(bits); },
                        [this]() -> std::atomic<uint32_t>& { return m_devicePending; }, status);
    // A handler is added for the largest possible number of units. On a smaller device the extra
    // pending words stay 0, because the primary stage fills only those of units that exist.
    for (uint32_t unit = 0; unit < kMaxAcqUnits; ++unit)
        AddSecondaryHandler([this, unit](uint32_t bits) { SecondaryAcqUnitInterrupt(unit, bits); },
                            [this, unit]() -> std::atomic<uint32_t>& { return m_unitPending[unit]; }, status);
}

InterruptUnitThirdGen::~InterruptUnitThirdGen()
{
    // The bus was given the addresses of m_primary and m_secondary, so the registration has to end
    // before these members are destroyed.
    RemoveResolvers();
}

void InterruptUnitThirdGen::InstallResolvers(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    iBus* bus = Device() != nullptr ? Device()->GetBus() : nullptr;
    // Without a bus nothing is registered and the status is left unchanged, so a good status does
    // not prove that the resolvers are installed.
    if (bus == nullptr)
        return;
    m_registration =
        bus->installInterruptResolvers(kBusInterruptLineDevice, kBusInterruptShared, &m_primary, &m_secondary, &status);
}

void InterruptUnitThirdGen::RemoveResolvers()
{
    // A registration of 0 means none, which makes a second call, or a call without an earlier
    // install, do nothing.
    if (m_registration == 0)
        return;
    if (iBus* bus = Device() != nullptr ? Device()->GetBus() : nullptr)
        bus->removeInterruptResolvers(m_registration);
    m_registration = 0;
}

RegisterReaderWriter* InterruptUnitThirdGen::Registers() const
{
    return m_fpga != nullptr ? &m_fpga->GetReaderWriter() : nullptr;
}

uint32_t InterruptUnitThirdGen::NumAcqUnits() const
{
    // The clamp keeps unit numbers within the pending words, which are set up for kMaxAcqUnits
    // units.
    return Device() != nullptr ? std::min(Device()->GetNumAcqUnits(), kMaxAcqUnits) : 0;
}

void InterruptUnitThirdGen::AddSecondaryHandler(Handler handler, PendingAccessor pending, int32_t& status)
{
    if (!m_handlers.Append({std::move(handler), std::move(pending)}))
        vexa::SetError(status, kErrOutOfMemory);
}

// A write changes only the sources whose bits it carries, so the source is written alone, with no
// read of the register and no effect on the other sources.
void InterruptUnitThirdGen::SwitchOn(uint32_t unit, uint32_t source, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    if (RegisterReaderWriter* registers = Registers())
        registers->Write32(Fpga::Unit(unit, Fpga::IntEnable), source, status);
}

// Uses its own status, so it works after an earlier error and also from the primary stage, where
// no caller's status exists. The disable bit sits one above the source's bit: source 0x4 is
// switched off by writing 0x8.
void InterruptUnitThirdGen::SwitchOff(uint32_t unit, uint32_t source)
{
    int32_t local = 0;
    if (RegisterReaderWriter* registers = Registers())
        registers->Write32(Fpga::Unit(unit, Fpga::IntEnable), Fpga::IntBits::Off(source), local);
}

void InterruptUnitThirdGen::EnableAcqUnitInterrupts(uint32_t unit, int32_t& status)
{
    SwitchOn(unit, Fpga::IntBits::kAcqUnit, status);
}

void InterruptUnitThirdGen::DisableAcqUnitInterrupts(uint32_t unit, int32_t&)
{
    SwitchOff(unit, Fpga::IntBits::kAcqUnit);
}

void InterruptUnitThirdGen::EnableFrameStart(uint32_t unit, uint32_t, int32_t& status)
{
    SwitchOn(unit, Fpga::IntBits::kFrameStart, status);
}

void InterruptUnitThirdGen::DisableFrameStart(uint32_t unit, int32_t&)
{
    SwitchOff(unit, Fpga::IntBits::kFrameStart);
}

void InterruptUnitThirdGen::EnableLightingShortCircuit(uint32_t, int32_t&) {}
void InterruptUnitThirdGen::DisableLightingShortCircuit(uint32_t, int32_t&) {}

void InterruptUnitThirdGen::EnableTrigChanged(TriggerPinType::Enum type, uint32_t line, uint32_t, int32_t& status)
{
    if (m_fpga == nullptr)
        return;
    switch (type) {
    case TriggerPinType::ExternalTrigger: m_fpga->EnableExtTrigInterrupt(line, status); break;
    case TriggerPinType::Qlnk: m_fpga->EnableQLNKInterrupt(line, status); break;
    case TriggerPinType::IsoInput: m_fpga->EnableIsoInInterrupt(line, status); break;
    case TriggerPinType::IsoOutput: m_fpga->EnableIsoOutInterrupt(line, status); break;
    // Other pin types leave the status untouched, so the shared count of the base class still goes
    // up while no hardware is switched.
    default: break;
    }
}

void InterruptUnitThirdGen::DisableTrigChanged(TriggerPinType::Enum type, uint32_t line, int32_t&)
{
    if (m_fpga == nullptr)
        return;
    // An off switch: it runs, and reports nothing, whatever the caller's status holds.
    int32_t local = 0;
    switch (type) {
    case TriggerPinType::ExternalTrigger: m_fpga->DisableExtTrigInterrupt(line, local); break;
    case TriggerPinType::Qlnk: m_fpga->DisableQLNKInterrupt(line, local); break;
    case TriggerPinType::IsoInput: m_fpga->DisableIsoInInterrupt(line, local); break;
    case TriggerPinType::IsoOutput: m_fpga->DisableIsoOutInterrupt(line, local); break;
    default: break;
    }
}

// Register failures do not reach the caller's status, so StartThemUp keeps its claim whatever the
// writes do.
void InterruptUnitThirdGen::StartThemUpInternal(int32_t&)
{
    WriteIntEnables(Registers(), NumAcqUnits(), Fpga::IntBits::kStartUnit0, Fpga::IntBits::kStartOtherUnit);
}

void InterruptUnitThirdGen::ShutThemDownInternal(int32_t&)
{
    WriteIntEnables(Registers(), NumAcqUnits(), Fpga::IntBits::kShutUnit0, Fpga::IntBits::kShutOtherUnit);
}

// Returns whether any known source was recorded. The line is installed as shared, so false says
// that the interrupt was not this device's.
bool InterruptUnitThirdGen::PrimaryThirdGenResolver()
{
    RegisterReaderWriter* registers = Registers();
    if (registers == nullptr)
        return false;
    int32_t local = 0;
    // Read once and used for both the device-wide bits and unit 0 below, so both come from the
    // same snapshot.
    const uint32_t status0 = registers->Read32(Fpga::Unit(0, Fpga::IntStatus), local);

    bool recorded = false;
    uint32_t deviceBits = 0;
    if (status0 & Fpga::IntBits::kTriggerLines) {
        // The trigger changes are latched here in the primary stage; ServiceTrigChanged deals with
        // them later in the secondary stage.
        m_fpga->LatchTrigChanged();
        deviceBits |= Fpga::IntBits::kTriggerLines;
    }
    // The device-wide error source needs the interrupt disable of an extra chip that no device of this driver has.
    if (status0 & Fpga::IntBits::kDeviceError)
        deviceBits |= Fpga::IntBits::kDeviceError;
    // ORed in, not stored, because another interrupt can come before the secondary stage has
    // emptied the word. Pending 0x1 followed by 0x1000 gives 0x1001, and one handler call serves
    // both; repeats of the same source merge into one.
    m_devicePending.fetch_or(deviceBits);
    recorded = deviceBits != 0;

    for (uint32_t unit = 0; unit < NumAcqUnits(); ++unit) {
        local = 0;
        const uint32_t s = unit == 0 ? status0 : registers->Read32(Fpga::Unit(unit, Fpga::IntStatus), local);
        uint32_t bits = 0;
        if (s != 0) {
            m_fpga->SaveBoardHealth(unit);
            if (s & Fpga::IntBits::kSerial) {
                if (SerialUnit* serial = Device()->GetSerialUnit(unit))
                    serial->PrimaryISR();
                bits |= Fpga::IntBits::kSerial;
            }
        }
        // The sources that would fire again until served are switched off here; the deferred stage reports them.
        if (s & Fpga::IntBits::kLockGranted) {
            // Once switched off, the source stays silent until something enables it again; serving
            // it in the secondary stage does not by itself turn it back on here.
            SwitchOff(unit, Fpga::IntBits::kLockGranted);
            bits |= Fpga::IntBits::kLockGranted;
        }
        // Frame end has no branch in SecondaryAcqUnitInterrupt; recording it still makes this
        // resolver claim the interrupt.
        bits |= s & (Fpga::IntBits::kFrameStart | Fpga::IntBits::kFrameEnd);
        if (s & Fpga::IntBits::kAcqError1) {
            SwitchOff(unit, Fpga::IntBits::kAcqError1);
            bits |= Fpga::IntBits::kAcqError1;
        }
        if (s & Fpga::IntBits::kAcqError3) {
            SwitchOff(unit, Fpga::IntBits::kAcqError3);
            bits |= Fpga::IntBits::kAcqError3;
        }
        bits |= s & (Fpga::IntBits::kLostFrame | Fpga::IntBits::kAcqUnit | Fpga::IntBits::kEngineStopped);
        if (s & Fpga::IntBits::kLightingShortCircuit) {
            bits |= Fpga::IntBits::kLightingShortCircuit;
            int32_t ignored = 0;
            DisableLightingShortCircuit(unit, ignored);
        }
        if (s & Fpga::IntBits::kAcqError5) {
            SwitchOff(unit, Fpga::IntBits::kAcqError5);
            bits |= Fpga::IntBits::kAcqError5;
        }
        m_unitPending[unit].fetch_or(bits);
        recorded = recorded || bits != 0;
    }
    return recorded;
}

tBusInterruptStatusCode InterruptUnitThirdGen::SecondaryResolver()
{
    for (HandlerEntry& entry : m_handlers) {
        // Reading and clearing are one atomic step. Bits that the primary stage adds after it stay
        // in the word for the next run and are not lost.
        const uint32_t bits = entry.pending().exchange(0);
        if (bits != 0)
            entry.handler(bits);
    }
    return kBusInterruptRecognized;
}

void InterruptUnitThirdGen::EngineStopped(uint32_t unit, int32_t& status)
{
    AcqTransUnit* transfer = Device()->GetAcqTransUnit(unit);
    // A unit without a transfer unit reports its stop as not primary.
    const bool primary = transfer != nullptr && transfer->GetAcquisitionMode() == kPrimaryStopMode;
    GetUserModeInterrupt().AcquisitionEngineStopped(unit, primary, status);
}

// Reports the error first and the stop second. Both calls share one local status, which is dropped
// because an interrupt has no caller to return it to.
void InterruptUnitThirdGen::ErrorAndStop(uint32_t unit, uint32_t condition)
{
    int32_t local = 0;
    GetUserModeInterrupt().AcquisitionError(unit, condition, local);
    EngineStopped(unit, local);
}

void InterruptUnitThirdGen::SecondaryNonAcqUnitInterrupt(uint32_t bits)
{
    // This bit is recorded only after the primary stage found the registers, which requires m_fpga
    // to be present, so it is not tested again.
    if (bits & Fpga::IntBits::kTriggerLines)
        m_fpga->ServiceTrigChanged(GetUserModeInterrupt());
    if (bits & Fpga::IntBits::kDeviceError)
        for (uint32_t unit = 0; unit < NumAcqUnits(); ++unit)
            ErrorAndStop(unit, kConditionDeviceError);
}

void InterruptUnitThirdGen::SecondaryAcqUnitInterrupt(uint32_t unit, uint32_t bits)
{
    // Handlers exist for kMaxAcqUnits units, so the number is checked against the units the device
    // really has.
    if (unit >= NumAcqUnits())
        return;
    if (bits & Fpga::IntBits::kSerial) {
        if (SerialUnit* serial = Device()->GetSerialUnit(unit))
            serial->SecondaryISR();
    }
    if (bits & (Fpga::IntBits::kLockGranted | Fpga::IntBits::kLostFrame)) {
        // AcqUnitInterrupt is called through the third-generation class; a missing transfer unit
        // or one of another class gives null and is skipped. Lock granted and lost frame together
        // make one call, which receives the whole word.
        if (auto* transfer = dynamic_cast<AcqTransUnitThirdGen*>(Device()->GetAcqTransUnit(unit)))
            transfer->AcqUnitInterrupt(bits);
    }
    if (bits & Fpga::IntBits::kFrameStart) {
        int32_t local = 0;
        GetUserModeInterrupt().FrameStart(unit, local);
    }
    if (bits & Fpga::IntBits::kAcqError1)
        ErrorAndStop(unit, kConditionAcqError1);
    if (bits & Fpga::IntBits::kAcqError3)
        ErrorAndStop(unit, kConditionAcqError3);
    // A stop that the engine signals itself, reported without an error condition.
    if (bits & Fpga::IntBits::kEngineStopped) {
        int32_t local = 0;
        EngineStopped(unit, local);
    }
    if (bits & Fpga::IntBits::kLightingShortCircuit)
        ErrorAndStop(unit, kConditionLightingShortCircuit);
    if (bits & Fpga::IntBits::kAcqError5)
        ErrorAndStop(unit, kConditionAcqError5);
}
