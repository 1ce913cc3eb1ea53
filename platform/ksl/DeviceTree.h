// The platform's device tree: the devices on the bus, queries over them, and notices when one comes or goes.
#pragma once

#include "platform/ksl/Status.h"

#include <cstdint>

/// Keys of a device's attributes.
using tDevAttributeKey = uint32_t;
/// The device's place on the bus (see ksl::BusDevice::Identity); busNewBusObject takes it.
inline constexpr tDevAttributeKey kDevAttrBusIndex = 0;
inline constexpr tDevAttributeKey kDevAttrPciFunction = 1;
inline constexpr tDevAttributeKey kDevAttrPciDeviceId = 2;
inline constexpr tDevAttributeKey kDevAttrPciVendorId = 3;
inline constexpr tDevAttributeKey kDevAttrSerialNumber = 4;
/// A four-character code that the client driving the device writes; 0 until one does. The only writable attribute.
inline constexpr tDevAttributeKey kDevAttrClientTag = 5;
/// The four-character code of the bus kind, kDevBusTypePci.
inline constexpr tDevAttributeKey kDevAttrBusType = 6;
inline constexpr tDevAttributeKey kDevAttrPciSubsystemVendorId = 9;
inline constexpr tDevAttributeKey kDevAttrPciSubsystemId = 10;

/// Four characters as a big-endian 32-bit value: FourCharCode(" pci").
constexpr uint32_t FourCharCode(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8 |
           uint32_t(uint8_t(text[3]));
}
inline constexpr uint32_t kDevBusTypePci = FourCharCode(" pci");

/// One device of the tree. The tree owns it; a client that got it from a query or an insertion notice gives it back
/// with iDeviceTree::releaseDevice once it is done, unless it was told that the device was removed.
class iDevice
{
public:
    virtual uint32_t getAttribute(tDevAttributeKey key, tStatus* status = nullptr) const = 0;
    virtual void setAttribute(tDevAttributeKey key, uint32_t value, tStatus* status = nullptr) = 0;

protected:
    ~iDevice() = default;
};

/// Keys of a filter. A device matches when every key that was set agrees with it.
using tDevFilterKey = uint32_t;
/// The four-character code of the client that watches; it is recorded and matches every device.
inline constexpr tDevFilterKey kDevFilterClient = 0;
/// The bus kind the device must be on.
inline constexpr tDevFilterKey kDevFilterBusType = 1;
inline constexpr tDevFilterKey kDevFilterPciVendorId = 2;
inline constexpr tDevFilterKey kDevFilterPciDeviceId = 3;

/// The identifier of no filter: an observer without one hears of every device.
inline constexpr uint32_t kDevNoFilter = 0xFFFFFFFF;

class iDeviceFilter
{
public:
    virtual void setAttribute(tDevFilterKey key, uint32_t value, tStatus* status = nullptr) = 0;
    virtual uint32_t getIdentifier() const = 0;

protected:
    ~iDeviceFilter() = default;
};

/// Kinds of query.
using tDevQueryKind = uint32_t;
inline constexpr tDevQueryKind kDevQueryAll = 0;
inline constexpr tDevQueryKind kDevQueryMatchingFilter = 4;

/// The devices a query found, in order of insertion. Each comes with one reference for the caller.
class iDeviceQueryResult
{
public:
    virtual uint32_t getCount() const = 0;
    virtual iDevice* getDevice(uint32_t index) const = 0;

protected:
    ~iDeviceQueryResult() = default;
};

class iDevObserverDeviceInserted
{
public:
    /// The device comes with one reference for the observer.
    virtual void observeDevDeviceInserted(iDevice* device) = 0;

protected:
    ~iDevObserverDeviceInserted() = default;
};

class iDevObserverDeviceRemoved
{
public:
    /// The device stays valid during the call; it is gone from the bus.
    virtual void observeDevDeviceRemoved(iDevice* device) = 0;

protected:
    ~iDevObserverDeviceRemoved() = default;
};

using tDevNotificationKind = uint32_t;
inline constexpr tDevNotificationKind kDevNotifyRemoval = 1;
inline constexpr tDevNotificationKind kDevNotifyInsertion = 2;
inline constexpr uint32_t kDevObserverVersion = 1;

/// An observer's registration, kept by the caller until it is unregistered. `kind` says which observer is called.
struct tDevObserverRegistration
{
    tDevNotificationKind kind = 0;
    uint32_t version = kDevObserverVersion;
    uint32_t flags = 0;
    uint32_t filterId = kDevNoFilter;
    iDevObserverDeviceInserted* inserted = nullptr;
    iDevObserverDeviceRemoved* removed = nullptr;
};

/// Notices of one tree are delivered one at a time, on the thread that inserts or removes the device; a tree call
/// made from inside a notice is allowed.
class iDeviceTree
{
public:
    /// The process's one tree.
    static iDeviceTree* getDeviceTree();

    virtual iDeviceFilter* newFilter(tStatus* status = nullptr) = 0;
    virtual void releaseFilter(iDeviceFilter* filter) = 0;

    /// Null only when the status already held an error or memory is short.
    virtual iDeviceQueryResult* queryDevices(const iDeviceFilter* filter, tDevQueryKind kind, uint32_t flags,
                                             tStatus* status = nullptr) = 0;
    /// Frees the answer; the references to its devices stay with the caller.
    virtual void releaseQueryResult(iDeviceQueryResult* result) = 0;
    virtual void releaseDevice(iDevice* device) = 0;

    /// Registers an observer; the registration must stay in place until unregisterObserver has returned, which
    /// waits for a notice that is being delivered.
    virtual void registerObserver(tDevObserverRegistration* registration, tStatus* status = nullptr) = 0;
    virtual void unregisterObserver(tDevObserverRegistration* registration, tStatus* status = nullptr) = 0;

protected:
    ~iDeviceTree() = default;
};
