// The driver's version block, which kpGetVersionStrings hands out. The version is that of
// VEXADeviceBase::kDriverVersion.
#include "vexa/shared/KPVersion.h"

KP_VERSION_BLOCK("Corvane", "Copyright Corvane", "VEXA", "vexa.out", "QV-VEXA Image Acquisition Driver", "4.0.0f3",
                 "VEXA", "vexa/VxWorks/PowerPC/gcc/release");
