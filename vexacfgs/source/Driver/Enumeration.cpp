// The devices of engine 0: the boards the driver reports, the phantom boards when the registry asks for them, and
// the boards that failed to start.
#include "vexacfgs/source/Driver/LocalVEXAConfigSession.h"

#include "vexacfgs/source/Remote/ConfigurationRegistry.h"

#include "platform/ksl/Memory.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

constexpr DeviceType kDeviceTypeBoard = kDeviceType1394;
constexpr uint64_t kPhantomSerialBase = 0x00000000FFFFFFFF;

struct Phantom
{
    const char* name;
    const char* description;
};

constexpr Phantom kPhantomBoards[] = {
    {"interfaceType:8312", "Phantom VEXA PCI-8312"}, {"interfaceType:8316", "Phantom VEXA PCI-8316"},
    {"interfaceType:8324", "Phantom VEXA PCI-8324"}, {"interfaceType:8328", "Phantom VEXA PCI-8328"},
    {"interfaceType:8332", "Phantom VEXA PCI-8332"}, {"interfaceType:8340", "Phantom VEXA PCI-8340"},
    {"interfaceType:8344", "Phantom VEXA PCI-8344"}, {"interfaceType:8348", "Phantom VEXA PCI-8348"},
    {"interfaceType:8352", "Phantom VEXA PCI-8352"}, {"interfaceType:8356", "Phantom VEXA PCI-8356"},
    {"interfaceType:8360", "Phantom VEXA PCI-8360"}, {"interfaceType:8364", "Phantom VEXA PCI-8364"},
    {"interfaceType:9560", "Phantom QV 9560"},
};

struct BoardName
{
    uint32_t pciId; // device id in the high half, vendor id in the low half
    const char* name;
};

/// The vendor id of the acquisition boards and the model of each device id, for drivers that cannot name a board.
constexpr uint32_t kBoardVendorId = 0x1093;
constexpr BoardName kBoardNames[] = {
    {0x70A30000 | kBoardVendorId, "QV PCI-8312"}, {0x70A40000 | kBoardVendorId, "QV PXI-8312"},
    {0x70A50000 | kBoardVendorId, "QV PCI-8316"}, {0x70A60000 | kBoardVendorId, "QV PXI-8316"},
    {0x70A70000 | kBoardVendorId, "QV PCI-8324"}, {0x70A80000 | kBoardVendorId, "QV PXI-8324"},
    {0x70A90000 | kBoardVendorId, "QV PCI-8332"}, {0x70AA0000 | kBoardVendorId, "QV PXI-8332"},
    {0x70AB0000 | kBoardVendorId, "QV PCI-8340"}, {0x70AC0000 | kBoardVendorId, "QV PXI-8340"},
    {0x70AD0000 | kBoardVendorId, "QV PCI-8344"}, {0x70AE0000 | kBoardVendorId, "QV PXI-8344"},
    {0x70AF0000 | kBoardVendorId, "QV PCI-8356"}, {0x70B00000 | kBoardVendorId, "QV PXI-8356"},
};

struct PlatformFree
{
    void operator()(uint32_t* block) const { _memDelete(block); }
};

/// The arrays the driver's counts ask for come from the platform's memory, which may run out.
using PlatformArray = std::unique_ptr<uint32_t[], PlatformFree>;

/// `count` zeroed words; null when they cannot be had.
PlatformArray NewArray(uint64_t count)
{
    if (count > SIZE_MAX / sizeof(uint32_t))
        return nullptr;
    const size_t bytes = static_cast<size_t>(count) * sizeof(uint32_t);
    PlatformArray array(static_cast<uint32_t*>(_memNew(bytes, kMemAllocNonPaged)));
    if (array)
        std::memset(array.get(), 0, bytes);
    return array;
}

/// The registry's switch for the phantom boards: the first word of the value, which a shorter value fills with
/// zeros; nothing when it cannot be read.
std::optional<uint32_t> ReadShowAllPhantomBoards()
{
    const auto value = ReadConfigurationValue("ShowAllPhantomBoards", "the phantom boards are shown as before");
    if (!value)
        return std::nullopt;
    uint32_t word = 0;
    if (!value->bytes.empty())
        std::memcpy(&word, value->bytes.data(), std::min(value->bytes.size(), sizeof word));
    return word;
}

} // namespace

