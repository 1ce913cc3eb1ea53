// The device table over the platform's device tree: devices come and go, kernel calls reference them by handle,
// and one process at a time claims a device.
#pragma once

#include "vexa/source/Kernel/Devices/VEXADeviceBase.h"
#include "vexa/source/Kernel/GrowableArray.h"

#include "platform/ksl/DeviceTree.h"

#include <atomic>
#include <mutex>
#include <vector>

class DeviceTable final : public VEXADeviceTable, public iDevObserverDeviceInserted, public iDevObserverDeviceRemoved
{
public:
    /// A device class's entry: builds a device for a KSL device it claims.
    using CreateFunction = VEXADevice* (*)(iDevice* device, bool& claimed, int32_t& status);
    static constexpr uint32_t kMaxClasses = 16;
    static constexpr uint32_t kFirstHandle = 0x80000000;

    /// Adds a device class; answers 1.
    static int RegisterClass(CreateFunction create);
    /// Whether a device class is registered: without one no board becomes a device.
    static bool HasClasses();
    /// The factory that kernel initialisation builds the table with.
    static VEXADeviceTable* Create(int32_t& status);
    /// Called by a device's destructor.
    static void ForgetRemovedDevice(VEXADevice* device);

    explicit DeviceTable(int32_t& status);
    ~DeviceTable() override;
    DeviceTable(const DeviceTable&) = delete;
    DeviceTable& operator=(const DeviceTable&) = delete;

    void observeDevDeviceInserted(iDevice* device) override;
    void observeDevDeviceInserted(iDevice* device, int32_t& status);
    void observeDevDeviceRemoved(iDevice* device) override;
    void observeDevDeviceRemoved(iDevice* device, int32_t& status);

    VEXADevice* GetDeviceFromHandle(const VEXADeviceHandle& handle) override;
    void ReferenceDevice(VEXADevice* device, int32_t& status) override;
    void DereferenceDevice(VEXADevice* device, int32_t& status) override;
    uint32_t GetActiveDeviceCount() override;
    bool AnyDeviceClaimed() override;
    uint32_t GetSerialNumbers(uint32_t* serialNumbers, uint32_t maxCount, int32_t& status) override;
    VEXADeviceHandle GetDevice(uint32_t serialNumber, GetDeviceMode mode, bool& firstClaim, int32_t& status) override;
    uint32_t ReleaseDevice(VEXADevice* device, int32_t& status) override;
    uint32_t GetFailedDeviceCount() override;
    uint32_t GetFailedDeviceInfo(tMemBlockReferenceTemplate<FailedDeviceInfo> block, int32_t& status) override;
    void NotifyOfDyingProcess(int32_t& status);

private:
    struct DeviceRecord
    {
        VEXADeviceBase* device = nullptr;
        iDevice* kslDevice = nullptr;
        int32_t creationStatus = 0;
        /// Held for the whole of every kernel call on the device.
        std::mutex lock;
        std::atomic<uint32_t> referenceCount{1};
        VEXADeviceHandle handle;
        std::atomic<bool> removed{false};
    };
    /// From the platform's memory, so that the lists run short with it.
    using List = std::vector<DeviceRecord*, Kernel::PlatformAllocator<DeviceRecord*>>;

    static VEXADevice* CreateDevice(iDevice* device, int32_t& status);
    static void Drop(DeviceRecord* record);
    static DeviceRecord* Find(const List& list, const VEXADevice* device);
    /// Room for one more record in `list`, and in the removed list for every record listed, so that a removal never
    /// needs memory: a record it could not list would be lost to the epilog of a running call, which then could not
    /// release the record lock that the removal waits for. False when the memory is not there.
    bool MakeRoomFor(List& list);
    /// Tears down a record already moved to the removed list, once the running call on it has ended.
    void Remove(DeviceRecord* record, bool wasActive);
    void Forget(VEXADevice* device);

    iDeviceTree* m_tree = nullptr;
    iDeviceFilter* m_filter = nullptr;
    tDevObserverRegistration m_removalRegistration{};
    tDevObserverRegistration m_insertionRegistration{};
    bool m_registered = false;
    List m_activeDevices;
    List m_removedDevices;
    List m_failedDevices;
    /// Guards the lists. A thread that holds a record lock may take it; nothing takes a record lock while holding it.
    std::recursive_mutex m_lock;
};
