// A device of the driver: its chips and functional units, its place on the bus, its traits and its claim by one
// process. The device classes derive from it.
#pragma once

#include "vexa/source/Kernel/Chips/ChipReaderWriter.h"
#include "vexa/source/Kernel/Chips/DeviceTraits.h"
#include "vexa/source/Kernel/Devices/AbsentUnits.h"
#include "vexa/source/Kernel/Devices/SerialUnits.h"

#include "platform/ksl/DeviceTree.h"

#include <memory>
#include <vector>

class VEXADeviceBase : public VEXADevice
{
public:
    /// The version of this driver in the platform's packed format: 4.0.0f3.
    static constexpr uint32_t kDriverVersion = 0x0400C003;

    explicit VEXADeviceBase(iDevice* kslDevice);
    ~VEXADeviceBase() override;
    VEXADeviceBase(const VEXADeviceBase&) = delete;
    VEXADeviceBase& operator=(const VEXADeviceBase&) = delete;

    // For the device table.
    iDevice* GetKSLDevice() const { return m_kslDevice; }
    uint32_t GetSerialNumber() const { return m_serialNumber; }
    const DeviceTraits& GetTraits() const { return m_traits; }
    /// The claim count after a successful claim.
    uint32_t Acquire(int32_t& status);
    void Release(int32_t& status);
    bool IsOwnedByCurrentProcess() const;
    bool IsClaimed() const { return m_owner != 0; }
    /// Marks the device removed, shuts it down when it was active, and deletes it.
    void DeviceRemoved(bool wasActive);
    virtual void NotifyOfDyingProcess(int32_t& status);

    // Register access by chip code.
    uint8_t Read8(ChipCode code, uint32_t offset, int32_t& status) override;
    uint16_t Read16(ChipCode code, uint32_t offset, int32_t& status) override;
    uint32_t Read32(ChipCode code, uint32_t offset, int32_t& status) override;
    u64 Read64(ChipCode code, uint32_t offset, int32_t& status) override;
    void Write8(ChipCode code, uint32_t offset, uint8_t value, int32_t& status) override;
    void Write16(ChipCode code, uint32_t offset, uint16_t value, int32_t& status) override;
    void Write32(ChipCode code, uint32_t offset, uint32_t value, int32_t& status) override;
    void Write64(ChipCode code, uint32_t offset, u64 value, int32_t& status) override;

    uint32_t GetChipCount() const override { return static_cast<uint32_t>(m_chips.size()); }
    Chip* GetChipAt(uint32_t index) override { return index < m_chips.size() ? m_chips[index].get() : nullptr; }
    /// The first chip of T's code, or null.
    template <typename T>
    T* GetChip()
    {
        for (auto& chip : m_chips)
            if (chip->GetChipCode() == T::chipCode)
                return dynamic_cast<T*>(chip.get());
        return nullptr;
    }
    /// The first unit of T's code that belongs to the acquisition unit, or null; the Get...Unit operations of the
    /// kernel interface answer refusals in the place of a missing one.
    template <typename T>
    T* GetAcqUnitUnit(uint32_t acqUnit)
    {
        for (auto& unit : m_acqUnitUnits)
            if (unit->GetUnitCode() == T::kUnitCode && unit->GetAcqUnitNumber() == acqUnit)
                return dynamic_cast<T*>(unit.get());
        return nullptr;
    }
    /// The first unit of the whole device with T's code, or null.
    template <typename T>
    T* GetGlobalUnit()
    {
        for (auto& unit : m_globalUnits)
            if (unit->GetUnitCode() == T::kUnitCode)
                return dynamic_cast<T*>(unit.get());
        return nullptr;
    }
    iBus* GetBus() override { return m_bus; }
    uint32_t GetNumAcqUnits() const override { return m_traits.numAcqUnits; }

    ThirdGenFPGA* GetThirdGenFPGA() override;
    ThirdGenTriggerMap* GetThirdGenTriggerMap() override;
    InterruptUnit* GetInterruptUnit() override;
    AcqTransUnit* GetAcqTransUnit(uint32_t unit) override;
    SerialUnit* GetSerialUnit(uint32_t unit) override;
    uint32_t GetBusLocation(uint32_t selector) override;

    uint32_t GetRAMSize(uint32_t, bool, int32_t&) override { return 0; }
    void GetTemperatureInfo(TemperatureInfo&, int32_t&) override {}

    virtual const char* GetBoardName() const = 0;
    virtual void UndriveAllTriggers(int32_t& status) = 0;

protected:
    /// The common start-up; the concrete constructor calls it.
    void Initialize(bool flag, int32_t& status);
    void Shutdown();

    virtual void CreateChips(int32_t& status) = 0;
    virtual void CreateUnits(int32_t& status) = 0;
    virtual DeviceTraits InitializeInterface(iBus& bus, int32_t& status) = 0;
    virtual uint32_t ReadSerialNumber(int32_t& status) = 0;
    virtual uint32_t GetMinDriverVersion(int32_t& status) = 0;

    void AddChip(std::unique_ptr<Chip> chip) { m_chips.push_back(std::move(chip)); }
    void AddAcqUnitUnit(std::unique_ptr<AcqUnitFunctionalUnit> unit) { m_acqUnitUnits.push_back(std::move(unit)); }
    void AddGlobalUnit(std::unique_ptr<GlobalFunctionalUnit> unit) { m_globalUnits.push_back(std::move(unit)); }
    bool IsRemoved() const { return m_removed; }

private:
    template <typename T, typename Access>
    T ByChip(ChipCode code, int32_t& status, Access access);

    std::vector<std::unique_ptr<Chip>> m_chips;
    std::vector<std::unique_ptr<AcqUnitFunctionalUnit>> m_acqUnitUnits;
    std::vector<std::unique_ptr<GlobalFunctionalUnit>> m_globalUnits;
    AbsentFPGA m_absentFpga;
    AbsentTriggerMap m_absentTriggerMap;
    AbsentTransferUnit m_absentTransfer;
    std::unique_ptr<NoSerialUnit> m_absentSerial;
    std::unique_ptr<AbsentInterruptUnit> m_absentInterrupts;
    bool m_removed = false;
    uint32_t m_owner = 0;
    iBus* m_bus = nullptr;
    iDevice* m_kslDevice;
    uint32_t m_serialNumber = 0;
    DeviceTraits m_traits;
    uint32_t m_claimCount = 0;
};
