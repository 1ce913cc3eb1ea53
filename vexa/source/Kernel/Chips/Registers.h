// Byte offsets of the registers of the chips that the device layer drives, and the bits it reads and writes there.
// Per-unit registers of the third-generation FPGA lie at unit x kUnitStride + offset.
#pragma once

#include <array>
#include <cstdint>

namespace Registers {

namespace ThirdGenFPGA {

inline constexpr uint32_t kUnitStride = 0x1000;
inline constexpr uint32_t Unit(uint32_t unit, uint32_t offset)
{
    return unit * kUnitStride + offset;
}

inline constexpr uint32_t MinDriverVersion = 0x008;
inline constexpr uint32_t Alive = 0x020;
inline constexpr uint32_t NotAlive = 0x028;
inline constexpr uint32_t BoardHealth = 0x030;
inline constexpr uint32_t AcquisitionControl = 0x050;
inline constexpr uint32_t BufferList = 0x058;
inline constexpr uint32_t BitstreamCameraCapabilities = 0x060;
inline constexpr uint32_t CameraGeneralConfig = 0x070;
inline constexpr uint32_t CameraTapConfigX = 0x078;
inline constexpr uint32_t CameraTapConfigY = 0x080;
inline constexpr uint32_t VerticalDelay = 0x0A0;
inline constexpr uint32_t VerticalDuration = 0x0A8;
inline constexpr uint32_t HorizontalDelay = 0x0B0;
inline constexpr uint32_t HorizontalDuration = 0x0B8;
inline constexpr uint32_t HorizontalFilter = 0x0C0;
inline constexpr uint32_t TrimmerLineMask = 0x0C8;
inline constexpr uint32_t TestImageFrameSize = 0x0D0;
inline constexpr uint32_t TestImageLineSize = 0x0D8;
inline constexpr uint32_t TestImageControl = 0x0F0;
inline constexpr uint32_t DatapathControl = 0x200;
inline constexpr uint32_t DatapathStatus = 0x208;
inline constexpr uint32_t Arming = 0x210;
inline constexpr uint32_t TransferControl = 0x220;
inline constexpr uint32_t LockedIndex = 0x228;
inline constexpr uint32_t PresentedImageCount = 0x230;
inline constexpr uint32_t LostFramesCount = 0x238;
inline constexpr uint32_t IntEnable = 0x250;
inline constexpr uint32_t IntStatus = 0x258;
inline constexpr uint32_t TTLIntEnable = 0x270;
inline constexpr uint32_t TTLIntStatus = 0x278;
inline constexpr uint32_t IsoIntEnable = 0x280;
inline constexpr uint32_t IsoIntStatus = 0x288;
inline constexpr uint32_t QLNKIntEnable = 0x290;
inline constexpr uint32_t QLNKIntStatus = 0x298;
inline constexpr uint32_t TriggerMode = 0x300;
inline constexpr uint32_t TriggeringAndAcqGateControl = 0x308;
inline constexpr uint32_t StopFrames = 0x310;
inline constexpr uint32_t LineDivideDownFactor = 0x318;
inline constexpr uint32_t TTLOutputEnable = 0x320;
inline constexpr uint32_t QLNKAndControlLineOutputEnable = 0x328;
inline constexpr uint32_t TriggerLineFiltering = 0x330;
inline constexpr uint32_t IsoStatus = 0x338;
inline constexpr uint32_t TriggerInputStatus = 0x340;
inline constexpr uint32_t QLNKInputStatus = 0x348;
inline constexpr uint32_t BinarizationLowerLimit = 0x360;
inline constexpr uint32_t BinarizationUpperLimit = 0x368;
inline constexpr uint32_t LUTControl = 0x370;
inline constexpr uint32_t AcquiredImageCount = 0x380;
inline constexpr uint32_t QuadratureControl = 0x388;
inline constexpr uint32_t QuadratureCounterValueLow = 0x390;
inline constexpr uint32_t QuadratureCounterValueHigh = 0x394;
inline constexpr uint32_t QuadratureScaleValue = 0x398;
inline constexpr uint32_t PGModeControl = 0x3A0;
inline constexpr uint32_t PGDataInput = 0x3A8;
inline constexpr uint32_t PGMissedGateCount = 0x3B8;
inline constexpr uint32_t CameraRGBConfig = 0x3E8;
inline constexpr uint32_t NumUserCountersAndEncoders = 0x400;
inline constexpr uint32_t TriggerResourceMuxControl = 0x468;
inline constexpr uint32_t ExposureCounterControl = 0x880;
inline constexpr uint32_t ExposureCounterLightingRampUpWidth = 0x888;
inline constexpr uint32_t ExposureCounterWidth = 0x890;
inline constexpr uint32_t TriggerDelayCounterControl = 0x868;
inline constexpr uint32_t TriggerDelayCounterDelay = 0x870;
inline constexpr uint32_t TriggerDelayCounterWidth = 0x878;

namespace Sentech {
inline constexpr uint32_t AFEConfig = 0x4C0;
inline constexpr uint32_t SensorConfig = 0x4D0;
} // namespace Sentech

namespace Lighting {
inline constexpr uint32_t Control = 0x4E0;
inline constexpr uint32_t Status = 0x4E8;
inline constexpr uint32_t Arming = 0x4F0;
} // namespace Lighting

namespace ZavennaDMA {
inline constexpr uint32_t DMAAddressLSB = 0x800;
inline constexpr uint32_t DMAAddressMSB = 0x808;
inline constexpr uint32_t DMASize = 0x810;
inline constexpr uint32_t DMAControl = 0x818;
inline constexpr uint32_t IntEnable = 0x820;
inline constexpr uint32_t IntStatus = 0x828;
inline constexpr uint32_t DMATotalTransferCountLower = 0x830;
inline constexpr uint32_t DMATotalTransferCountUpper = 0x838;
inline constexpr uint32_t NByteInterruptThreshold = 0x840;
inline constexpr uint32_t InterLineSize = 0x848;
inline constexpr uint32_t PIOLower = 0x850;
inline constexpr uint32_t PIOUpper = 0x858;
} // namespace ZavennaDMA

/// The user counters 0 to 5.
struct UserCounter
{
    uint32_t control;
    uint32_t delay;
    uint32_t width;
};
inline constexpr std::array<UserCounter, 6> UserCounters{{{0x410, 0x418, 0x420},
                                                          {0x430, 0x438, 0x440},
                                                          {0x450, 0x458, 0x460},
                                                          {0x470, 0x478, 0x480},
                                                          {0x1500, 0x1508, 0x1510},
                                                          {0x1518, 0x1520, 0x1528}}};

namespace QuadratureControlBits {
inline constexpr std::array<uint32_t, 2> ClearScaler_AcqUnitx{0x1000, 0x2000};
} // namespace QuadratureControlBits

/// The I2C window of the LM83 temperature sensor.
namespace LM83Window {
inline constexpr uint32_t BaseOffset = 0x650;
inline constexpr uint32_t Control = BaseOffset + 0x00;
inline constexpr uint32_t Status = BaseOffset + 0x08;
inline constexpr uint32_t ReadAddress = BaseOffset + 0x10;
inline constexpr uint32_t ReadData = BaseOffset + 0x18;
inline constexpr uint32_t WriteAddress = BaseOffset + 0x20;
inline constexpr uint32_t WriteData = BaseOffset + 0x28;
} // namespace LM83Window

} // namespace ThirdGenFPGA

/// Offsets into the trigger map's own window, which starts 0x500 into the FPGA's.
namespace ThirdGenTriggerMap {

inline constexpr uint32_t kWindowOffset = 0x500;
inline constexpr uint32_t kWindowSize = 0x200;

inline constexpr std::array<uint32_t, 2> StartAcqTrigger{0x000, 0x100};
inline constexpr std::array<uint32_t, 2> BufferAndBufListTrigger{0x008, 0x108};
inline constexpr std::array<uint32_t, 2> StopAcqTrigger{0x010, 0x110};
inline constexpr std::array<uint32_t, 2> ItemPresence{0x018, 0x118};
inline constexpr std::array<uint32_t, 2> ControlOut0To3Start{0x020, 0x120};
inline constexpr std::array<uint32_t, 2> StartPG{0x0E0, 0x1E0};

inline constexpr uint32_t TTLOut0To8Start = 0x040;
inline constexpr uint32_t IsoOut0To3Start = 0x088;
inline constexpr uint32_t QLNKOut0To7Start = 0x0A0;
inline constexpr uint32_t TriggerDelayCounterGate = 0x1A0;
inline constexpr uint32_t LightingStrobe5V = 0x1A8;
inline constexpr uint32_t LightingStrobe24V = 0x1B0;
inline constexpr std::array<uint32_t, 6> CounterGate{0x0E8, 0x0F0, 0x0F8, 0x1F0, 0x140, 0x148};

/// Consecutive lines of a family lie this far apart.
inline constexpr uint32_t kLineStride = 8;

} // namespace ThirdGenTriggerMap

} // namespace Registers
