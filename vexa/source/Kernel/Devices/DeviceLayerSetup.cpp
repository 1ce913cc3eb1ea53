// How the driver builds its device table from the device classes.
// The registrations only fill tables that are empty from the start, so their order does not matter.
#include "vexa/source/Kernel/Devices/DeviceTable.h"
#include "vexa/source/Kernel/Devices/VEXADeviceZavenna.h"

const int VEXADeviceZavenna::registration = DeviceTable::RegisterClass(&VEXADeviceZavenna::Create);

namespace {

const bool tableInstalled = (VEXADeviceTable::SetFactory(&DeviceTable::Create), true);

} // namespace
