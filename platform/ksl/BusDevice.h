// The seam between the platform's bus and a device model: what a board looks like from the bus side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace ksl {

inline constexpr uint32_t kNoBusIndex = 0xFFFFFFFF;

/// A device on the PCI bus. A model implements the register window and raises its interrupt line; the platform's
/// device tree lists it and its bus object reaches its registers.
class BusDevice
{
public:
    struct Identity
    {
        uint16_t vendorId = 0;
        uint16_t deviceId = 0;
        /// The device's place on the bus: PCI bus number << 8 | device << 3 | function. Unique among the devices
        /// present at one time. kNoBusIndex for a device listed without a place: it has function 0, and no bus
        /// object reaches it.
        uint32_t busIndex = 0;
        uint32_t serialNumber = 0;
    };

    BusDevice() = default;
    BusDevice(const BusDevice&) = delete;
    BusDevice& operator=(const BusDevice&) = delete;
    virtual ~BusDevice();

    virtual Identity GetIdentity() const = 0;

    /// Size in bytes of the register window. The bus refuses accesses that do not lie wholly inside it.
    virtual uint32_t GetRegisterWindowSize() const = 0;

    /// Register accesses at a byte offset of the window; the bus has checked the bounds. They may come from any
    /// thread, also from inside an interrupt resolver that this device's RaiseInterrupt runs.
    virtual uint8_t Read8(uint32_t offset) = 0;
    virtual uint16_t Read16(uint32_t offset) = 0;
    virtual uint32_t Read32(uint32_t offset) = 0;
    virtual void Write8(uint32_t offset, uint8_t value) = 0;
    virtual void Write16(uint32_t offset, uint16_t value) = 0;
    virtual void Write32(uint32_t offset, uint32_t value) = 0;

protected:
    /// Raises the interrupt line, from the model's own thread: the bus object of this device calls its installed
    /// primary resolver and, when that reports work, the secondary one, both on the calling thread; interrupts of
    /// one device are handled one at a time. False when no resolver is installed, so the interrupt went nowhere.
    bool RaiseInterrupt();
};

/// Adds the device to the device tree and tells the insertion observers whose filter it matches. False, and nothing
/// added, when a device present has the same bus index.
bool InsertDevice(std::shared_ptr<BusDevice> device);

/// Puts the devices fitted to this machine into the device tree; the board layer defines it. The tree calls it on
/// its first use through iDeviceTree::getDeviceTree.
void InsertFittedDevices();

/// Takes the device out of the device tree and tells the removal observers. Its bus objects stay valid but reach
/// nothing: reads answer all ones and writes are dropped. False when the device was not in the tree.
bool RemoveDevice(const BusDevice& device);

/// A device's DMA: copies between the caller and bus addresses. Only bytes of memory blocks that are locked at this
/// moment can be reached; when any byte of the range lies outside one locked block, nothing is copied and the
/// answer is false. A copy never overlaps an unlock of its block.
bool ReadBusMemory(uint32_t busAddress, void* destination, size_t size);
bool WriteBusMemory(uint32_t busAddress, const void* source, size_t size);

} // namespace ksl
