/*
 * Adds the status of a DMA engine to the inherited two-stage interrupt resolution. PrimaryResolver
 * reads that status, lets the transfer unit react at once, gathers the bits in m_zavennaPending
 * and then runs the inherited primary stage. The handler registered in the constructor later
 * passes transfer-done on to the transfer unit's SecondaryISR, so the atomic pending word is what
 * links the two stages.
 */
#include "vexa/source/Kernel/Units/Interrupt/InterruptUnitZavennaBased.h"

#include "vexa/source/Kernel/Chips/Registers.h"
#include "vexa/source/Kernel/Interface/DeviceLayer.h"
#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/Kernel/Units/AcqTrans/AcqTransUnitZavennaBased.h"

namespace Fpga = Registers::ThirdGenFPGA;

namespace {

constexpr uint32_t kZavennaAcqUnit = 0;

} // namespace

InterruptUnitZavennaBased::InterruptUnitZavennaBased(VEXADevice* device, int32_t& status)
    : InterruptUnitThirdGen(
          device, [this] { return PrimaryResolver(); }, status)
{
    // The accessor hands out a reference to the atomic itself, not its value, so the deferred
    // stage works on the same word that PrimaryResolver ORs into.
    AddSecondaryHandler([this](uint32_t bits) { SecondaryZavennaResolver(bits); },
                        [this]() -> std::atomic<uint32_t>& { return m_zavennaPending; }, status);
    ShutThemDownInternal(status);
    // Last, so that no interrupt reaches a unit that is still being built.
    InstallResolvers(status);
}

InterruptUnitZavennaBased::~InterruptUnitZavennaBased()
{
    int32_t local = 0;
    ShutThemDownInternal(local);
    // Must happen in this body: the installed primary resolver calls into this object and touches
    // m_zavennaPending, which is destroyed as soon as the body ends.
    RemoveResolvers();
}

// Null without a device, or when unit 0 is of another type; both interrupt stages test for that.
AcqTransUnitZavennaBased* InterruptUnitZavennaBased::TransferUnit() const
{
    return Device() != nullptr ? dynamic_cast<AcqTransUnitZavennaBased*>(Device()->GetAcqTransUnit(kZavennaAcqUnit))
                               : nullptr;
}

void InterruptUnitZavennaBased::EnableLightingShortCircuit(uint32_t, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    int32_t local = 0;
    if (RegisterReaderWriter* registers = Registers())
        registers->Write32(Fpga::Unit(0, Fpga::IntEnable), Fpga::IntBits::kLightingShortCircuit, local);
}

void InterruptUnitZavennaBased::DisableLightingShortCircuit(uint32_t, int32_t&)
{
    // The caller's status is ignored, so the source can also be switched off on an error path.
    int32_t local = 0;
    if (RegisterReaderWriter* registers = Registers())
        registers->Write32(Fpga::Unit(0, Fpga::IntEnable), Fpga::IntBits::Off(Fpga::IntBits::kLightingShortCircuit),
                           local);
}

void InterruptUnitZavennaBased::EnableTransferDone(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    int32_t local = 0;
    if (RegisterReaderWriter* registers = Registers())
        registers->Write32(Fpga::ZavennaDMA::IntEnable, Fpga::ZavennaDMA::kTransferDone, local);
}

void InterruptUnitZavennaBased::DisableTransferDone()
{
    int32_t local = 0;
    if (RegisterReaderWriter* registers = Registers())
        registers->Write32(Fpga::ZavennaDMA::IntEnable, Fpga::IntBits::Off(Fpga::ZavennaDMA::kTransferDone), local);
}

tBusInterruptStatusCode InterruptUnitZavennaBased::PrimaryResolver()
{
    RegisterReaderWriter* registers = Registers();
    uint32_t dmaStatus = 0;
    if (registers != nullptr) {
        int32_t local = 0;
        dmaStatus = registers->Read32(Fpga::ZavennaDMA::IntStatus, local);
    }
    // The next buffer is programmed before anything else is read, so the engine loses no time.
    if (dmaStatus & Fpga::ZavennaDMA::kTransferDone) {
        if (AcqTransUnitZavennaBased* transfer = TransferUnit())
            transfer->PrimaryISR();
    }
    // ORed in, not stored, so bits still waiting for the deferred stage survive. Two transfer-done
    // interrupts before it runs merge into one bit, and one SecondaryISR call may then stand for
    // both.
    m_zavennaPending.fetch_or(dmaStatus);
    // Called on its own line because inside the || below it would be skipped whenever dmaStatus is
    // non-zero.
    const bool recorded = PrimaryThirdGenResolver();
    return dmaStatus != 0 || recorded ? kBusInterruptRecognized : kBusInterruptNotRecognized;
}

void InterruptUnitZavennaBased::SecondaryZavennaResolver(uint32_t bits)
{
    if ((bits & Fpga::ZavennaDMA::kTransferDone) == 0)
        return;
    if (AcqTransUnitZavennaBased* transfer = TransferUnit())
        transfer->SecondaryISR();
}
