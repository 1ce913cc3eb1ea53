#include "platform/board/BoardDevice.h"

#include "platform/board/FpgaRegisters.h"

namespace board {

BoardDevice::BoardDevice(const BoardIdentity& identity) : m_model(identity) {}

std::shared_ptr<BoardDevice> BoardDevice::Make(const BoardIdentity& identity)
{
    std::shared_ptr<BoardDevice> device(new BoardDevice(identity));
    device->m_model.Attach(device.get());
    return device;
}

// The tree holds a reference while the board is inserted, so the device ends only once it is out of the tree.
BoardDevice::~BoardDevice()
{
    m_model.Attach(nullptr);
}

void BoardDevice::Insert()
{
    ksl::InsertDevice(shared_from_this());
}

void BoardDevice::Remove()
{
    ksl::RemoveDevice(*this);
}

ksl::BusDevice::Identity BoardDevice::GetIdentity() const
{
    Identity identity;
    identity.vendorId = kPciVendorId;
    identity.deviceId = kPciDeviceId;
    identity.busIndex = m_model.Identity().busIndex;
    identity.serialNumber = m_model.Identity().serial;
    return identity;
}

uint32_t BoardDevice::GetRegisterWindowSize() const
{
    return fpga::kWindowSize;
}

bool BoardDevice::WriteMemory(uint32_t busAddress, std::span<const uint8_t> bytes)
{
    return ksl::WriteBusMemory(busAddress, bytes.data(), bytes.size());
}

void BoardDevice::RaiseInterrupt()
{
    ksl::BusDevice::RaiseInterrupt();
}

void BoardDevice::Plugged()
{
    Insert();
}

void BoardDevice::Unplugged()
{
    Remove();
}

} // namespace board
