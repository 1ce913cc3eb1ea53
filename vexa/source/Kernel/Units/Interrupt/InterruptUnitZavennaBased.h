// The interrupt unit of the Zavenna smart camera: the third-generation resolution plus the status register of the
// board's own DMA engine and the lighting short-circuit source.
#pragma once

#include "vexa/source/Kernel/Units/Interrupt/InterruptUnitThirdGen.h"

#include <atomic>
#include <cstdint>

class AcqTransUnitZavennaBased;

class InterruptUnitZavennaBased : public InterruptUnitThirdGen
{
public:
    InterruptUnitZavennaBased(VEXADevice* device, int32_t& status);
    ~InterruptUnitZavennaBased() override;

    // The transfer units of this device report both counts after every image, so the count-changed sources need
    // no switching: their use counts are bookkeeping only.
    void EnableAICChanged(uint32_t, uint32_t, int32_t&) override {}
    void DisableAICChanged(uint32_t, int32_t&) override {}
    void EnableTICChanged(uint32_t, uint32_t, int32_t&) override {}
    void DisableTICChanged(uint32_t, int32_t&) override {}

    /// The lighting source lies in unit 0's IntEnable, whatever the unit.
    void EnableLightingShortCircuit(uint32_t unit, int32_t& status) override;
    void DisableLightingShortCircuit(uint32_t unit, int32_t& status) override;

    /// The DMA engine's transfer-done source: on unless the status holds an error, off whatever it holds.
    void EnableTransferDone(int32_t& status);
    void DisableTransferDone();

    tBusInterruptStatusCode PrimaryResolver();

private:
    void SecondaryZavennaResolver(uint32_t bits);
    AcqTransUnitZavennaBased* TransferUnit() const;

    std::atomic<uint32_t> m_zavennaPending{0};
};
