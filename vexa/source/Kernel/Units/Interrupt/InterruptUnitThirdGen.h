// The interrupt unit of third-generation hardware: it resolves the device's bus interrupt in two stages. The primary
// resolver runs at interrupt time, reads the FPGA's status registers, does the little that cannot wait and records
// pending bits; the secondary resolver runs afterwards, may block, and hands the bits to the serial units, the
// transfer units, the trigger lines and the collector.
#pragma once

#include "vexa/source/Kernel/GrowableArray.h"
#include "vexa/source/Kernel/Units/Interrupt/InterruptUnit.h"
#include "vexa/source/Kernel/Units/Interrupt/KSLInterruptResolver.h"

#include <atomic>
#include <cstdint>
#include <functional>

class ThirdGenFPGA;
class RegisterReaderWriter;

class InterruptUnitThirdGen : public InterruptUnit
{
public:
    ~InterruptUnitThirdGen() override;

    void EnableTrigChanged(TriggerPinType::Enum type, uint32_t line, uint32_t value, int32_t& status) override;
    void DisableTrigChanged(TriggerPinType::Enum type, uint32_t line, int32_t& status) override;
    void EnableFrameStart(uint32_t unit, uint32_t value, int32_t& status) override;
    void DisableFrameStart(uint32_t unit, int32_t& status) override;
    void ShutThemDownInternal(int32_t& status) override;
    void StartThemUpInternal(int32_t& status) override;

    virtual void EnableLightingShortCircuit(uint32_t unit, int32_t& status);
    virtual void DisableLightingShortCircuit(uint32_t unit, int32_t& status);

    /// Switches a source of unit `unit` on: its enable bit into the unit's IntEnable, unless the status holds an
    /// error.
    void SwitchOn(uint32_t unit, uint32_t source, int32_t& status);
    /// Switches it off whatever any caller's status holds; the write's own failure is not reported.
    void SwitchOff(uint32_t unit, uint32_t source);

    /// Around every run of an acquisition unit: its engine-stopped source.
    void EnableAcqUnitInterrupts(uint32_t unit, int32_t& status);
    void DisableAcqUnitInterrupts(uint32_t unit, int32_t& status);

    /// Interrupt time; true when anything was recorded.
    bool PrimaryThirdGenResolver();
    /// Deferred; always kBusInterruptRecognized.
    tBusInterruptStatusCode SecondaryResolver();

    using Handler = std::function<void(uint32_t bits)>;
    using PendingAccessor = std::function<std::atomic<uint32_t>&()>;
    /// kErrOutOfMemory when the list cannot grow; the entry is then missing.
    void AddSecondaryHandler(Handler handler, PendingAccessor pending, int32_t& status);

protected:
    InterruptUnitThirdGen(VEXADevice* device, KSLInterruptResolver::Function primary, int32_t& status);

    /// Puts both resolvers on the device's bus; the last step of a derived unit's construction, once everything the
    /// resolvers reach exists.
    void InstallResolvers(int32_t& status);
    /// Takes them off again; waits for an interrupt being resolved.
    void RemoveResolvers();

    RegisterReaderWriter* Registers() const;
    uint32_t NumAcqUnits() const;

private:
    void SecondaryNonAcqUnitInterrupt(uint32_t bits);
    void SecondaryAcqUnitInterrupt(uint32_t unit, uint32_t bits);
    void EngineStopped(uint32_t unit, int32_t& status);
    void ErrorAndStop(uint32_t unit, uint32_t condition);

    struct HandlerEntry
    {
        Handler handler;
        PendingAccessor pending;
    };

    ThirdGenFPGA* m_fpga;
    KSLInterruptResolver m_primary;
    KSLInterruptResolver m_secondary;
    tBusInterruptRegistration m_registration = 0;
    std::atomic<uint32_t> m_devicePending{0};
    std::atomic<uint32_t> m_unitPending[kMaxAcqUnits];
    Kernel::GrowableArray<HandlerEntry> m_handlers;
};
