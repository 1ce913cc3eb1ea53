// The 146 kernel operations: one row each, with its operation code, result type and argument types (the status, the
// last argument of every operation, is not listed). The user side reaches each operation through Kernel::X and the
// dispatch table, never by calling Kernel::Imp::X itself.
#pragma once

#include "vexa/source/Kernel/Interface/KernelTypes.h"

#include "platform/ksl/Sync.h"

#include <cstdint>

// X(code, name, result, argument types...), the operations that the device layer carries out.
#define VEXA_DRIVEN_OPERATIONS(X)                                                                                      \
    X(0, GetDeviceCount, uint32_t)                                                                                     \
    X(1, GetSerialNumbers, uint32_t, uint32_t*, uint32_t)                                                              \
    X(2, GetDevice, uint32_t, uint32_t, GetDeviceMode, VEXADeviceHandle*, bool&)                                       \
    X(3, GetConfigurationInfo, uint32_t, VEXADeviceHandle, ConfigurationInfo&)                                         \
    X(4, Read8, uint8_t, VEXADeviceHandle, ChipCode, uint32_t)                                                         \
    X(5, Read16, uint16_t, VEXADeviceHandle, ChipCode, uint32_t)                                                       \
    X(6, Read32, uint32_t, VEXADeviceHandle, ChipCode, uint32_t)                                                       \
    X(7, ReadBlock32, uint32_t, VEXADeviceHandle, ChipCode, uint32_t, tMemBlockReferenceTemplate<uint32_t>, uint32_t)  \
    X(8, Write8, uint32_t, VEXADeviceHandle, ChipCode, uint32_t, uint8_t)                                              \
    X(9, Write16, uint32_t, VEXADeviceHandle, ChipCode, uint32_t, uint16_t)                                            \
    X(10, Write32, uint32_t, VEXADeviceHandle, ChipCode, uint32_t, uint32_t)                                           \
    X(11, WriteBlock32, uint32_t, VEXADeviceHandle, ChipCode, uint32_t, tMemBlockReferenceTemplate<uint32_t>,          \
      uint32_t)                                                                                                        \
    X(14, ReleaseDevice, uint32_t, VEXADeviceHandle)                                                                   \
    X(15, LockImageBuffers, uint32_t, VEXADeviceHandle, uint32_t, ImageSpec&)                                          \
    X(16, UnlockImageBuffers, uint32_t, VEXADeviceHandle, uint32_t)                                                    \
    X(17, AllocatePhysicalMemory, uint32_t, uint32_t, bool, bool, PhysMemBlock&)                                       \
    X(18, FreePhysicalMemory, uint32_t, const PhysMemBlock&)                                                           \
    X(19, CopyFromSystemMemory, uint32_t, void*, const void*, uint32_t)                                                \
    X(20, CopyToSystemMemory, uint32_t, void*, const void*, uint32_t)                                                  \
    X(26, GetRAMSize, uint32_t, VEXADeviceHandle, uint32_t, bool, uint32_t&)                                           \
    X(35, ConfigureBoard, uint32_t, VEXADeviceHandle, uint32_t, ImageSpec&, AcquisitionData&, ConfigurationData&)      \
    X(36, ConfigureAcquisition, uint32_t, VEXADeviceHandle, uint32_t)                                                  \
    X(38, Run, uint32_t, VEXADeviceHandle, uint32_t, bool)                                                             \
    X(39, Stop, uint32_t, VEXADeviceHandle, uint32_t)                                                                  \
    X(40, ExtractBuffer, uint32_t, VEXADeviceHandle, uint32_t, BufferNumber, BufferNumber&, uint32_t&,                 \
      OverwriteMode::Enum)                                                                                             \
    X(41, ReleaseBuffer, uint32_t, VEXADeviceHandle, uint32_t, BufferNumber)                                           \
    X(42, GetLastTransferredBufferNumEx, uint32_t, VEXADeviceHandle, uint32_t, BufferNumber&)                          \
    X(43, GetLastTransferredActiveBufferIndex, uint32_t, VEXADeviceHandle, uint32_t)                                   \
    X(44, GetLastAcquiredBufferNumEx, uint32_t, VEXADeviceHandle, uint32_t, BufferNumber&)                             \
    X(45, GetLastAcquiredActiveBufferIndex, uint32_t, VEXADeviceHandle, uint32_t)                                      \
    X(46, EnableUserModeInterrupt, uint32_t, VEXADeviceHandle, iSync::tKernelToken)                                    \
    X(47, DisableUserModeInterrupt, uint32_t, VEXADeviceHandle)                                                        \
    X(48, GetUserModeInterrupt, uint32_t, VEXADeviceHandle, bool, UserModeInterruptInfo&)                              \
    X(49, EnableTICChangedInterrupt, uint32_t, VEXADeviceHandle, uint32_t, BufferNumber)                               \
    X(50, EnableAICChangedInterrupt, uint32_t, VEXADeviceHandle, uint32_t, BufferNumber)                               \
    X(51, ReleaseTICChangedInterrupt, uint32_t, VEXADeviceHandle, uint32_t)                                            \
    X(52, ReleaseAICChangedInterrupt, uint32_t, VEXADeviceHandle, uint32_t)                                            \
    X(54, ProtectAndTransferOnboardBuffer, uint32_t, VEXADeviceHandle, uint32_t, BufferNumber, BufferNumber&,          \
      uint32_t&, OverwriteMode::Enum)                                                                                  \
    X(55, UnprotectOnboardBuffer, uint32_t, VEXADeviceHandle, uint32_t, BufferNumber)                                  \
    X(56, GetQLNKState, uint32_t, VEXADeviceHandle)                                                                    \
    X(57, GetExtTrigState, uint32_t, VEXADeviceHandle)                                                                 \
    X(58, EnableExtTrigChangedInterrupt, uint32_t, VEXADeviceHandle, uint32_t, uint32_t)                               \
    X(59, ReleaseExtTrigChangedInterrupt, uint32_t, VEXADeviceHandle, uint32_t)                                        \
    X(60, EnableQLNKChangedInterrupt, uint32_t, VEXADeviceHandle, uint32_t, uint32_t)                                  \
    X(61, ReleaseQLNKChangedInterrupt, uint32_t, VEXADeviceHandle, uint32_t)                                           \
    X(72, EnableFrameStartInterrupt, uint32_t, VEXADeviceHandle, uint32_t, uint32_t)                                   \
    X(73, ReleaseFrameStartInterrupt, uint32_t, VEXADeviceHandle, uint32_t)                                            \
    X(74, ResetAcquisition, uint32_t, VEXADeviceHandle, uint32_t)                                                      \
    X(75, UnconfigureBoard, uint32_t, VEXADeviceHandle, uint32_t)                                                      \
    X(76, obsolete_InitializeSerialPort, uint32_t, VEXADeviceHandle, uint32_t, const SerialConfigStruct&)              \
    X(77, obsolete_UninitializeSerialPort, uint32_t, VEXADeviceHandle, uint32_t)                                       \
    X(78, ReadSerialPort, uint32_t, VEXADeviceHandle, uint32_t, char*, uint32_t)                                       \
    X(79, WriteSerialPort, uint32_t, VEXADeviceHandle, uint32_t, const char*, uint32_t)                                \
    X(80, FlushSerialPortReadBuffer, uint32_t, VEXADeviceHandle, uint32_t)                                             \
    X(81, FlushSerialPortWriteBuffer, uint32_t, VEXADeviceHandle, uint32_t)                                            \
    X(82, GetSerialPortNumBytesReceived, uint32_t, VEXADeviceHandle, uint32_t)                                         \
    X(83, ReadRegistryStringW, uint32_t, RegParam::Enum, char16_t*, uint32_t)                                          \
    X(84, GetAcquisitionStopCount, uint32_t, VEXADeviceHandle, uint32_t)                                               \
    X(85, GetLostFrames, uint32_t, VEXADeviceHandle, uint32_t, BufferNumber*, uint32_t)                                \
    X(86, GetVHAHeight, uint32_t, VEXADeviceHandle, uint32_t, uint32_t)                                                \
    X(90, DeleteRegistryKey, uint32_t, const char16_t*)                                                                \
    X(91, ReadRegistryStringExW, uint32_t, const char16_t*, const char16_t*, char16_t*, uint32_t)                      \
    X(92, WriteRegistryStringExW, uint32_t, const char16_t*, const char16_t*, const char16_t*)                         \
    X(93, AreInterfaceFilesDeployed, uint32_t)                                                                         \
    X(94, SetInterfaceFilesDeployed, uint32_t, bool)                                                                   \
    X(98, RedirectTransfer, uint32_t, VEXADeviceHandle, uint32_t, uint32_t, void*, uint32_t, bool)                     \
    X(101, GetFailedDeviceCount, uint32_t)                                                                             \
    X(102, GetFailedDeviceInfo, uint32_t, tMemBlockReferenceTemplate<FailedDeviceInfo>)                                \
    X(103, IsVideoPresent, uint32_t, VEXADeviceHandle, uint32_t)                                                       \
    X(105, ReinitKernel, uint32_t)                                                                                     \
    X(106, WriteBlock8, uint32_t, VEXADeviceHandle, ChipCode, uint32_t, tMemBlockReferenceTemplate<uint8_t>, uint32_t) \
    X(107, WriteBlock16, uint32_t, VEXADeviceHandle, ChipCode, uint32_t, tMemBlockReferenceTemplate<uint16_t>,         \
      uint32_t)                                                                                                        \
    X(108, ReadBlock8, uint32_t, VEXADeviceHandle, ChipCode, uint32_t, tMemBlockReferenceTemplate<uint8_t>, uint32_t)  \
    X(109, ReadBlock16, uint32_t, VEXADeviceHandle, ChipCode, uint32_t, tMemBlockReferenceTemplate<uint16_t>,          \
      uint32_t)                                                                                                        \
    X(110, ConfigureThirdGenBasedROI, uint32_t, VEXADeviceHandle, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,    \
      uint32_t, uint32_t)                                                                                              \
    X(111, IsChipPresent, uint32_t, VEXADeviceHandle, ChipCode)                                                        \
    X(112, ThirdGenDriveTrigger, uint32_t, VEXADeviceHandle, uint32_t, TriggerPinType::Enum, uint32_t, bool,           \
      ThirdGenTriggerSourceType::Enum, uint32_t, bool, bool, uint32_t)                                                 \
    X(114, ThirdGenGetCapabilities, uint32_t, VEXADeviceHandle, uint32_t, ThirdGenCapabilities&)                       \
    X(116, EnableTrigChangedInterrupt, uint32_t, VEXADeviceHandle, TriggerPinType::Enum, uint32_t, uint32_t)           \
    X(117, ReleaseTrigChangedInterrupt, uint32_t, VEXADeviceHandle, TriggerPinType::Enum, uint32_t)                    \
    X(118, GetTrigState, uint32_t, VEXADeviceHandle, TriggerPinType::Enum)                                             \
    X(119, ThirdGenControlPulse, uint32_t, VEXADeviceHandle, bool, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,   \
      ThirdGenTriggerSourceType::Enum, uint32_t, bool, TriggerPinType::Enum, uint32_t, bool, bool, bool)               \
    X(120, SetTriggerLineFilter, uint32_t, VEXADeviceHandle, TriggerPinType::Enum, bool)                               \
    X(121, ThirdGenIsIOBoardPresent, bool, VEXADeviceHandle)                                                           \
    X(123, GetPCILocation, uint32_t, VEXADeviceHandle, uint32_t&, uint32_t&, uint32_t&)                                \
    X(124, GetSerialToken, uint32_t, VEXADeviceHandle, uint32_t, const SerialConfigStruct&)                            \
    X(125, RelinquishSerialToken, uint32_t, VEXADeviceHandle, uint32_t, uint32_t)                                      \
    X(126, LockSerialPort, uint32_t, VEXADeviceHandle, uint32_t, uint32_t, const SerialConfigStruct&,                  \
      iSync::tKernelToken, iSync::tKernelToken, iSync::tKernelToken)                                                   \
    X(127, UnlockSerialPort, uint32_t, VEXADeviceHandle, uint32_t, uint32_t)                                           \
    X(128, ThirdGenInitiateStop, uint32_t, VEXADeviceHandle, uint32_t, BufferNumber&)                                  \
    X(129, ThirdGenEncoderControl, uint32_t, VEXADeviceHandle, ThirdGenEncoderControlInfo&)                            \
    X(130, GetTemperatureInfo, uint32_t, VEXADeviceHandle, TemperatureInfo&)                                           \
    X(131, SetExtTrigSignalling8352, uint32_t, VEXADeviceHandle, uint32_t, bool)                                       \
    X(132, GetMissedLineTriggerCount, uint32_t, VEXADeviceHandle, uint32_t)                                            \
    X(136, ConfigureThirdGenPatternGeneration, uint32_t, VEXADeviceHandle, uint32_t, bool, const ThirdGenPGData&)      \
    X(137, EnableDisableThirdGenCameraControlLineDriver, uint32_t, VEXADeviceHandle, uint32_t, bool)                   \
    X(138, ConfigureThirdGenCameraControlLineSource, uint32_t, VEXADeviceHandle, uint32_t, bool, ThirdGenPGData&)      \
    X(139, ConfigureThirdGenStaticPGState, uint32_t, VEXADeviceHandle, uint32_t, uint32_t)                             \
    X(140, Read64, uint32_t, VEXADeviceHandle, ChipCode, uint32_t, u64&)                                               \
    X(141, Write64, uint32_t, VEXADeviceHandle, ChipCode, uint32_t, u64)                                               \
    X(142, GetBoardHealthMonitor, uint32_t, VEXADeviceHandle, uint32_t)                                                \
    X(143, ConfigureZavennaData, uint32_t, VEXADeviceHandle, const ZavennaConfigurationData&)                          \
    X(144, ZavennaSendSoftwareTrigger, uint32_t, VEXADeviceHandle, uint32_t)                                           \
    X(145, ThirdGenRelinquishTriggerNoClear, uint32_t, VEXADeviceHandle, uint32_t, TriggerPinType::Enum, uint32_t)

