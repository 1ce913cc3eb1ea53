// The device layer as the kernel operations see it: the device table, the devices, their chips and functional units.
// The device classes implement these interfaces; the kernel operations only find the object that does the work and
// call it. Every operation takes the caller's status last and does nothing once it holds an error, unless it says
// otherwise. Code behind these interfaces runs inside a kernel call, or on the initialisation thread that every kernel
// call waits for, so it never makes a kernel call (Kernel::X) itself.
#pragma once

#include "vexa/VexaTypes.h"
#include "vexa/source/Kernel/Interface/KernelTypes.h"
#include "vexa/source/Kernel/Units/AcqTrans/AcqTransUnit.h"
#include "vexa/source/Kernel/Units/Interrupt/InterruptUnit.h"
#include "vexa/source/Kernel/Units/Interrupt/UserModeInterrupt.h"

#include "platform/ksl/MemBlock.h"
#include "platform/ksl/Sync.h"

#include <cstdint>

class tMemBlockReferenceExPartitioned;
class iBus;

/// A chip's register window: single registers and blocks at byte offsets.
class RegisterReaderWriter
{
public:
    virtual uint32_t Read32(uint32_t offset, int32_t& status) = 0;
    virtual void Write32(uint32_t offset, uint32_t value, int32_t& status) = 0;
    virtual void ReadBlock8(uint32_t offset, tMemBlockReferenceTemplate<uint8_t> block, uint32_t count,
                            int32_t& status) = 0;
    virtual void ReadBlock16(uint32_t offset, tMemBlockReferenceTemplate<uint16_t> block, uint32_t count,
                             int32_t& status) = 0;
    virtual void ReadBlock32(uint32_t offset, tMemBlockReferenceTemplate<uint32_t> block, uint32_t count,
                             int32_t& status) = 0;
    virtual void WriteBlock8(uint32_t offset, tMemBlockReferenceTemplate<uint8_t> block, uint32_t count,
                             int32_t& status) = 0;
    virtual void WriteBlock16(uint32_t offset, tMemBlockReferenceTemplate<uint16_t> block, uint32_t count,
                              int32_t& status) = 0;
    virtual void WriteBlock32(uint32_t offset, tMemBlockReferenceTemplate<uint32_t> block, uint32_t count,
                              int32_t& status) = 0;

protected:
    ~RegisterReaderWriter() = default;
};

class Chip
{
public:
    virtual ~Chip() = default;
    virtual ChipCode GetChipCode() const = 0;
    virtual RegisterReaderWriter& GetReaderWriter() = 0;
};

/// The third-generation FPGA: per-unit registers lie at unit x 0x1000 + offset.
class ThirdGenFPGA : public Chip
{
public:
    virtual ThirdGenCapabilities GetCapabilities(uint32_t unit, int32_t& status) = 0;
    virtual void SetStaticPGState(uint32_t unit, uint32_t state, int32_t& status) = 0;
    virtual void ConfigureCameraControlLineSource(uint32_t unit, bool flag, ThirdGenPGData& data, int32_t& status) = 0;
    virtual void ConfigurePatternGeneration(uint32_t unit, const ThirdGenPGData& data, int32_t& status) = 0;
    virtual void StopPatternGeneration(uint32_t unit, int32_t& status) = 0;
    /// The health bits of the unit as they stand; no register access.
    virtual uint32_t GetHealthBits(uint32_t unit) const = 0;
    virtual void SetExtTrigSignalling(uint32_t line, bool flag, int32_t& status) = 0;
    virtual bool IsIOBoardPresent(int32_t& status) = 0;
    virtual void SetTriggerLineFilter(TriggerPinType::Enum pinType, bool flag, int32_t& status) = 0;

    // The trigger lines' interrupt sources, one line at a time.
    virtual void EnableExtTrigInterrupt(uint32_t line, int32_t& status) = 0;
    virtual void DisableExtTrigInterrupt(uint32_t line, int32_t& status) = 0;
    virtual void EnableQLNKInterrupt(uint32_t line, int32_t& status) = 0;
    virtual void DisableQLNKInterrupt(uint32_t line, int32_t& status) = 0;
    virtual void EnableIsoInInterrupt(uint32_t line, int32_t& status) = 0;
    virtual void DisableIsoInInterrupt(uint32_t line, int32_t& status) = 0;
    virtual void EnableIsoOutInterrupt(uint32_t line, int32_t& status) = 0;
    virtual void DisableIsoOutInterrupt(uint32_t line, int32_t& status) = 0;
    /// Interrupt time: the trigger-line groups count the edges that the FPGA latched. Takes no lock.
    virtual void LatchTrigChanged() = 0;
    /// Deferred stage: hands the counted edges to the collector.
    virtual void ServiceTrigChanged(UserModeInterrupt& collector) = 0;
    /// Interrupt time: keeps the unit's health bits as they stand now.
    virtual void SaveBoardHealth(uint32_t unit) = 0;
};

