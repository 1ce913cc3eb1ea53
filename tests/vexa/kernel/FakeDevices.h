// A scripted device table and device for driving the kernel call gate without hardware.
#pragma once

#include "vexa/source/Kernel/Interface/DeviceLayer.h"
#include "vexa/source/Kernel/KernelInit.h"
#include "vexa/source/Kernel/ModuleEntry.h"

#include "vexa/VexaStatus.h"
#include "vexa/vexa.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>

namespace test {

/// An FPGA whose registers read 0 and take every write; every other operation does nothing. A test overrides what
/// it looks at.
class QuietFpga : public ThirdGenFPGA, public RegisterReaderWriter
{
public:
    // It reports the same chip code that the tests pass to Kernel::Read32, ChipCode::ThirdGenFPGA.
    ChipCode GetChipCode() const override { return ChipCode::ThirdGenFPGA; }
    // The object is its own register access, since it inherits both interfaces. A test that
    // overrides Read32 or Write32 therefore sees accesses made through this reference as well.
    RegisterReaderWriter& GetReaderWriter() override { return *this; }
    // The status is left as it came in, so an error or warning the caller already holds passes
    // through a read unchanged.
    uint32_t Read32(uint32_t, int32_t&) override { return 0; }
    void Write32(uint32_t, uint32_t, int32_t&) override {}
    // Block reads do not write zeros: the buffer keeps whatever the caller had in it. A test that
    // looks at the contents has to fill the buffer first or override the read.
    void ReadBlock8(uint32_t, tMemBlockReferenceTemplate<uint8_t>, uint32_t, int32_t&) override {}
    void ReadBlock16(uint32_t, tMemBlockReferenceTemplate<uint16_t>, uint32_t, int32_t&) override {}
    void ReadBlock32(uint32_t, tMemBlockReferenceTemplate<uint32_t>, uint32_t, int32_t&) override {}
    void WriteBlock8(uint32_t, tMemBlockReferenceTemplate<uint8_t>, uint32_t, int32_t&) override {}
    void WriteBlock16(uint32_t, tMemBlockReferenceTemplate<uint16_t>, uint32_t, int32_t&) override {}
    void WriteBlock32(uint32_t, tMemBlockReferenceTemplate<uint32_t>, uint32_t, int32_t&) override {}

