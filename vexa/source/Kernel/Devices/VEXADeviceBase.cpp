/*
 * Brings a device up, lets one process claim it, and takes it down again. Initialize opens the bus
 * and then has the derived class build chips and units on it; Acquire starts the interrupts and
 * records the owner; Release and DeviceRemoved both go through Shutdown. Register access finds a
 * chip by its code, and the unit getters answer with a refusing object where the device has no
 * such unit. The destructor takes things apart in the reverse order of their making, apart from
 * the device-wide units, which go first.
 */
#include "vexa/source/Kernel/Devices/VEXADeviceBase.h"

#include "vexa/source/Kernel/Devices/DeviceTable.h"
#include "vexa/source/Kernel/StatusRules.h"

#include "vexa/VexaStatus.h"

#include "platform/ksl/Thread.h"

namespace {

/// The client tags written to the KSL device: "di01" and "di00".
constexpr uint32_t kClientTagFlagged = FourCharCode("di01");
constexpr uint32_t kClientTagPlain = FourCharCode("di00");
constexpr uint32_t kNoBusIndex = 0xFFFFFFFF;
/// A code that names no chip of any device.
constexpr uint32_t kNeverAChip = 14;

// Destroys the items last to first, an order that the destructor of std::vector does not promise.
template <typename T>
void DeleteInReverse(std::vector<std::unique_ptr<T>>& items)
{
    while (!items.empty())
        items.pop_back();
}

} // namespace

VEXADeviceBase::VEXADeviceBase(iDevice* kslDevice) : m_kslDevice(kslDevice)
{
    int32_t own = 0;
    // The refusing units exist before Initialize runs, so the getters have something to answer
    // with even when start-up ends early. Errors from building them are dropped with this local
    // status.
    m_absentInterrupts = std::make_unique<AbsentInterruptUnit>(this, own);
    m_absentSerial = std::make_unique<NoSerialUnit>(0, own);
}

VEXADeviceBase::~VEXADeviceBase()
{
    // The units of the whole device go first: the interrupt unit's resolvers reach the transfer and serial units
    // until it is gone.
    DeleteInReverse(m_globalUnits);
    // Units go before chips and chips before the bus, since Initialize made them in the opposite
    // order.
    DeleteInReverse(m_acqUnitUnits);
    DeleteInReverse(m_chips);
    if (m_bus != nullptr)
        busDeleteBusObject(m_bus);
    DeviceTable::ForgetRemovedDevice(this);
    // A device marked by DeviceRemoved is not handed back to the tree; one deleted for another
    // reason is.
    if (!m_removed && m_kslDevice != nullptr)
        iDeviceTree::getDeviceTree()->releaseDevice(m_kslDevice);
}

// Runs from the concrete constructor because the create and read steps are virtual: called from
// the base constructor, they would not reach the derived class.
void VEXADeviceBase::Initialize(bool flag, int32_t& status)
{
    m_kslDevice->setAttribute(kDevAttrClientTag, flag ? kClientTagFlagged : kClientTagPlain);
    const uint32_t busIndex = m_kslDevice->getAttribute(kDevAttrBusIndex, &status);
    if (busIndex != kNoBusIndex && !vexa::Failed(status))
        m_bus = busNewBusObject(busIndex, &status);
    // Without a bus the object stays alive but has no chips, and Acquire then refuses it.
    if (m_bus == nullptr || vexa::Failed(status))
        return;
    // The traits are stored first, so that CreateChips and CreateUnits can already read them, for
    // instance the number of acquisition units.
    m_traits = InitializeInterface(*m_bus, status);
    CreateChips(status);
    CreateUnits(status);
    if (vexa::Failed(status))
        return;
    m_serialNumber = ReadSerialNumber(status);
    const uint32_t required = GetMinDriverVersion(status);
    // The packed versions compare as plain numbers: a board that asks for 0x0400C003 is accepted
    // by this driver, and one that asks for 0x0400C004 is refused.
    if (!vexa::Failed(status) && kDriverVersion < required)
        vexa::SetError(status, kErrDriverTooOld);
}