/// The routing matrix of trigger lines. A destination is named by (unit, pin type, line).
class ThirdGenTriggerMap : public Chip
{
public:
    virtual void ClearDest(uint32_t unit, TriggerPinType::Enum pinType, uint32_t line, int32_t& status,
                           bool clearHardware) = 0;
    /// Changes the source of a destination that `holder` owns; returns the holder id.
    virtual uint32_t SetDest(uint32_t unit, TriggerPinType::Enum pinType, uint32_t line,
                             ThirdGenTriggerSourceType::Enum sourceType, uint32_t source, bool invert, uint32_t holder,
                             int32_t& status) = 0;
    /// Claims a free destination; returns the new holder id.
    virtual uint32_t ReserveDest(uint32_t unit, TriggerPinType::Enum pinType, uint32_t line,
                                 ThirdGenTriggerSourceType::Enum sourceType, uint32_t source, bool invert,
                                 int32_t& status) = 0;
};

/// The serial port of one acquisition unit, shared by tokens and locked by one (process, token) pair at a time.
class SerialUnit
{
public:
    virtual ~SerialUnit() = default;
    virtual uint32_t GetToken(const SerialConfigStruct& configuration, int32_t& status) = 0;
    virtual void RelinquishToken(uint32_t token, int32_t& status) = 0;
    virtual void LockPort(uint32_t token, const SerialConfigStruct& configuration, iSync::tKernelToken first,
                          iSync::tKernelToken second, iSync::tKernelToken third, int32_t& status) = 0;
    virtual void UnlockPort(uint32_t token, int32_t& status) = 0;
    virtual uint32_t Read(char* buffer, uint32_t count, int32_t& status) = 0;
    virtual uint32_t Write(const char* text, uint32_t count, int32_t& status) = 0;
    virtual void FlushReadBuffer(int32_t& status) = 0;
    virtual void FlushWriteBuffer(int32_t& status) = 0;
    virtual uint32_t GetNumBytesReceived(int32_t& status) = 0;
    /// Interrupt time, without any lock; the deferred stage follows.
    virtual void PrimaryISR() = 0;
    virtual void SecondaryISR() = 0;
};

/// One piece of acquisition hardware. The argument before the status of the acquisition operations is the unit.
class VEXADevice
{
public:
    virtual ~VEXADevice() = default;

    virtual uint32_t GetTrigState(TriggerPinType::Enum pinType, int32_t& status) const = 0;
    virtual uint32_t GetRAMSize(uint32_t unit, bool flag, int32_t& status) = 0;
    virtual void GetConfigurationInfo(ConfigurationInfo& info, int32_t& status) = 0;
    virtual uint32_t IsVideoPresent(uint32_t unit, int32_t& status) = 0;
    virtual void GetTemperatureInfo(TemperatureInfo& info, int32_t& status) = 0;
    virtual void ConfigureBoard(uint32_t unit, ImageSpec& spec, AcquisitionData& acquisition,
                                ConfigurationData& configuration, int32_t& status) = 0;
    virtual void ConfigureAcquisition(uint32_t unit, int32_t& status) = 0;
    virtual void Run(uint32_t unit, bool flag, int32_t& status) = 0;
    virtual void Stop(uint32_t unit, int32_t& status) = 0;
    virtual void UnconfigureBoard(uint32_t unit, int32_t& status) = 0;
    virtual void ResetAcquisition(uint32_t unit, int32_t& status) = 0;
    virtual BufferNumber InitiateStop(uint32_t unit, int32_t& status) = 0;

    /// Register access by chip code, through the chip's reader/writer.
    virtual uint8_t Read8(ChipCode code, uint32_t offset, int32_t& status) = 0;
    virtual uint16_t Read16(ChipCode code, uint32_t offset, int32_t& status) = 0;
    virtual uint32_t Read32(ChipCode code, uint32_t offset, int32_t& status) = 0;
    virtual u64 Read64(ChipCode code, uint32_t offset, int32_t& status) = 0;
    virtual void Write8(ChipCode code, uint32_t offset, uint8_t value, int32_t& status) = 0;
    virtual void Write16(ChipCode code, uint32_t offset, uint16_t value, int32_t& status) = 0;
    virtual void Write32(ChipCode code, uint32_t offset, uint32_t value, int32_t& status) = 0;
    virtual void Write64(ChipCode code, uint32_t offset, u64 value, int32_t& status) = 0;

