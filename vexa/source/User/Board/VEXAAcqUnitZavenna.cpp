#include "vexa/source/User/Board/VEXAAcqUnitZavenna.h"

#include "vexa/source/User/Board/ROI.h"
#include "vexa/source/User/Board/VEXABoardZavenna.h"
#include "vexa/source/User/TriggerDrive/AcquisitionTriggerList.h"

#include <new>

VEXAAcqUnitZavenna::VEXAAcqUnitZavenna(VEXABoardZavenna* board, VEXADeviceHandle handle, uint32_t number,
                                       int32_t& status)
    : VEXAAcqUnitThirdGen(board, handle, number, status),
      ZavennaCameraUnit(*this, handle,
                        board == nullptr ? 0 : static_cast<uint32_t>(board->GetConfigurationInfo().sensorCode))
{}

ROI* VEXAAcqUnitZavenna::CreateROI(int32_t& status)
{
    return vexa::MakeWhole(status, [&] { return new (std::nothrow) ZavennaBasedROI(this, status); });
}

AcquisitionTrigger* VEXAAcqUnitZavenna::CreatePrototypeAcquisitionTrigger()
{
    return new (std::nothrow) AcquisitionTriggerZavenna(this);
}

void VEXAAcqUnitZavenna::Preinitialize(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    VEXAAcqUnitThirdGen::Preinitialize(status);
    InstallDefaultLightingLimits();
}

void VEXAAcqUnitZavenna::Validate(int32_t& status)
{
    VEXAAcqUnitThirdGen::Validate(status);
    if (vexa::Failed(status))
        return;
    ValidateLightingLimits(status);
    if (vexa::Failed(status)) {
        int32_t own = 0;
        UnvalidateSteps(own);
    }
}

void VEXAAcqUnitZavenna::GetConfigurationData(ConfigurationData& data, int32_t& status)
{
    VEXAAcqUnitThirdGen::GetConfigurationData(data, status);
    if (vexa::Failed(status))
        return;
    data.zavenna = ZavennaCameraUnit::GetConfigurationData(status);
}

bool VEXAAcqUnitZavenna::HasSoftwareTrigger() const
{
    const AcquisitionTriggerList* triggers = GetTriggerList();
    if (triggers == nullptr)
        return false;
    for (uint32_t i = 0; i < triggers->Count(); ++i)
        if (triggers->GetTypeAt(i) == TriggerPinType::Software)
            return true;
    return false;
}

std::optional<double> VEXAAcqUnitZavenna::GetBufferTriggerDelayMs() const
{
    const AcquisitionTriggerList* triggers = GetTriggerList();
    uint32_t type = 0, number = 0, polarity = 0, units = 0;
    double delay = 0.0;
    if (triggers == nullptr ||
        !triggers->GetTrigger(TriggerAction::Buffer, &type, &number, &polarity, &delay, &units) ||
        units != TriggerDelayUnits::Milliseconds)
        return std::nullopt;
    return delay;
}
