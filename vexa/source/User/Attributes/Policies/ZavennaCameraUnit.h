// The camera-head side of a smart-camera acquisition unit: the sensor's constants for its camera-head type, the scan
// modes' readout times and frame-rate ceilings, the lighting drive level, the frame-timing mode, the lighting limits
// in force with their lighting file, and the camera head's words of the configuration record. The unit derives from
// it, beside its acquisition-unit base, and answers the trigger-list questions that only it can.
#pragma once

#include "vexa/source/User/Attributes/Policies/ZavennaAttributeOwner.h"
#include "vexa/source/User/Attributes/Policies/ZavennaLightingLimits.h"

#include <cstdint>

class ZavennaCameraUnit : public ZavennaAttributeOwner
{
public:
    /// The camera-head type that the board's EEPROM gives; every constant is 0 for a head other than the standard 0.
    static constexpr uint32_t kStandardCameraHead = 0;

    /// `unit` is the acquisition unit that derives from this; only its reference is kept here. Reads the gain
    /// calibration from the EEPROM.
    ZavennaCameraUnit(AcqUnitAttributeOwner& unit, VEXADeviceHandle device, uint32_t cameraHeadType);

    double GetExposureIncrement() const override;
    double GetExposureMinimum() const override;
    double GetExposureMaximum() const override;
    double GetExtendedExposureMaximum() const override;
    uint32_t GetGainMaximum() const override;
    Rect GetMaxImageRect() const override;
    Rect GetSyncRect() const override;
    uint32_t GetGainOffset() const override { return m_gainOffset; }
    /// Triggered where a trigger starts each buffer, else fixed where attribute 0x3FF601C4 says so, else free.
    uint32_t GetFrameTimingMode() const override;
    double GetScanModeReadoutTime() const override;
    double GetScanModeMaxFrameRate() const override;
    /// Of the strobed maximum current (attribute 0x3FF6056E), the drive level 0 to 95.
    uint32_t CurrentToLightingLevel(double current) const override;
    void ConfigureZavennaData(const ZavennaConfigurationData& data, int32_t& status) override;
    void SendSoftwareTrigger(int32_t& status) override;
    bool HasLightingController(int32_t& status) const override;
    uint16_t ReadEEPROMWord(uint32_t offset) const override;
    ZavennaLightingLimits& GetLightingLimits() override { return m_lighting; }
    /// The interface's lighting file lies beside its interface file, named after the interface: img0.vlf. 0xBFF60163
    /// where it holds no record of the head.
    void LoadLightingFile(const KPString& headName, int32_t& status) override;

    /// The unit's preinitialization, after its map is built, whatever the build gave: the default limits.
    void InstallDefaultLightingLimits();
    /// The unit's validation, once the rest of it passed.
    void ValidateLightingLimits(int32_t& status) const;
    /// The camera head's words of the configuration record, every group applied. The frame period is 0 when the
    /// status holds an error by then.
    ZavennaConfigurationData GetConfigurationData(int32_t& status) const;

protected:
    ~ZavennaCameraUnit() = default;

private:
    bool IsStandardHead() const { return m_cameraHeadType == kStandardCameraHead; }
    /// Index of the scan-mode tables; above their end for a combination that the head cannot read out.
    uint32_t ScanModeIndex() const;

    AcqUnitAttributeOwner& m_unit;
    VEXADeviceHandle m_device;
    uint32_t m_cameraHeadType;
    uint32_t m_gainOffset = 0;
    ZavennaLightingLimits m_lighting;
};
