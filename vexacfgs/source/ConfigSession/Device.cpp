#include "vexacfgs/source/ConfigSession/Device.h"

#include "vexacfgs/source/ConfigSession/AssertionReport.h"
#include "vexacfgs/source/ConfigSession/ListStream.h"

#include "vexa/shared/ModuleWide.h"

namespace {

/// The address that stands for this controller.
constexpr const char* kLocalAddress = "127.0.0.1";

SuperKSLString ListKey(const char* address)
{
    return SuperKSLString(address ? address : kLocalAddress);
}

/// Reads a string field as the stream's string form; a length of 0 is the empty text.
ConfigStatus ReadField(util::ByteReader& reader, SuperKSLString& field)
{
    const auto length = reader.Read<uint32_t>();
    const auto text = reader.ReadText(length);
    if (reader.Ok())
        field = SuperKSLString(text);
    return reader.Ok() ? kCfgOk : kCfgErrLoadStream;
}

} // namespace

/// The module's maps, one per engine in engine order, and the enumeration they share.
struct DeviceListMap::Maps
{
    std::array<DeviceListMap, kSessionTypeCount> table{
        DeviceListMap(SESSION_TYPE_VEXA), DeviceListMap(SESSION_TYPE_VEXA1394), DeviceListMap(SESSION_TYPE_VEXAjx)};
    std::mutex enumeratorLock;
    DeviceEnumerator enumerator;
};

namespace {

constinit ModuleWide<DeviceListMap::Maps> maps{"table of device lists"};

} // namespace

void DeviceListMap::BuildMaps()
{
    maps.Build();
}

void DeviceListMap::DestroyMaps()
{
    maps.Destroy();
}

ConfigStatus Device::Save(ByteStream_struct& stream) const
{
    ConfigStatus status = name.Save(stream);
    if (status == kCfgOk)
        status = ByteStreamWrite<uint64_t>(stream, serialNumber);
    if (status == kCfgOk)
        status = description.Save(stream);
    if (status == kCfgOk)
        status = extraText.Save(stream);
    if (status == kCfgOk)
        status = ByteStreamWrite<uint32_t>(stream, driverVersion);
    if (status == kCfgOk)
        status = ByteStreamWrite<uint32_t>(stream, deviceType);
    return status;
}

ConfigStatus Device::Load(ByteStream_struct& stream)
{
    Device loaded(*this);
    auto reader = ByteStreamReader(stream);
    ReadField(reader, loaded.name);
    loaded.serialNumber = reader.Read<uint64_t>();
    ReadField(reader, loaded.description);
    ReadField(reader, loaded.extraText);
    loaded.driverVersion = reader.Read<uint32_t>();
    loaded.deviceType = static_cast<DeviceType>(reader.Read<uint32_t>());
    if (!reader.Ok())
        return kCfgErrLoadStream;
    ByteStreamConsume(stream, reader);
    *this = std::move(loaded);
    return kCfgOk;
}

ConfigStatus DeviceList::Save(ByteStream_struct& stream) const
{
    return SaveEach(*this, stream);
}

ConfigStatus DeviceList::Load(ByteStream_struct& stream)
{
    return LoadEach(*this, stream);
}

DeviceListMap::DeviceListMap(SESSION_TYPE engine, DeviceEnumerator enumerate)
    : m_engine(engine), m_enumerate(std::move(enumerate))
{}

DeviceListMap& DeviceListMap::GetSingleton(SESSION_TYPE engine)
{
    auto& table = maps->table;
    constexpr size_t tableSize = kSessionTypeCount;
    const size_t index = engine;
    if (!CheckConsistency(index < tableSize, "index < tableSize", kDeviceSource, 394))
        return table[tableSize - 1];
    return table[index];
}

void DeviceListMap::SetEnumerator(DeviceEnumerator enumerate)
{
    {
        Maps& shared = maps.Get();
        std::lock_guard hold(shared.enumeratorLock);
        shared.enumerator = std::move(enumerate);
    }
    // What the enumeration bound before found is no answer of this one: a server started again enumerates afresh.
    // Each map is emptied after the change, so an enumeration under way with the old binding is dropped too.
    for (size_t engine = 0; engine < kSessionTypeCount; ++engine)
        GetSingleton(static_cast<SESSION_TYPE>(engine)).Forget();
}

void DeviceListMap::Forget()
{
    std::lock_guard hold(m_lock);
    m_lists.clear();
}

ConfigStatus DeviceListMap::Enumerate(const char* address, DeviceList& list)
{
    DeviceEnumerator enumerate = m_enumerate;
    if (!enumerate) {
        Maps& shared = maps.Get();
        std::lock_guard hold(shared.enumeratorLock);
        enumerate = shared.enumerator;
    }
    if (!enumerate)
        return kCfgErrInternal;
    return enumerate(m_engine, address, list);
}

ConfigStatus DeviceListMap::GetDeviceList(const char* address, DeviceList& list)
{
    std::lock_guard hold(m_lock);
    const auto key = ListKey(address);
    if (const auto it = m_lists.find(key); it != m_lists.end()) {
        list = it->second;
        return kCfgOk;
    }
    const ConfigStatus status = Enumerate(address, list);
    if (status == kCfgOk)
        m_lists.insert_or_assign(key, list);
    return status;
}

ConfigStatus DeviceListMap::RefreshDeviceList(const char* address, bool* changed)
{
    std::lock_guard hold(m_lock);
    DeviceList old;
    if (const auto it = m_lists.find(ListKey(address)); it != m_lists.end()) {
        old = std::move(it->second);
        m_lists.erase(it);
    }
    DeviceList fresh;
    const ConfigStatus status = GetDeviceList(address, fresh);
    if (changed)
        *changed = old != fresh;
    return status;
}
