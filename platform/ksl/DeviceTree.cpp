#include "platform/ksl/DeviceTree.h"

#include "platform/ksl/Bus.h"
#include "platform/ksl/BusDevice.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <vector>

namespace {

constexpr uint32_t kAllOnes = 0xFFFFFFFF;
constexpr uint32_t kPciFunctionMask = 0x7;

thread_local bool t_inInterrupt = false;

// The primary resolver runs at interrupt time; the secondary may block.
tBusInterruptStatusCode ResolveAtInterruptTime(iBusInterruptResolver& primary)
{
    t_inInterrupt = true;
    const tBusInterruptStatusCode answer = primary.resolveThisInterrupt();
    t_inInterrupt = false;
    return answer;
}

struct InterruptPair
{
    tBusInterruptRegistration id;
    iBusInterruptResolver* primary;
    iBusInterruptResolver* secondary;
};

// One device of the tree. Its attributes outlive its presence on the bus; its model is let go when it leaves.
class DeviceNode final : public iDevice
{
public:
    explicit DeviceNode(std::shared_ptr<ksl::BusDevice> model)
        : m_identity(model->GetIdentity()), m_rawModel(model.get()), m_model(std::move(model))
    {}

    uint32_t getAttribute(tDevAttributeKey key, tStatus* status) const override
    {
        if (ksl::Failed(status))
            return 0;
        switch (key) {
        case kDevAttrBusIndex: return m_identity.busIndex;
        case kDevAttrPciFunction:
            return m_identity.busIndex == ksl::kNoBusIndex ? 0 : m_identity.busIndex & kPciFunctionMask;
        case kDevAttrPciDeviceId:
        case kDevAttrPciSubsystemId: return m_identity.deviceId;
        case kDevAttrPciVendorId:
        case kDevAttrPciSubsystemVendorId: return m_identity.vendorId;
        case kDevAttrSerialNumber: return m_identity.serialNumber;
        case kDevAttrClientTag: return m_clientTag.load();
        case kDevAttrBusType: return kDevBusTypePci;
        default: ksl::SetError(status, kKslStatusBadParameter); return 0;
        }
    }

    void setAttribute(tDevAttributeKey key, uint32_t value, tStatus* status) override
    {
        if (ksl::Failed(status))
            return;
        if (key != kDevAttrClientTag)
            return ksl::SetError(status, kKslStatusBadParameter);
        m_clientTag.store(value);
    }

    const ksl::BusDevice::Identity& Identity() const { return m_identity; }

    // Runs an access on the model while it is present; false once it has left.
    template <typename Access>
    bool WithModel(Access access)
    {
        const std::shared_lock guard(m_modelLock);
        if (!m_model)
            return false;
        access(*m_model);
        return true;
    }

    const ksl::BusDevice* Model() const { return m_rawModel; }

    void Detach()
    {
        {
            const std::unique_lock guard(m_modelLock);
            m_model.reset();
        }
        const std::lock_guard guard(m_interruptLock);
        m_interrupts.clear();
    }

    tBusInterruptRegistration Install(iBusInterruptResolver* primary, iBusInterruptResolver* secondary)
    {
        static std::atomic<tBusInterruptRegistration> lastId{0};
        const std::lock_guard guard(m_interruptLock);
        const tBusInterruptRegistration id = ++lastId;
        m_interrupts.push_back({id, primary, secondary});
        return id;
    }

    void Remove(tBusInterruptRegistration id)
    {
        const std::lock_guard guard(m_interruptLock);
        std::erase_if(m_interrupts, [id](const InterruptPair& pair) { return pair.id == id; });
    }

    bool Raise()
    {
        const std::lock_guard guard(m_interruptLock);
        bool delivered = false;
        // By index: a resolver may remove its own pair.
        for (size_t i = 0; i < m_interrupts.size(); ++i) {
            const InterruptPair pair = m_interrupts[i];
            delivered = true;
            if (ResolveAtInterruptTime(*pair.primary) != kBusInterruptNotRecognized && pair.secondary != nullptr)
                pair.secondary->resolveThisInterrupt();
        }
        return delivered;
    }