ConfigStatus LocalVEXAConfigSession::Enumerate(DeviceList& list)
{
    return Guarded([&] {
        list.clear();
        const uint32_t version = DriverVersion();
        ConfigStatus status = VEXA_CALL0(qvvexauDeployInterfaceFiles);
        uint32_t count = 0;
        if (status == kCfgOk)
            status = VEXA_CALL(qvvexauGetSerialNumber, static_cast<uint32_t*>(nullptr), &count);
        if (status == kCfgOk && count != 0) {
            const uint32_t capacity = count;
            const PlatformArray serials = NewArray(capacity);
            if (!serials)
                return kCfgErrOutOfMemory;
            status = VEXA_CALL(qvvexauGetSerialNumber, serials.get(), &count);
            const uint32_t filled = std::min(count, capacity);
            for (uint32_t i = 0; status == kCfgOk && i < filled; ++i) {
                const uint32_t serial = serials[i];
                std::string model;
                ConfigStatus named = kCfgOk;
                if (version >= driverVersion310) {
                    char buffer[kNameBufferSize] = {};
                    named = VEXA_CALL(qvvexauGetBoardName, serial, buffer);
                    buffer[sizeof buffer - 1] = '\0';
                    model = buffer;
                } else {
                    named = LookUpBoardName(serial, model);
                }
                if (named != kCfgOk)
                    continue;
                std::string interfaceName;
                PrepareInterfaceFile(serial, interfaceName);
                list.emplace_back(SuperKSLString(interfaceName.c_str()), serial, SuperKSLString(model.c_str()),
                                  SuperKSLString(), version, kDeviceTypeBoard);
            }
        }

        if (const auto value = ReadShowAllPhantomBoards())
            showAllPhantomBoards = *value;
        if (showAllPhantomBoards != 0)
            for (size_t i = 0; i < std::size(kPhantomBoards); ++i)
                list.emplace_back(SuperKSLString(kPhantomBoards[i].name), kPhantomSerialBase - i,
                                  SuperKSLString(kPhantomBoards[i].description), SuperKSLString(), version,
                                  kDeviceTypeBoard);

        uint32_t failedCount = 0;
        if (status == kCfgOk)
            status = VEXA_CALL(qvvexauGetFailedDeviceInfo, &failedCount, static_cast<uint32_t*>(nullptr),
                               static_cast<uint32_t*>(nullptr));
        if (status == kCfgOk && failedCount != 0) {
            // The second query takes no capacity, so the arrays have room for a few more boards than the first
            // query reported, and only as many as fit are read.
            constexpr uint32_t kSpare = 64;
            const uint64_t capacity = uint64_t{failedCount} + kSpare;
            const PlatformArray serials = NewArray(capacity);
            const PlatformArray errors = NewArray(capacity);
            if (!serials || !errors)
                return kCfgErrOutOfMemory;
            uint32_t reported = failedCount;
            status = VEXA_CALL(qvvexauGetFailedDeviceInfo, &reported, serials.get(), errors.get());
            for (uint32_t j = 0; status == kCfgOk && j < std::min<uint64_t>(reported, capacity); ++j) {
                SuperKSLString text;
                bool found = false;
                GetErrorText(static_cast<int32_t>(errors[j]), text, found);
                char description[kNameBufferSize];
                std::snprintf(description, sizeof description, "Error 0x%08X : %s", errors[j],
                              found ? text.c_str() : "No error text available");
                list.emplace_back(SuperKSLString(), serials[j], SuperKSLString(description), SuperKSLString(), version,
                                  kDeviceTypeBoard);
            }
        }
        return status;
    });
}

ConfigStatus LocalVEXAConfigSession::LookUpBoardName(uint32_t serialNumber, std::string& name)
{
    uint32_t pciId = 0;
    const ConfigStatus status = VEXA_CALL(imgGetBoardPCIID, serialNumber, &pciId);
    if (status != kCfgOk)
        return status;
    for (const BoardName& row : kBoardNames)
        if (row.pciId == pciId) {
            name = row.name;
            return kCfgOk;
        }
    return kCfgErrConfigureFailed;
}
