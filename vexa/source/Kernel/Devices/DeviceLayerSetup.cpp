// How the driver builds its device table: the device classes and the units that live outside the device layer.
// The registrations only fill tables that are empty from the start, so their order does not matter.
#include "vexa/source/Kernel/Devices/DeviceTable.h"
#include "vexa/source/Kernel/Devices/VEXADeviceZavenna.h"

namespace {

ZavennaUnitFactories zavennaUnitFactories;

} // namespace

void SetZavennaUnitFactories(const ZavennaUnitFactories& factories)
{
    zavennaUnitFactories = factories;
}

const ZavennaUnitFactories& GetZavennaUnitFactories()
{
    return zavennaUnitFactories;
}

const int VEXADeviceZavenna::registration = DeviceTable::RegisterClass(&VEXADeviceZavenna::Create);

namespace {

const bool tableInstalled = (VEXADeviceTable::SetFactory(&DeviceTable::Create), true);

} // namespace
