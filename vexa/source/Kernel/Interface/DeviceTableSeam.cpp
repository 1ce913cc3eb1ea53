// How kernel initialisation builds and tears down the device table.
#include "vexa/source/Kernel/Interface/DeviceLayer.h"
#include "vexa/source/Kernel/StatusRules.h"

#include <utility>

VEXADeviceTable* VEXADeviceTable::singleton = nullptr;

namespace {

VEXADeviceTable::Factory factory = nullptr;

} // namespace

VEXADeviceTable::Factory VEXADeviceTable::SetFactory(Factory newFactory)
{
    return std::exchange(factory, newFactory);
}

bool VEXADeviceTable::HasFactory()
{
    return factory != nullptr;
}

void VEXADeviceTable::CreateSingleton(int32_t& status)
{
    if (vexa::Failed(status) || factory == nullptr)
        return;
    singleton = factory(status);
    if (vexa::Failed(status)) {
        delete singleton;
        singleton = nullptr;
    }
}

void VEXADeviceTable::DestroySingleton()
{
    delete singleton;
    singleton = nullptr;
}