    /// The chips in the order of their addition.
    virtual uint32_t GetChipCount() const = 0;
    virtual Chip* GetChipAt(uint32_t index) = 0;

    virtual ThirdGenFPGA* GetThirdGenFPGA() = 0;
    virtual ThirdGenTriggerMap* GetThirdGenTriggerMap() = 0;
    virtual InterruptUnit* GetInterruptUnit() = 0;
    virtual AcqTransUnit* GetAcqTransUnit(uint32_t unit) = 0;
    virtual SerialUnit* GetSerialUnit(uint32_t unit) = 0;
    /// The number of acquisition units, from the device's traits.
    virtual uint32_t GetNumAcqUnits() const = 0;
    /// The device's bus object, or null when it has none.
    virtual iBus* GetBus() = 0;

    /// The bus object's answer for a location selector: 0 bus, 1 device, 2 function.
    virtual uint32_t GetBusLocation(uint32_t selector) = 0;

    virtual void ConfigureROI(uint32_t unit, uint32_t verticalDelay, uint32_t verticalDuration,
                              uint32_t horizontalDelay, uint32_t horizontalDuration, uint32_t leadingSkip,
                              uint32_t trailingSkip, int32_t& status) = 0;
    virtual void StartPulse(uint32_t unit, uint32_t counter, uint32_t delay, uint32_t width, uint32_t gateMode,
                            ThirdGenTriggerSourceType::Enum gateSourceType, uint32_t gateSource, bool gatePolarity,
                            TriggerPinType::Enum outputType, uint32_t output, bool outputPolarity, bool firstMode,
                            bool secondMode, int32_t& status) = 0;
    virtual void StopPulse(uint32_t unit, uint32_t counter, TriggerPinType::Enum outputType, uint32_t output,
                           int32_t& status) = 0;
    virtual void EncoderControl(ThirdGenEncoderControlInfo& info, int32_t& status) = 0;
    virtual void ConfigureZavennaData(const ZavennaConfigurationData& data, int32_t& status) = 0;
    virtual void SendSoftwareTrigger(uint32_t value, int32_t& status) = 0;
};

/// Every device the driver knows. The table keeps a device alive while a kernel call uses it and serialises the
/// calls on one device: ReferenceDevice takes the device record's lock, DereferenceDevice releases it.
class VEXADeviceTable
{
public:
    /// Builds a table; the status holds what its construction left.
    using Factory = VEXADeviceTable* (*)(int32_t& status);

    /// The one table, built by kernel initialisation; null without a device layer or after a failed build.
    static VEXADeviceTable* singleton;

    /// Chooses how CreateSingleton builds the table, and returns the factory it replaces. Without a factory the
    /// driver has no devices.
    static Factory SetFactory(Factory factory);
    /// Whether a factory is installed: the module does not load without one.
    static bool HasFactory();
    /// Does nothing when the status holds an error; a table whose build fails is not kept.
    static void CreateSingleton(int32_t& status);
    static void DestroySingleton();

    virtual ~VEXADeviceTable() = default;

    virtual VEXADevice* GetDeviceFromHandle(const VEXADeviceHandle& handle) = 0;
    /// Sets kErrDeviceGone for a device that is not in the table or has been removed.
    virtual void ReferenceDevice(VEXADevice* device, int32_t& status) = 0;
    /// Runs whatever the status holds.
    virtual void DereferenceDevice(VEXADevice* device, int32_t& status) = 0;

    virtual uint32_t GetActiveDeviceCount() = 0;
    /// Whether any process holds a claim on one of the devices.
    virtual bool AnyDeviceClaimed() = 0;
    virtual uint32_t GetSerialNumbers(uint32_t* serialNumbers, uint32_t maxCount, int32_t& status) = 0;
    virtual VEXADeviceHandle GetDevice(uint32_t serialNumber, GetDeviceMode mode, bool& firstClaim,
                                       int32_t& status) = 0;
    virtual uint32_t ReleaseDevice(VEXADevice* device, int32_t& status) = 0;
    virtual uint32_t GetFailedDeviceCount() = 0;
    virtual uint32_t GetFailedDeviceInfo(tMemBlockReferenceTemplate<FailedDeviceInfo> block, int32_t& status) = 0;
};