uint32_t VEXADeviceBase::Acquire(int32_t& status)
{
    if (vexa::Failed(status))
        return m_claimCount;
    const uint32_t process = processGetID(&status);
    if (vexa::Failed(status))
        return m_claimCount;
    // The claim does not nest: a second call by the owning process is refused as well.
    if (m_owner != 0) {
        vexa::SetError(status, kErrDeviceInUse);
        return m_claimCount;
    }
    if (m_removed) {
        vexa::SetError(status, kErrInvalidInterfaceOrSession);
        return m_claimCount;
    }
    // A device whose start-up ended without its bus has nothing to drive.
    InterruptUnit* interrupts = GetGlobalUnit<InterruptUnit>();
    if (m_bus == nullptr || m_chips.empty()) {
        vexa::SetError(status, kErrHardwareNotResponding);
        return m_claimCount;
    }
    if (interrupts != nullptr)
        interrupts->StartThemUp(status);
    if (vexa::Failed(status))
        return m_claimCount;
    // The owner is set only once the interrupts run, so a failed start leaves the device
    // unclaimed. The count is never lowered: claim, release and claim again answers 2, so 1 marks
    // the first successful claim.
    m_owner = process;
    return ++m_claimCount;
}

void VEXADeviceBase::Release(int32_t&)
{
    // The owner is cleared after the shutdown, so a claim that arrives meanwhile is still refused.
    Shutdown();
    m_owner = 0;
}

bool VEXADeviceBase::IsOwnedByCurrentProcess() const
{
    // The test for zero keeps an unclaimed device from matching a process number of zero.
    return m_owner != 0 && m_owner == processGetID();
}

// Stops every acquisition before any transfer unit is unconfigured, and unlocks the image buffers
// last, when nothing should be filling them any more. Missing units are skipped, because the
// lookups here give null and not the refusing objects.
void VEXADeviceBase::Shutdown()
{
    // Each step has a status of its own, so that an error in one leaves the later clean-up to run.
    const uint32_t units = m_chips.empty() ? 0 : m_traits.numAcqUnits;
    for (uint32_t u = 0; u < units; ++u) {
        int32_t own = 0;
        Stop(u, own);
    }
    for (uint32_t u = 0; u < units; ++u)
        if (AcqTransUnit* transfer = GetAcqUnitUnit<AcqTransUnit>(u)) {
            int32_t own = 0;
            transfer->UnconfigureBoard(own);
        }
    if (InterruptUnit* interrupts = GetGlobalUnit<InterruptUnit>()) {
        int32_t own = 0;
        interrupts->ReleaseAllInterrupts(own);
        // Cleared so that an error from releasing the interrupts is not carried into the shutdown
        // of the unit.
        own = 0;
        interrupts->ShutThemDown(own);
    }
    {
        int32_t own = 0;
        UndriveAllTriggers(own);
    }
    for (uint32_t u = 0; u < units; ++u)
        if (AcqTransUnit* transfer = GetAcqUnitUnit<AcqTransUnit>(u)) {
            int32_t own = 0;
            transfer->UnlockImageBuffers(own);
        }
}

void VEXADeviceBase::DeviceRemoved(bool wasActive)
{
    // Set before the rest: from here on Acquire refuses the device, and the destructor leaves the
    // KSL device alone.
    m_removed = true;
    if (wasActive)
        Shutdown();
    // The object must come from new, and the caller must not touch it after this call.
    delete this;
}

// Passes the news to the units only; the claim in m_owner stays as it is.
void VEXADeviceBase::NotifyOfDyingProcess(int32_t& status)
{
    for (auto& unit : m_acqUnitUnits)
        unit->NotifyOfDyingProcess(status);
    for (auto& unit : m_globalUnits)
        unit->NotifyOfDyingProcess(status);
}

// Common path of the register calls: finds the first chip with this code that has storage and
// hands its reader-writer to `access`. With a failed status nothing is touched and the result is
// zero; a code without such a chip, 14 included, gives kErrChipNotPresent.
template <typename T, typename Access>
T VEXADeviceBase::ByChip(ChipCode code, int32_t& status, Access access)
{
    if (vexa::Failed(status))
        return T{};
    const auto value = static_cast<uint32_t>(code);
    if (value != kNeverAChip && value < kChipCodeCount)
        for (auto& chip : m_chips)
            if (chip->GetChipCode() == code)
                if (auto* storage = dynamic_cast<ChipStorage*>(chip.get()))
                    return access(storage->Access());
    vexa::SetError(status, kErrChipNotPresent);
    return T{};
}

