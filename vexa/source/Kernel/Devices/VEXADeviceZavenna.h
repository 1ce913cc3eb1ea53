// The smart-camera board: its sensor front end, lighting controller, exposure and trigger-delay counters and
// strobes, behind the third-generation FPGA.
#pragma once

#include "vexa/source/Kernel/Devices/VEXADeviceThirdGen.h"

#include <string>

class VEXADeviceZavenna : public VEXADeviceThirdGen
{
public:
    /// The board's PCI device identifier.
    static constexpr uint32_t kPciDeviceId = 0x71EC;
    /// The FPGA's register window starts the board's register space and fills it.
    static constexpr uint32_t kFpgaWindowSize = 0x1000;

    /// Claims the KSL devices of this class: PCI function 0 with the board's device identifier.
    static VEXADevice* Create(iDevice* device, bool& claimed, int32_t& status);
    /// The class's entry in the device table's creation table, made when the module loads.
    static const int registration;

    VEXADeviceZavenna(iDevice* device, int32_t& status);
    ~VEXADeviceZavenna() override;

    const char* GetBoardName() const override { return m_boardName.c_str(); }
    void GetConfigurationInfo(ConfigurationInfo& info, int32_t& status) override;
    void ConfigureBoard(uint32_t unit, ImageSpec& spec, AcquisitionData& acquisition, ConfigurationData& configuration,
                        int32_t& status) override;
    void Run(uint32_t unit, bool checkVideo, int32_t& status) override;
    void UnconfigureBoard(uint32_t unit, int32_t& status) override;
    BufferNumber InitiateStop(uint32_t unit, int32_t& status) override;
    void SetThirdGenTriggerMode(uint32_t unit, const AcquisitionData& acquisition, int32_t& status) override;
    void ConfigureZavennaData(const ZavennaConfigurationData& data, int32_t& status) override;
    void SendSoftwareTrigger(uint32_t unit, int32_t& status) override;

    uint32_t GetThirdGenFPGAWindowOffset() const override { return 0; }
    uint32_t GetThirdGenFPGAWindowSize() const override { return kFpgaWindowSize; }

protected:
    void CreateChips(int32_t& status) override;
    void CreateUnits(int32_t& status) override;
    DeviceTraits InitializeInterface(iBus& bus, int32_t& status) override;
    uint32_t ReadSerialNumber(int32_t& status) override;
    uint32_t GetMinDriverVersion(int32_t& status) override;
    DeviceTraits CreateTraits(int32_t& status) override;
    bool RequiresReset(uint32_t unit, int32_t& status) override;
    void IssueReset(uint32_t unit, int32_t& status) override;

private:
    void ConfigureAcquisitionData(uint32_t unit, const AcquisitionData& acquisition, int32_t& status);
    void RouteStrobe(uint32_t specialOutput, uint32_t mode, uint32_t& token, int32_t& status);
    void ArmLighting(int32_t& status);
    void DisarmLighting(int32_t& status);
    void WaitForAFEReady(int32_t& status);
    void WriteAFEConfig(uint32_t word, int32_t& status);
    /// Read-modify-write of an FPGA register with a status of its own.
    void Modify(uint32_t offset, uint32_t clear, uint32_t set);
    void ReleaseRoute(uint32_t unit, uint32_t specialOutput, uint32_t& token, int32_t& status);

    std::string m_boardName;
    bool m_triggerDelayCounterFree = true;
    uint32_t m_softwareTriggerDest = 14;
    uint32_t m_softwareTriggerToken = 0;
    uint32_t m_strobe5VToken = 0;
    uint32_t m_strobe24VToken = 0;
    uint32_t m_lightingMode = 0;
    uint16_t m_sensorCode = 0xFFFF;
    int32_t m_deferredStatus = 0;
    bool m_running = false;
};
