// The operations of board families that this driver does not drive. They keep their codes and argument lists so
// that the table stays complete; each answers 0 (false), reads none of its arguments and leaves the status as it was.
#include "vexa/source/Kernel/Interface/KernelOperations.h"

namespace Kernel::Imp {

uint32_t EnableConfigROMWrites(VEXADeviceHandle, int32_t&)
{
    return 0;
}

uint32_t DisableConfigROMWrites(VEXADeviceHandle, int32_t&)
{
    return 0;
}

uint32_t ConfigureLUT(VEXADeviceHandle, tMemBlockReferenceTemplate<char>, int32_t&)
{
    return 0;
}

uint32_t ConfigureDSPFilter(VEXADeviceHandle, tMemBlockReferenceTemplate<char>, int32_t&)
{
    return 0;
}

uint32_t ConfigureMicrolinear(VEXADeviceHandle, tMemBlockReferenceTemplate<uint8_t>, int32_t&)
{
    return 0;
}

uint32_t ConfigureICS1523(VEXADeviceHandle, tMemBlockReferenceTemplate<uint8_t>, int32_t&)
{
    return 0;
}

uint32_t ConfigureClampDAC(VEXADeviceHandle, uint32_t, int32_t&)
{
    return 0;
}

uint32_t ConfigureQTMCounter(VEXADeviceHandle, QTMCounterInfo&, int32_t&)
{
    return 0;
}

uint32_t ConfigureQTMIntTrig(VEXADeviceHandle, QTMIntTrigInfo&, int32_t&)
{
    return 0;
}

uint32_t ConfigureQTMExtTrig(VEXADeviceHandle, QTMExtTrigInfo&, int32_t&)
{
    return 0;
}

uint32_t ConfigureQTMQLNKLine(VEXADeviceHandle, QTMQLNKLineInfo&, int32_t&)
{
    return 0;
}

uint32_t ConfigureQTMPins(VEXADeviceHandle, tMemBlockReferenceTemplate<char>, int32_t&)
{
    return 0;
}

uint32_t ArmQTMCounter(VEXADeviceHandle, QTMCounterInfo&, int32_t&)
{
    return 0;
}

uint32_t ConfigureFrontEnd(VEXADeviceHandle, FrontEndInfo&, int32_t&)
{
    return 0;
}

uint32_t ConfigureEnables(VEXADeviceHandle, EnableConfigurationData&, int32_t&)
{
    return 0;
}

uint32_t ConfigureCameraControl(VEXADeviceHandle, CameraControlData&, int32_t&)
{
    return 0;
}

uint32_t ConfigureControlFPGABasedROI(VEXADeviceHandle, uint32_t, uint32_t, uint32_t, uint32_t, int32_t&)
{
    return 0;
}

uint32_t SetExposureTime(VEXADeviceHandle, uint32_t, int32_t&)
{
    return 0;
}

uint32_t ConfigureEvent(VEXADeviceHandle, EventInfo&, int32_t&)
{
    return 0;
}

uint32_t ConfigureTriggerPin(VEXADeviceHandle, TriggerPinInfo&, int32_t&)
{
    return 0;
}

uint32_t ConfigureSamsung(VEXADeviceHandle, tMemBlockReferenceTemplate<uint8_t>, int32_t&)
{
    return 0;
}

uint32_t ConfigureColorFPGA(VEXADeviceHandle, const ConfigSamsungBoardFPGA&, int32_t&)
{
    return 0;
}

uint32_t GetSamsungChipRevision(VEXADeviceHandle, int32_t&)
{
    return 0;
}

uint32_t ConfigureCameraLinkFPGA(VEXADeviceHandle, const ConfigCameraLinkFPGA&, int32_t&)
{
    return 0;
}

uint32_t ConfigureQTMPatternGeneration(VEXADeviceHandle, uint32_t, tMemBlockReferenceTemplate<PGTransition>, int32_t&)
{
    return 0;
}

uint32_t ConfigureClockGenerator(VEXADeviceHandle, tMemBlockReferenceTemplate<uint8_t>, int32_t&)
{
    return 0;
}

uint32_t ConfigureClockDivider(VEXADeviceHandle, uint32_t, int32_t&)
{
    return 0;
}

uint32_t ConfigureGainFPGA8312(VEXADeviceHandle, const ConfigSamsungBoardFPGA&, int32_t&)
{
    return 0;
}

uint32_t ConfigureGainDAC(VEXADeviceHandle, uint32_t, int32_t&)
{
    return 0;
}

uint32_t ConfigureRefDAC(VEXADeviceHandle, uint32_t, uint32_t, int32_t&)
{
    return 0;
}

uint32_t LimitKorrinMemory(VEXADeviceHandle, uint32_t, int32_t&)
{
    return 0;
}

uint32_t ConfigureKorrin(VEXADeviceHandle, KorrinInfo&, int32_t&)
{
    return 0;
}

uint8_t GetCachedMasterInterrupts(VEXADeviceHandle, int32_t&)
{
    return 0;
}

uint32_t DoSerializerMicroDiagnosticGeneral(VEXADeviceHandle, uint8_t, int32_t&)
{
    return 0;
}

uint32_t DoSerializerMicroDiagnosticI2C(VEXADeviceHandle, uint8_t, uint8_t, uint8_t, int32_t&)
{
    return 0;
}

uint32_t AskDeviceForAcquisitionError(VEXADeviceHandle, int32_t&)
{
    return 0;
}

bool ThirdGenProgramFPGA(VEXADeviceHandle, const char16_t*, bool, uint32_t, int32_t&)
{
    return false;
}

uint32_t SetExtTrigSignalling(VEXADeviceHandle, uint32_t, SignalLevel::Enum, int32_t&)
{
    return 0;
}

uint32_t ReadPCIBridge(VEXADeviceHandle, uint16_t, uint16_t, uint32_t, uint32_t, int32_t&)
{
    return 0;
}

uint32_t ConfigureQTMStaticPGState(VEXADeviceHandle, uint32_t, int32_t&)
{
    return 0;
}

uint32_t EnableDisableQTMCameraControlLineDriver(VEXADeviceHandle, bool, SignalLevel::Enum, int32_t&)
{
    return 0;
}

uint32_t ConfigureSecondGenCameraControlLineSource(VEXADeviceHandle, uint32_t, int32_t&)
{
    return 0;
}

} // namespace Kernel::Imp