    // References handed out and not yet given back.
    uint32_t references = 0;
    std::atomic<bool> present{true};

private:
    const ksl::BusDevice::Identity m_identity;
    // Kept after the model is let go, so that a removal can still be matched to the model.
    const ksl::BusDevice* const m_rawModel;
    std::atomic<uint32_t> m_clientTag{0};
    mutable std::shared_mutex m_modelLock;
    std::shared_ptr<ksl::BusDevice> m_model;
    std::recursive_mutex m_interruptLock;
    std::vector<InterruptPair> m_interrupts;
};

class Filter final : public iDeviceFilter
{
public:
    explicit Filter(uint32_t id) : m_id(id) {}

    void setAttribute(tDevFilterKey key, uint32_t value, tStatus* status) override
    {
        if (ksl::Failed(status))
            return;
        if (key > kDevFilterPciDeviceId)
            return ksl::SetError(status, kKslStatusBadParameter);
        m_values[key] = value;
    }

    uint32_t getIdentifier() const override { return m_id; }

    bool Matches(const DeviceNode& device) const
    {
        for (const auto& [key, value] : m_values) {
            switch (key) {
            case kDevFilterClient: break;
            case kDevFilterBusType:
                if (value != kDevBusTypePci)
                    return false;
                break;
            case kDevFilterPciVendorId:
                if (value != device.Identity().vendorId)
                    return false;
                break;
            case kDevFilterPciDeviceId:
                if (value != device.Identity().deviceId)
                    return false;
                break;
            }
        }
        return true;
    }

private:
    const uint32_t m_id;
    std::map<tDevFilterKey, uint32_t> m_values;
};

class QueryResult final : public iDeviceQueryResult
{
public:
    explicit QueryResult(std::vector<iDevice*> devices) : m_devices(std::move(devices)) {}
    uint32_t getCount() const override { return static_cast<uint32_t>(m_devices.size()); }
    iDevice* getDevice(uint32_t index) const override { return index < m_devices.size() ? m_devices[index] : nullptr; }

private:
    std::vector<iDevice*> m_devices;
};

class DeviceTree final : public iDeviceTree
{
public:
    iDeviceFilter* newFilter(tStatus* status) override
    {
        if (ksl::Failed(status))
            return nullptr;
        const std::lock_guard guard(m_lock);
        auto* filter = new (std::nothrow) Filter(m_nextFilterId++);
        if (filter == nullptr)
            ksl::SetError(status, kKslStatusOutOfMemory);
        else
            m_filters.push_back(filter);
        return filter;
    }

    void releaseFilter(iDeviceFilter* filter) override
    {
        const std::lock_guard guard(m_lock);
        const auto found = std::find(m_filters.begin(), m_filters.end(), filter);
        if (found == m_filters.end())
            return;
        delete *found;
        m_filters.erase(found);
    }

    iDeviceQueryResult* queryDevices(const iDeviceFilter* filter, tDevQueryKind kind, uint32_t /*flags*/,
                                     tStatus* status) override
    {
        if (ksl::Failed(status))
            return nullptr;
        if (kind != kDevQueryAll && kind != kDevQueryMatchingFilter) {
            ksl::SetError(status, kKslStatusBadParameter);
            return nullptr;
        }
        const std::lock_guard guard(m_lock);
        const Filter* known = kind == kDevQueryMatchingFilter ? FindFilter(filter) : nullptr;
        if (kind == kDevQueryMatchingFilter && known == nullptr) {
            ksl::SetError(status, kKslStatusInvalidHandle);
            return nullptr;
        }
        std::vector<iDevice*> found;
        for (auto& device : m_devices) {
            if (known == nullptr || known->Matches(*device)) {
                ++device->references;
                found.push_back(device.get());
            }
        }
        return new QueryResult(std::move(found));
    }

    void releaseQueryResult(iDeviceQueryResult* result) override { delete static_cast<QueryResult*>(result); }

    void releaseDevice(iDevice* device) override
    {
        const std::lock_guard guard(m_lock);
        for (auto* list : {&m_devices, &m_removed}) {
            const auto found =
                std::find_if(list->begin(), list->end(), [device](const auto& node) { return node.get() == device; });
            if (found == list->end())
                continue;
            if ((*found)->references > 0)
                --(*found)->references;
            if (list == &m_removed && (*found)->references == 0)
                list->erase(found);
            return;
        }
    }