    ThirdGenCapabilities GetCapabilities(uint32_t, int32_t&) override { return {}; }
    void SetStaticPGState(uint32_t, uint32_t, int32_t&) override {}
    void ConfigureCameraControlLineSource(uint32_t, bool, ThirdGenPGData&, int32_t&) override {}
    void ConfigurePatternGeneration(uint32_t, const ThirdGenPGData&, int32_t&) override {}
    void StopPatternGeneration(uint32_t, int32_t&) override {}
    uint32_t GetHealthBits(uint32_t) const override { return 0; }
    void SetExtTrigSignalling(uint32_t, bool, int32_t&) override {}
    // The one query here that answers yes, so code that asks for the IO board goes on as if it
    // were fitted.
    bool IsIOBoardPresent(int32_t&) override { return true; }
    void SetTriggerLineFilter(TriggerPinType::Enum, bool, int32_t&) override {}
    void EnableExtTrigInterrupt(uint32_t, int32_t&) override {}
    void DisableExtTrigInterrupt(uint32_t, int32_t&) override {}
    void EnableQLNKInterrupt(uint32_t, int32_t&) override {}
    void DisableQLNKInterrupt(uint32_t, int32_t&) override {}
    void EnableIsoInInterrupt(uint32_t, int32_t&) override {}
    void DisableIsoInInterrupt(uint32_t, int32_t&) override {}
    void EnableIsoOutInterrupt(uint32_t, int32_t&) override {}
    void DisableIsoOutInterrupt(uint32_t, int32_t&) override {}
    void LatchTrigChanged() override {}
    void ServiceTrigChanged(UserModeInterrupt&) override {}
    void SaveBoardHealth(uint32_t) override {}
};

/// Every operation answers 0 and leaves the status alone; a test overrides what it looks at.
class QuietDevice : public VEXADevice
{
public:
    uint32_t GetTrigState(TriggerPinType::Enum, int32_t&) const override { return 0; }
    uint32_t GetRAMSize(uint32_t, bool, int32_t&) override { return 0; }
    void GetConfigurationInfo(ConfigurationInfo&, int32_t&) override {}
    uint32_t IsVideoPresent(uint32_t, int32_t&) override { return 0; }
    void GetTemperatureInfo(TemperatureInfo&, int32_t&) override {}
    void ConfigureBoard(uint32_t, ImageSpec&, AcquisitionData&, ConfigurationData&, int32_t&) override {}
    void ConfigureAcquisition(uint32_t, int32_t&) override {}
    void Run(uint32_t, bool, int32_t&) override {}
    void Stop(uint32_t, int32_t&) override {}
    void UnconfigureBoard(uint32_t, int32_t&) override {}
    void ResetAcquisition(uint32_t, int32_t&) override {}
    // Answers with the "no buffer" value instead of a literal 0.
    BufferNumber InitiateStop(uint32_t, int32_t&) override { return kNoBufferNumber; }
    uint8_t Read8(ChipCode, uint32_t, int32_t&) override { return 0; }
    uint16_t Read16(ChipCode, uint32_t, int32_t&) override { return 0; }
    uint32_t Read32(ChipCode, uint32_t, int32_t&) override { return 0; }
    u64 Read64(ChipCode, uint32_t, int32_t&) override { return 0; }
    void Write8(ChipCode, uint32_t, uint8_t, int32_t&) override {}
    void Write16(ChipCode, uint32_t, uint16_t, int32_t&) override {}
    void Write32(ChipCode, uint32_t, uint32_t, int32_t&) override {}
    void Write64(ChipCode, uint32_t, u64, int32_t&) override {}
    // Zero chips agrees with GetChipAt, which gives null for whatever index it is asked.
    uint32_t GetChipCount() const override { return 0; }
    Chip* GetChipAt(uint32_t) override { return nullptr; }
    ThirdGenFPGA* GetThirdGenFPGA() override { return nullptr; }
    ThirdGenTriggerMap* GetThirdGenTriggerMap() override { return nullptr; }
    // The unit getters give null, so a test whose path goes through a unit must override the
    // getter for it.
    InterruptUnit* GetInterruptUnit() override { return nullptr; }
    AcqTransUnit* GetAcqTransUnit(uint32_t) override { return nullptr; }
    SerialUnit* GetSerialUnit(uint32_t) override { return nullptr; }
    // One acquisition unit is reported although GetAcqTransUnit(0) is null: unit number 0 is
    // within the count, but there is no object behind it.
    uint32_t GetNumAcqUnits() const override { return 1; }
    iBus* GetBus() override { return nullptr; }
    uint32_t GetBusLocation(uint32_t) override { return 0; }
    void ConfigureROI(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, int32_t&) override {}
    void StartPulse(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, ThirdGenTriggerSourceType::Enum, uint32_t, bool,
                    TriggerPinType::Enum, uint32_t, bool, bool, bool, int32_t&) override
    {}
    void StopPulse(uint32_t, uint32_t, TriggerPinType::Enum, uint32_t, int32_t&) override {}
    void EncoderControl(ThirdGenEncoderControlInfo&, int32_t&) override {}
    void ConfigureZavennaData(const ZavennaConfigurationData&, int32_t&) override {}
    void SendSoftwareTrigger(uint32_t, int32_t&) override {}
};

/// A table of devices by handle that counts the references the gate takes and gives back.
class CountingTable : public VEXADeviceTable
{
public:
    // Stores the bare pointer and never deletes it, so the device must outlive the calls made on
    // its handle. Handles count up from the start value of m_next: the first device gets
    // 0x80000000, the second 0x80000001. Adding one device twice gives it two handles.
    VEXADeviceHandle Add(VEXADevice* device)
    {
        std::lock_guard guard(m_lock);
        VEXADeviceHandle handle{m_next++};
        m_devices[handle.id] = device;
        return handle;
    }

    /// The device stays known by its handle, but calls on it are refused as if it had left the bus.
    void Remove(VEXADeviceHandle handle)
    {
        std::lock_guard guard(m_lock);
        // The entry in m_devices stays, so GetDeviceFromHandle still finds the device; the refusal
        // comes from ReferenceDevice, which reads this mark.
        m_removed[handle.id] = true;
    }