// The operations of board families that this driver does not drive: they keep their codes and argument lists so
// that the table stays complete, and do nothing.
#define VEXA_OTHER_FAMILY_OPERATIONS(X)                                                                                \
    X(12, EnableConfigROMWrites, uint32_t, VEXADeviceHandle)                                                           \
    X(13, DisableConfigROMWrites, uint32_t, VEXADeviceHandle)                                                          \
    X(21, ConfigureLUT, uint32_t, VEXADeviceHandle, tMemBlockReferenceTemplate<char>)                                  \
    X(22, ConfigureDSPFilter, uint32_t, VEXADeviceHandle, tMemBlockReferenceTemplate<char>)                            \
    X(23, ConfigureMicrolinear, uint32_t, VEXADeviceHandle, tMemBlockReferenceTemplate<uint8_t>)                       \
    X(24, ConfigureICS1523, uint32_t, VEXADeviceHandle, tMemBlockReferenceTemplate<uint8_t>)                           \
    X(25, ConfigureClampDAC, uint32_t, VEXADeviceHandle, uint32_t)                                                     \
    X(27, ConfigureQTMCounter, uint32_t, VEXADeviceHandle, QTMCounterInfo&)                                            \
    X(28, ConfigureQTMIntTrig, uint32_t, VEXADeviceHandle, QTMIntTrigInfo&)                                            \
    X(29, ConfigureQTMExtTrig, uint32_t, VEXADeviceHandle, QTMExtTrigInfo&)                                            \
    X(30, ConfigureQTMQLNKLine, uint32_t, VEXADeviceHandle, QTMQLNKLineInfo&)                                          \
    X(31, ConfigureQTMPins, uint32_t, VEXADeviceHandle, tMemBlockReferenceTemplate<char>)                              \
    X(32, ArmQTMCounter, uint32_t, VEXADeviceHandle, QTMCounterInfo&)                                                  \
    X(33, ConfigureFrontEnd, uint32_t, VEXADeviceHandle, FrontEndInfo&)                                                \
    X(34, ConfigureEnables, uint32_t, VEXADeviceHandle, EnableConfigurationData&)                                      \
    X(37, ConfigureCameraControl, uint32_t, VEXADeviceHandle, CameraControlData&)                                      \
    X(53, ConfigureControlFPGABasedROI, uint32_t, VEXADeviceHandle, uint32_t, uint32_t, uint32_t, uint32_t)            \
    X(62, SetExposureTime, uint32_t, VEXADeviceHandle, uint32_t)                                                       \
    X(63, ConfigureEvent, uint32_t, VEXADeviceHandle, EventInfo&)                                                      \
    X(64, ConfigureTriggerPin, uint32_t, VEXADeviceHandle, TriggerPinInfo&)                                            \
    X(65, ConfigureSamsung, uint32_t, VEXADeviceHandle, tMemBlockReferenceTemplate<uint8_t>)                           \
    X(66, ConfigureColorFPGA, uint32_t, VEXADeviceHandle, const ConfigSamsungBoardFPGA&)                               \
    X(67, GetSamsungChipRevision, uint32_t, VEXADeviceHandle)                                                          \
    X(68, ConfigureCameraLinkFPGA, uint32_t, VEXADeviceHandle, const ConfigCameraLinkFPGA&)                            \
    X(69, ConfigureQTMPatternGeneration, uint32_t, VEXADeviceHandle, uint32_t,                                         \
      tMemBlockReferenceTemplate<PGTransition>)                                                                        \
    X(70, ConfigureClockGenerator, uint32_t, VEXADeviceHandle, tMemBlockReferenceTemplate<uint8_t>)                    \
    X(71, ConfigureClockDivider, uint32_t, VEXADeviceHandle, uint32_t)                                                 \
    X(87, ConfigureGainFPGA8312, uint32_t, VEXADeviceHandle, const ConfigSamsungBoardFPGA&)                            \
    X(88, ConfigureGainDAC, uint32_t, VEXADeviceHandle, uint32_t)                                                      \
    X(89, ConfigureRefDAC, uint32_t, VEXADeviceHandle, uint32_t, uint32_t)                                             \
    X(95, LimitKorrinMemory, uint32_t, VEXADeviceHandle, uint32_t)                                                     \
    X(96, ConfigureKorrin, uint32_t, VEXADeviceHandle, KorrinInfo&)                                                    \
    X(97, GetCachedMasterInterrupts, uint8_t, VEXADeviceHandle)                                                        \
    X(99, DoSerializerMicroDiagnosticGeneral, uint32_t, VEXADeviceHandle, uint8_t)                                     \
    X(100, DoSerializerMicroDiagnosticI2C, uint32_t, VEXADeviceHandle, uint8_t, uint8_t, uint8_t)                      \
    X(104, AskDeviceForAcquisitionError, uint32_t, VEXADeviceHandle)                                                   \
    X(113, ThirdGenProgramFPGA, bool, VEXADeviceHandle, const char16_t*, bool, uint32_t)                               \
    X(115, SetExtTrigSignalling, uint32_t, VEXADeviceHandle, uint32_t, SignalLevel::Enum)                              \
    X(122, ReadPCIBridge, uint32_t, VEXADeviceHandle, uint16_t, uint16_t, uint32_t, uint32_t)                          \
    X(133, ConfigureQTMStaticPGState, uint32_t, VEXADeviceHandle, uint32_t)                                            \
    X(134, EnableDisableQTMCameraControlLineDriver, uint32_t, VEXADeviceHandle, bool, SignalLevel::Enum)               \
    X(135, ConfigureSecondGenCameraControlLineSource, uint32_t, VEXADeviceHandle, uint32_t)

#define VEXA_KERNEL_OPERATIONS(X) VEXA_DRIVEN_OPERATIONS(X) VEXA_OTHER_FAMILY_OPERATIONS(X)

inline constexpr uint32_t kKernelOperationCount = 146;

namespace Kernel::Imp {

/// The signature of a kernel operation: its arguments, then the caller's status.
template <typename R, typename... A>
using Operation = R(A..., int32_t& status);

#define VEXA_DECLARE_KERNEL_IMP(code, name, R, ...) Operation<R __VA_OPT__(, ) __VA_ARGS__> name;
VEXA_KERNEL_OPERATIONS(VEXA_DECLARE_KERNEL_IMP)
#undef VEXA_DECLARE_KERNEL_IMP

} // namespace Kernel::Imp
