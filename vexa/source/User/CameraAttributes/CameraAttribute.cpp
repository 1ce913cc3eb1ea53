#include "vexa/source/User/CameraAttributes/CameraAttribute.h"

#include "vexa/VexaStatus.h"
#include "vexa/source/Kernel/StatusRules.h"

void CameraAttribute::SetCurrentValueName(const char*, int32_t& status)
{
    vexa::SetError(status, kErrCameraAttributeNotFound);
}

const CameraActionList* CameraAttribute::GetValue(uint32_t) const
{
    return nullptr;
}

double CameraAttribute::GetFormattedValue(int32_t& status) const
{
    vexa::SetError(status, kErrCameraAttributeNotFound);
    return 0.0;
}

uint32_t CameraAttribute::GetRawValue(int32_t& status) const
{
    vexa::SetError(status, kErrCameraAttributeNotFound);
    return 0;
}

void CameraAttribute::SetCurrentFromDisplay(double, int32_t& status)
{
    vexa::SetError(status, kErrCameraAttributeNotFound);
}
