// The acquisition devices the server reports to the remote tool, their lists, and a cache of lists per engine and
// host.
#pragma once

#include "vexacfgs/source/ConfigSession/SuperKSLString.h"

#include <array>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

/// The acquisition engine of a session; its name goes into the session key.
enum SESSION_TYPE : uint32_t
{
    SESSION_TYPE_VEXA = 0,
    SESSION_TYPE_VEXA1394 = 1,
    SESSION_TYPE_VEXAjx = 2,
};

inline constexpr size_t kSessionTypeCount = 3;

/// Four characters read from the most significant byte.
enum DeviceType : uint32_t
{
    kDeviceType1394 = 0x31333934,
};

/// The record: name, serial number (64 bits), description, extra text, driver version, device type.
class Device
{
public:
    Device() = default;
    Device(const SuperKSLString& name, uint64_t serialNumber, const SuperKSLString& description,
           const SuperKSLString& extraText, uint32_t driverVersion, DeviceType deviceType)
        : name(name), serialNumber(serialNumber), description(description), extraText(extraText),
          driverVersion(driverVersion), deviceType(deviceType)
    {}
    virtual ~Device() = default;
    Device(const Device&) = default;
    Device& operator=(const Device&) = default;

    ConfigStatus Save(ByteStream_struct& stream) const;
    /// A string of length 0 is the empty text. A failed load leaves the device as it was.
    ConfigStatus Load(ByteStream_struct& stream);

    /// The description takes no part: a model name that changed alone is no change of the device.
    friend bool operator==(const Device& left, const Device& right)
    {
        return left.deviceType == right.deviceType && left.serialNumber == right.serialNumber &&
               left.name == right.name && left.extraText == right.extraText &&
               left.driverVersion == right.driverVersion;
    }

    SuperKSLString name;
    uint64_t serialNumber = 0;
    SuperKSLString description;
    SuperKSLString extraText;
    uint32_t driverVersion = 0;
    DeviceType deviceType{};
};

/// A count, then the devices in order.
class DeviceList : public std::vector<Device>
{
public:
    virtual ~DeviceList() = default;

    ConfigStatus Save(ByteStream_struct& stream) const;
    /// The list becomes the record's devices; after a failing device those before it stay.
    ConfigStatus Load(ByteStream_struct& stream);

    friend bool operator==(const DeviceList& left, const DeviceList& right)
    {
        return static_cast<const std::vector<Device>&>(left) == static_cast<const std::vector<Device>&>(right);
    }
};

/// Lists the devices of an engine at a host address (null for this controller) into the list.
using DeviceEnumerator = std::function<ConfigStatus(SESSION_TYPE engine, const char* address, DeviceList& list)>;

/// The device lists of one engine, per host address, each enumerated once until it is refreshed.
class DeviceListMap
{
public:
    explicit DeviceListMap(SESSION_TYPE engine, DeviceEnumerator enumerate = {});
    virtual ~DeviceListMap() = default;
    DeviceListMap(const DeviceListMap&) = delete;
    DeviceListMap& operator=(const DeviceListMap&) = delete;

    /// The module's map of an engine. An engine past the table is reported and served by the last entry.
    static DeviceListMap& GetSingleton(SESSION_TYPE engine);
    /// How the module's maps enumerate; the server binds its session enumeration here when it starts. Until then
    /// an enumeration gives kCfgErrInternal. The lists the maps cached are dropped.
    static void SetEnumerator(DeviceEnumerator enumerate);
    /// Builds the module's maps at its start-up, before its first event; DestroyMaps destroys them after its last
    /// (ModuleWide.h).
    static void BuildMaps();
    static void DestroyMaps();

    struct Maps;

    /// A copy of the host's cached list, enumerating first when there is none. A failing enumeration caches nothing.
    ConfigStatus GetDeviceList(const char* address, DeviceList& list);
    /// Enumerates the host again, and says whether the list differs from the one cached before.
    ConfigStatus RefreshDeviceList(const char* address, bool* changed);

private:
    ConfigStatus Enumerate(const char* address, DeviceList& list);
    void Forget();

    std::map<SuperKSLString, DeviceList> m_lists;
    SESSION_TYPE m_engine;
    DeviceEnumerator m_enumerate;
    /// Held while enumerating, so a second caller for the engine waits for the first.
    std::recursive_mutex m_lock;
};