    VEXADevice* GetDeviceFromHandle(const VEXADeviceHandle& handle) override
    {
        std::lock_guard guard(m_lock);
        // A find, not operator[], which would add a null entry for an unknown handle and so raise
        // GetActiveDeviceCount.
        auto found = m_devices.find(handle.id);
        return found != m_devices.end() ? found->second : nullptr;
    }

    // Takes a reference if the device is known under at least one handle that is not removed. It
    // gets a pointer and not a handle, so it has to search the values of the map.
    void ReferenceDevice(VEXADevice* device, int32_t& status) override
    {
        std::lock_guard guard(m_lock);
        // The null check comes before m_removed[id], which inserts false for a handle that was
        // never removed. That insertion is one reason why the lock must be held here.
        for (auto& [id, known] : m_devices)
            if (known == device && device != nullptr && !m_removed[id]) {
                // Counted once per call, even if the device has several handles, because the loop
                // returns at the first match. The status is not touched on success.
                ++references;
                return;
            }
        // Reached for a null, unknown or removed device. Success or a warning (0 or above) becomes
        // kErrDeviceGone, while an error already held, being negative, stays.
        if (status >= 0)
            status = kErrDeviceGone;
    }

    // Needs no lock because the counter is atomic. It counts each call without looking at the
    // device, so a release that was not owed shows up in the count too.
    void DereferenceDevice(VEXADevice*, int32_t&) override { ++dereferences; }

    uint32_t GetActiveDeviceCount() override
    {
        std::lock_guard guard(m_lock);
        // Removed devices still count, since Remove leaves m_devices as it is.
        return static_cast<uint32_t>(m_devices.size());
    }
    bool AnyDeviceClaimed() override { return claimed; }
    uint32_t GetSerialNumbers(uint32_t*, uint32_t, int32_t&) override { return 0; }
    // Returns a value-initialised handle and leaves the bool and the status alone.
    VEXADeviceHandle GetDevice(uint32_t, GetDeviceMode, bool&, int32_t&) override { return {}; }
    uint32_t ReleaseDevice(VEXADevice*, int32_t&) override { return 0; }
    uint32_t GetFailedDeviceCount() override { return 0; }
    uint32_t GetFailedDeviceInfo(tMemBlockReferenceTemplate<FailedDeviceInfo>, int32_t&) override { return 0; }

    // The counters are atomic because tests and devices read them directly, without m_lock.
    std::atomic<int> references{0};
    std::atomic<int> dereferences{0};
    // Set by a test to make AnyDeviceClaimed answer true, which makes ReinitKernel refuse with
    // kErrDeviceInUse.
    std::atomic<bool> claimed{false};

private:
    // Guards m_next and both maps, not the public counters.
    std::mutex m_lock;
    uint32_t m_next = 0x80000000u;
    std::map<uint32_t, VEXADevice*> m_devices;
    // Keyed by handle id; a handle without an entry counts as present.
    std::map<uint32_t, bool> m_removed;
};

/// The device table of this test's kind that the driver builds at load.
template <typename Table>
struct TestTable
{
    // The factory is a plain function without a context argument, so the new table is also left in
    // a static member where the test can find it.
    static VEXADeviceTable* Build(int32_t&)
    {
        // Each build overwrites the pointer, so after a re-initialisation it names the newest
        // table.
        built = new Table;
        return built;
    }
    // There is one pointer for each Table type, shared by the source files of a program because it
    // is inline. It is null until the first build.
    static inline Table* built = nullptr;
};

/// Loads the driver with a table of that kind as its device table and waits for kernel initialisation; the table,
/// or null when the driver did not load.
template <typename Table>
Table* LoadDriverOver()
{
    // The factory must be in place before the load, because the load starts the initialisation
    // that calls it.
    VEXADeviceTable::SetFactory(&TestTable<Table>::Build);
    if (kpMain(kModuleEventLoad) != 0)
        return nullptr;
    int32_t status = 0;
    // kpMain can return while the table is still being built, so reading the pointer without this
    // wait could give null or an older table. The status stays local: a non-null result says that
    // a table was built, not that initialisation succeeded.
    WaitForKernelInit(status);
    return TestTable<Table>::built;
}

} // namespace test