    void registerObserver(tDevObserverRegistration* registration, tStatus* status) override
    {
        if (ksl::Failed(status))
            return;
        const bool valid = registration != nullptr && registration->version == kDevObserverVersion &&
                           ((registration->kind == kDevNotifyInsertion && registration->inserted != nullptr) ||
                            (registration->kind == kDevNotifyRemoval && registration->removed != nullptr));
        if (!valid)
            return ksl::SetError(status, kKslStatusBadParameter);
        const std::lock_guard notices(m_noticeLock);
        const std::lock_guard guard(m_lock);
        m_observers.push_back(registration);
    }

    void unregisterObserver(tDevObserverRegistration* registration, tStatus* status) override
    {
        const std::lock_guard notices(m_noticeLock);
        const std::lock_guard guard(m_lock);
        const auto found = std::find(m_observers.begin(), m_observers.end(), registration);
        if (found == m_observers.end())
            return ksl::SetError(status, kKslStatusInvalidHandle);
        m_observers.erase(found);
    }

    bool Insert(std::shared_ptr<ksl::BusDevice> model)
    {
        const std::lock_guard notices(m_noticeLock);
        DeviceNode* node = nullptr;
        {
            const std::lock_guard guard(m_lock);
            auto added = std::make_shared<DeviceNode>(std::move(model));
            for (const auto& device : m_devices)
                if (device->Identity().busIndex == added->Identity().busIndex)
                    return false;
            m_devices.push_back(std::move(added));
            node = m_devices.back().get();
        }
        Notify(kDevNotifyInsertion, *node);
        return true;
    }

    bool Remove(const ksl::BusDevice& model)
    {
        const std::lock_guard notices(m_noticeLock);
        std::shared_ptr<DeviceNode> node;
        {
            const std::lock_guard guard(m_lock);
            const auto found = std::find_if(m_devices.begin(), m_devices.end(),
                                            [&model](const auto& device) { return device->Model() == &model; });
            if (found == m_devices.end())
                return false;
            node = *found;
            m_devices.erase(found);
            node->present = false;
            if (node->references > 0)
                m_removed.push_back(node);
        }
        node->Detach();
        Notify(kDevNotifyRemoval, *node);
        return true;
    }

    std::shared_ptr<DeviceNode> FindByBusIndex(uint32_t busIndex)
    {
        const std::lock_guard guard(m_lock);
        for (const auto& device : m_devices)
            if (device->Identity().busIndex == busIndex)
                return device;
        return nullptr;
    }

    std::shared_ptr<DeviceNode> FindByModel(const ksl::BusDevice& model)
    {
        const std::lock_guard guard(m_lock);
        for (const auto& device : m_devices)
            if (device->Model() == &model)
                return device;
        return nullptr;
    }

private:
    const Filter* FindFilter(const iDeviceFilter* filter) const
    {
        const auto found = std::find(m_filters.begin(), m_filters.end(), filter);
        return found == m_filters.end() ? nullptr : *found;
    }

    // Runs with m_noticeLock held, so notices go out one at a time and an unregistration waits for them.
    void Notify(tDevNotificationKind kind, DeviceNode& node)
    {
        std::vector<tDevObserverRegistration> targets;
        {
            const std::lock_guard guard(m_lock);
            for (const auto* registration : m_observers) {
                if (registration->kind != kind)
                    continue;
                const Filter* filter = nullptr;
                if (registration->filterId != kDevNoFilter) {
                    const auto found = std::find_if(m_filters.begin(), m_filters.end(), [&](const Filter* f) {
                        return f->getIdentifier() == registration->filterId;
                    });
                    if (found == m_filters.end())
                        continue;
                    filter = *found;
                }
                if (filter != nullptr && !filter->Matches(node))
                    continue;
                if (kind == kDevNotifyInsertion)
                    ++node.references;
                targets.push_back(*registration);
            }
        }
        for (const auto& target : targets) {
            if (kind == kDevNotifyInsertion)
                target.inserted->observeDevDeviceInserted(&node);
            else
                target.removed->observeDevDeviceRemoved(&node);
        }
    }

