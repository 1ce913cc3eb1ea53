// The functional units of a device: device-wide ones (the interrupt unit) and those of one acquisition unit (its
// serial unit and its transfer unit), and what the device's steps call on them.
#pragma once

#include "vexa/source/Kernel/Interface/DeviceLayer.h"

#include <cstdint>

class VEXADeviceBase;

class GlobalFunctionalUnit
{
public:
    virtual ~GlobalFunctionalUnit() = default;
    virtual uint32_t GetUnitCode() const = 0;
    virtual void NotifyOfDyingProcess(int32_t&) {}
};

class AcqUnitFunctionalUnit
{
public:
    explicit AcqUnitFunctionalUnit(uint32_t acqUnit) : m_acqUnit(acqUnit) {}
    virtual ~AcqUnitFunctionalUnit() = default;
    virtual uint32_t GetUnitCode() const = 0;
    virtual void NotifyOfDyingProcess(int32_t&) {}
    uint32_t GetAcqUnit() const { return m_acqUnit; }

private:
    uint32_t m_acqUnit;
};

namespace UnitCode {
inline constexpr uint32_t Interrupt = 0;
inline constexpr uint32_t Serial = 0;
inline constexpr uint32_t Transfer = 1;
} // namespace UnitCode

/// The transfer unit as the third-generation device drives it through the acquisition ladder.
class AcqTransUnitThirdGen : public AcqTransUnit, public AcqUnitFunctionalUnit
{
public:
    using AcqUnitFunctionalUnit::AcqUnitFunctionalUnit;
    uint32_t GetUnitCode() const override { return UnitCode::Transfer; }

    virtual void ConfigureBoard(ImageSpec& spec, AcquisitionData& acquisition, ConfigurationData& configuration,
                                int32_t& status) = 0;
    virtual void ConfigureAcquisition(int32_t& status) = 0;
    virtual void Run(int32_t& status) = 0;
    /// Runs whatever the status holds.
    virtual void Stop(int32_t& status) = 0;
    /// Runs whatever the status holds.
    virtual void UnconfigureBoard(int32_t& status) = 0;
    virtual void ResetAcquisition(int32_t& status) = 0;
    virtual BufferNumber GetLastAcquiredBufferNumFromHardware(int32_t& status) = 0;
};

/// The interrupt unit as the third-generation device starts, stops and arms it.
class InterruptUnitThirdGen : public InterruptUnit, public GlobalFunctionalUnit
{
public:
    uint32_t GetUnitCode() const override { return UnitCode::Interrupt; }

    /// Its first user starts it; later users only count.
    virtual void StartThemUp(int32_t& status) = 0;
    /// Its last user stops it. Runs whatever the status holds.
    virtual void ShutThemDown(int32_t& status) = 0;
    virtual void ReleaseAllInterrupts(int32_t& status) = 0;
    virtual void EnableAcqUnitInterrupts(uint32_t unit, int32_t& status) = 0;
    /// Runs whatever the status holds.
    virtual void DisableAcqUnitInterrupts(uint32_t unit, int32_t& status) = 0;
};

/// How the smart-camera device builds the units that live outside the device layer. The driver's start-up installs
/// them before the device table is built; a device built without them has no such unit.
struct ZavennaUnitFactories
{
    AcqTransUnitThirdGen* (*transferUnit)(VEXADeviceBase& device, uint32_t acqUnit, int32_t& status) = nullptr;
    InterruptUnitThirdGen* (*interruptUnit)(VEXADeviceBase& device, int32_t& status) = nullptr;
};
void SetZavennaUnitFactories(const ZavennaUnitFactories& factories);
const ZavennaUnitFactories& GetZavennaUnitFactories();