uint8_t VEXADeviceBase::Read8(ChipCode code, uint32_t offset, int32_t& status)
{
    return ByChip<uint8_t>(code, status, [&](ChipReaderWriter& rw) { return rw.Read8(offset, status); });
}

uint16_t VEXADeviceBase::Read16(ChipCode code, uint32_t offset, int32_t& status)
{
    return ByChip<uint16_t>(code, status, [&](ChipReaderWriter& rw) { return rw.Read16(offset, status); });
}

uint32_t VEXADeviceBase::Read32(ChipCode code, uint32_t offset, int32_t& status)
{
    return ByChip<uint32_t>(code, status, [&](ChipReaderWriter& rw) { return rw.Read32(offset, status); });
}

u64 VEXADeviceBase::Read64(ChipCode code, uint32_t offset, int32_t& status)
{
    return ByChip<u64>(code, status, [&](ChipReaderWriter& rw) { return rw.Read64(offset, status); });
}

void VEXADeviceBase::Write8(ChipCode code, uint32_t offset, uint8_t value, int32_t& status)
{
    // The comma expression supplies the value that ByChip has to return, as the write itself is
    // done for its effect.
    ByChip<int>(code, status, [&](ChipReaderWriter& rw) { return rw.Write8(offset, value, status), 0; });
}

void VEXADeviceBase::Write16(ChipCode code, uint32_t offset, uint16_t value, int32_t& status)
{
    ByChip<int>(code, status, [&](ChipReaderWriter& rw) { return rw.Write16(offset, value, status), 0; });
}

void VEXADeviceBase::Write32(ChipCode code, uint32_t offset, uint32_t value, int32_t& status)
{
    ByChip<int>(code, status, [&](ChipReaderWriter& rw) { return rw.Write32(offset, value, status), 0; });
}

void VEXADeviceBase::Write64(ChipCode code, uint32_t offset, u64 value, int32_t& status)
{
    ByChip<int>(code, status, [&](ChipReaderWriter& rw) { return rw.Write64(offset, value, status), 0; });
}

ThirdGenFPGA* VEXADeviceBase::GetThirdGenFPGA()
{
    for (auto& chip : m_chips)
        if (chip->GetChipCode() == ChipCode::ThirdGenFPGA)
            if (auto* fpga = dynamic_cast<ThirdGenFPGA*>(chip.get()))
                return fpga;
    // The answer is never null. The refusing object is a member, so the pointer is good only as
    // long as the device.
    return &m_absentFpga;
}

ThirdGenTriggerMap* VEXADeviceBase::GetThirdGenTriggerMap()
{
    for (auto& chip : m_chips)
        if (chip->GetChipCode() == ChipCode::ThirdGenTriggerMap)
            if (auto* map = dynamic_cast<ThirdGenTriggerMap*>(chip.get()))
                return map;
    return &m_absentTriggerMap;
}

InterruptUnit* VEXADeviceBase::GetInterruptUnit()
{
    InterruptUnit* unit = GetGlobalUnit<InterruptUnit>();
    return unit != nullptr ? unit : m_absentInterrupts.get();
}

AcqTransUnit* VEXADeviceBase::GetAcqTransUnit(uint32_t acqUnit)
{
    AcqTransUnit* unit = GetAcqUnitUnit<AcqTransUnit>(acqUnit);
    return unit != nullptr ? unit : &m_absentTransfer;
}

SerialUnit* VEXADeviceBase::GetSerialUnit(uint32_t acqUnit)
{
    // Looked up as SerialUnitBase, the class that carries the unit code. One refusing unit, built
    // with number 0, serves whichever acquisition unit was asked for.
    SerialUnitBase* unit = GetAcqUnitUnit<SerialUnitBase>(acqUnit);
    return unit != nullptr ? static_cast<SerialUnit*>(unit) : m_absentSerial.get();
}

uint32_t VEXADeviceBase::GetBusLocation(uint32_t selector)
{
    if (m_bus == nullptr)
        return 0;
    // The caller gets no status, so an error of the bus stays here.
    tStatus own = 0;
    return m_bus->getLocation(selector, &own);
}