    std::recursive_mutex m_noticeLock;
    std::recursive_mutex m_lock;
    std::vector<std::shared_ptr<DeviceNode>> m_devices;
    // Removed devices that clients still hold.
    std::vector<std::shared_ptr<DeviceNode>> m_removed;
    std::vector<Filter*> m_filters;
    std::vector<tDevObserverRegistration*> m_observers;
    uint32_t m_nextFilterId = 1;
};

DeviceTree& Tree()
{
    // Never destroyed: modules give their devices back from their static destructors.
    static auto* tree = new DeviceTree;
    return *tree;
}

class Bus final : public iBus
{
public:
    explicit Bus(std::shared_ptr<DeviceNode> node) : m_node(std::move(node)) {}

    ~Bus() override
    {
        for (const auto id : m_registrations)
            m_node->Remove(id);
        for (auto* window : m_windows)
            delete window;
    }

    tBusWindow* mapWindow(tBusWindowType type, tBusAddressSpace space, uint32_t start, tStatus* status) override
    {
        if (ksl::Failed(status))
            return nullptr;
        if (type != kBusWindowMemoryMapped || space != kBusAddressSpaceBar0) {
            ksl::SetError(status, kKslStatusBadParameter);
            return nullptr;
        }
        uint32_t size = 0;
        if (!m_node->WithModel([&size](ksl::BusDevice& model) { size = model.GetRegisterWindowSize(); })) {
            ksl::SetError(status, kKslStatusDeviceGone);
            return nullptr;
        }
        if (start >= size) {
            ksl::SetError(status, kKslStatusOutOfRange);
            return nullptr;
        }
        auto* window = new (std::nothrow) tBusWindowImpl{start, size - start};
        if (window == nullptr) {
            ksl::SetError(status, kKslStatusOutOfMemory);
            return nullptr;
        }
        const std::lock_guard guard(m_lock);
        m_windows.push_back(window);
        return Public(window);
    }

    void releaseWindow(tBusWindow** window) override
    {
        if (window == nullptr || *window == nullptr)
            return;
        const std::lock_guard guard(m_lock);
        const auto found = std::find(m_windows.begin(), m_windows.end(), Private(*window));
        if (found != m_windows.end()) {
            delete *found;
            m_windows.erase(found);
        }
        *window = nullptr;
    }

    uint8_t read8(const tBusWindow* window, uint32_t offset, tBusAccessFlags) override
    {
        return Read<uint8_t>(window, offset, &ksl::BusDevice::Read8);
    }
    uint16_t read16(const tBusWindow* window, uint32_t offset, tBusAccessFlags) override
    {
        return Read<uint16_t>(window, offset, &ksl::BusDevice::Read16);
    }
    uint32_t read32(const tBusWindow* window, uint32_t offset, tBusAccessFlags) override
    {
        return Read<uint32_t>(window, offset, &ksl::BusDevice::Read32);
    }
    void write8(const tBusWindow* window, uint32_t offset, uint8_t value, tBusAccessFlags) override
    {
        Write(window, offset, value, &ksl::BusDevice::Write8);
    }
    void write16(const tBusWindow* window, uint32_t offset, uint16_t value, tBusAccessFlags) override
    {
        Write(window, offset, value, &ksl::BusDevice::Write16);
    }
    void write32(const tBusWindow* window, uint32_t offset, uint32_t value, tBusAccessFlags) override
    {
        Write(window, offset, value, &ksl::BusDevice::Write32);
    }

    uint32_t getLocation(tBusLocationSelector selector, tStatus* status) const override
    {
        if (ksl::Failed(status))
            return 0;
        const uint32_t index = m_node->Identity().busIndex;
        switch (selector) {
        case kBusLocationBus: return (index >> 8) & 0xFF;
        case kBusLocationDevice: return (index >> 3) & 0x1F;
        case kBusLocationFunction: return index & 0x7;
        default: ksl::SetError(status, kKslStatusBadParameter); return 0;
        }
    }

    tBusInterruptRegistration installInterruptResolvers(tBusInterruptLine line, tBusInterruptSharing sharing,
                                                        iBusInterruptResolver* primary,
                                                        iBusInterruptResolver* secondary, tStatus* status) override
    {
        if (ksl::Failed(status))
            return 0;
        if (line != kBusInterruptLineDevice || sharing > kBusInterruptShared || primary == nullptr) {
            ksl::SetError(status, kKslStatusBadParameter);
            return 0;
        }
        if (!m_node->present) {
            ksl::SetError(status, kKslStatusDeviceGone);
            return 0;
        }
        const tBusInterruptRegistration id = m_node->Install(primary, secondary);
        const std::lock_guard guard(m_lock);
        m_registrations.push_back(id);
        return id;
    }

    void removeInterruptResolvers(tBusInterruptRegistration registration) override
    {
        {
            const std::lock_guard guard(m_lock);
            const auto found = std::find(m_registrations.begin(), m_registrations.end(), registration);
            if (found == m_registrations.end())
                return;
            m_registrations.erase(found);
        }
        m_node->Remove(registration);
    }

private:
    struct tBusWindowImpl
    {
        uint32_t start;
        uint32_t size;
    };
    static tBusWindow* Public(tBusWindowImpl* window) { return reinterpret_cast<tBusWindow*>(window); }
    static const tBusWindowImpl* Private(const tBusWindow* window)
    {
        return reinterpret_cast<const tBusWindowImpl*>(window);
    }

    // The device offset of an access of `width` bytes, when the window is this bus object's and holds it.
    bool Locate(const tBusWindow* window, uint32_t offset, uint32_t width, uint32_t& deviceOffset)
    {
        const std::lock_guard guard(m_lock);
        const tBusWindowImpl* known = Private(window);
        if (std::find(m_windows.begin(), m_windows.end(), known) == m_windows.end())
            return false;
        if (width > known->size || offset > known->size - width)
            return false;
        deviceOffset = known->start + offset;
        return true;
    }

    template <typename T>
    T Read(const tBusWindow* window, uint32_t offset, T (ksl::BusDevice::*read)(uint32_t))
    {
        uint32_t deviceOffset = 0;
        T value = static_cast<T>(kAllOnes);
        if (Locate(window, offset, sizeof(T), deviceOffset))
            m_node->WithModel([&](ksl::BusDevice& model) { value = (model.*read)(deviceOffset); });
        return value;
    }

    template <typename T>
    void Write(const tBusWindow* window, uint32_t offset, T value, void (ksl::BusDevice::*write)(uint32_t, T))
    {
        uint32_t deviceOffset = 0;
        if (Locate(window, offset, sizeof(T), deviceOffset))
            m_node->WithModel([&](ksl::BusDevice& model) { (model.*write)(deviceOffset, value); });
    }

    const std::shared_ptr<DeviceNode> m_node;
    std::mutex m_lock;
    std::vector<tBusWindowImpl*> m_windows;
    std::vector<tBusInterruptRegistration> m_registrations;
};

} // namespace

iDeviceTree* iDeviceTree::getDeviceTree()
{
    // The devices fitted to the machine are on the bus before anyone looks.
    static std::once_flag fitted;
    std::call_once(fitted, ksl::InsertFittedDevices);
    return &Tree();
}

iBus* busNewBusObject(uint32_t busIndex, tStatus* status)
{
    if (ksl::Failed(status))
        return nullptr;
    auto node = busIndex == ksl::kNoBusIndex ? nullptr : Tree().FindByBusIndex(busIndex);
    if (!node) {
        ksl::SetError(status, kKslStatusDeviceGone);
        return nullptr;
    }
    auto* bus = new (std::nothrow) Bus(std::move(node));
    if (bus == nullptr)
        ksl::SetError(status, kKslStatusOutOfMemory);
    return bus;
}

void busDeleteBusObject(iBus* bus)
{
    delete bus;
}

namespace ksl {

bool InInterruptContext()
{
    return t_inInterrupt;
}

BusDevice::~BusDevice() = default;

bool BusDevice::RaiseInterrupt()
{
    const auto node = Tree().FindByModel(*this);
    return node && node->Raise();
}

bool InsertDevice(std::shared_ptr<BusDevice> device)
{
    return device && Tree().Insert(std::move(device));
}

bool RemoveDevice(const BusDevice& device)
{
    return Tree().Remove(device);
}

} // namespace ksl
