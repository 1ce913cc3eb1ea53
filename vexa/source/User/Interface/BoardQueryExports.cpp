// Board queries by serial number, the driver's directories and each board's active interface file. These open no
// public id: a board is found in the kernel's device table by its serial number, and the directories and active files
// live in the kernel side's registry.
#include "vexa/source/Kernel/KernelCall.h"
#include "vexa/source/User/Buffer/TextConversion.h"
#include "vexa/source/User/Interface/BoardModels.h"
#include "vexa/source/User/Interface/OldDriverCalls.h"

#include "vexa/vexa.h"

#include <string>
#include <vector>

using vexa::Failed;
using vexa::RunGuarded;
using vexa::SetError;

namespace {

// Registry texts and interface-file names hold at most this many characters with their terminator.
constexpr uint32_t kRegistryTextLength = 256;
constexpr uint32_t kSerialTextLength = 9;

/// The device of a serial number, active or failed, without claiming it; an unknown serial number gives handle 0.
VEXADeviceHandle FindDevice(uint32_t serialNumber, int32_t& status)
{
    VEXADeviceHandle handle{};
    bool firstClaim = false;
    Kernel::GetDevice(serialNumber, GetDeviceMode::ActiveOrFailed, &handle, firstClaim, status);
    return handle;
}

bool IsDevice(VEXADeviceHandle handle)
{
    return handle != VEXADeviceHandle{} && handle != Globals::SpecialNonExistantDeviceId;
}

ConfigurationInfo ReadConfiguration(VEXADeviceHandle handle, int32_t& status)
{
    ConfigurationInfo configuration{};
    configuration.structSize = sizeof(ConfigurationInfo);
    Kernel::GetConfigurationInfo(handle, configuration, status);
    return configuration;
}

/// The narrow form of a registry text of the fixed table.
int32_t ReadPathA(RegParam::Enum id, char* path)
{
    if (path == nullptr)
        return kErrInvalidArgument;
    path[0] = '\0';
    char16_t wide[kRegistryTextLength] = {};
    int32_t status = 0;
    Kernel::ReadRegistryStringW(id, wide, kRegistryTextLength, status);
    if (Failed(status))
        return status;
    UnicodeToMultiByte(path, kRegistryTextLength, wide);
    return status;
}

int32_t ReadPathW(RegParam::Enum id, char16_t* path)
{
    if (path == nullptr)
        return kErrInvalidArgument;
    path[0] = u'\0';
    int32_t status = 0;
    Kernel::ReadRegistryStringW(id, path, kRegistryTextLength, status);
    return status;
}

} // namespace

extern "C" {

VEXA_API int32_t imgGetNumBoards(uint32_t* count)
{
    if (count == nullptr)
        return kErrInvalidArgument;
    return RunGuarded([&]() -> int32_t {
        // Boards of an older driver generation come first; none exists on this platform.
        const int32_t older = OldDriverStatus(CallOldDriver("imgGetNumBoards", count));
        if (Failed(older))
            *count = 0;
        int32_t status = 0;
        *count += Kernel::GetDeviceCount(status);
        return status;
    });
}

VEXA_API int32_t imgGetSerialNumber(uint32_t boardIndex, uint32_t* serialNumber)
{
    if (serialNumber == nullptr)
        return kErrInvalidArgument;
    return RunGuarded([&]() -> int32_t {
        int32_t status = 0;
        const uint32_t count = Kernel::GetDeviceCount(status);
        if (boardIndex >= count)
            return OldDriverStatus(CallOldDriver("imgGetSerialNumber", boardIndex - count, serialNumber));
        std::vector<uint32_t> serials(count);
        Kernel::GetSerialNumbers(serials.data(), count, status);
        *serialNumber = serials[boardIndex];
        return status;
    });
}

VEXA_API int32_t imgGetBoardPCIID(uint32_t serialNumber, uint32_t* pciId)
{
    if (pciId == nullptr)
        return kErrInvalidArgument;
    return RunGuarded([&]() -> int32_t {
        int32_t status = 0;
        const VEXADeviceHandle handle = FindDevice(serialNumber, status);
        if (!IsDevice(handle))
            return OldDriverStatus(CallOldDriver("imgGetBoardPCIID", serialNumber, pciId));
        const ConfigurationInfo configuration = ReadConfiguration(handle, status);
        if (!Failed(status))
            *pciId = BoardModels::PciId(configuration);
        return status;
    });
}

VEXA_API int32_t qvvexauGetInterfaceFilePathA(char* path)
{
    return RunGuarded([&] { return ReadPathA(RegParam::InterfaceFileDirectory, path); });
}

VEXA_API int32_t qvvexauGetInterfaceFilePathW(VexaWideChar* path)
{
    return RunGuarded([&] { return ReadPathW(RegParam::InterfaceFileDirectory, path); });
}

VEXA_API int32_t qvvexauGetDiagnosticsPathA(char* path)
{
    return RunGuarded([&] { return ReadPathA(RegParam::DiagnosticsDirectory, path); });
}

VEXA_API int32_t qvvexauGetDiagnosticsPathW(VexaWideChar* path)
{
    return RunGuarded([&] { return ReadPathW(RegParam::DiagnosticsDirectory, path); });
}

VEXA_API int32_t qvvexauSetActiveInterfaceFile(uint32_t serialNumber, const char* fileName)
{
    // A remote caller's name must end inside the room the registry text has; it is never cut.
    if (fileName == nullptr || std::char_traits<char>::length(fileName) >= kRegistryTextLength)
        return kErrInvalidArgument;
    return RunGuarded([&]() -> int32_t {
        char16_t valueName[kSerialTextLength] = {};
        StringizeSerialNum(serialNumber, valueName, kSerialTextLength);
        char16_t wide[kRegistryTextLength] = {};
        MultiByteToUnicode(wide, kRegistryTextLength, fileName);
        int32_t status = 0;
        Kernel::WriteRegistryStringExW(Globals::InterfacesRegKey, valueName, wide, status);
        return status;
    });
}

VEXA_API int32_t qvvexauGetActiveInterfaceFile(uint32_t serialNumber, char* fileName)
{
    if (fileName == nullptr)
        return kErrInvalidArgument;
    return RunGuarded([&]() -> int32_t {
        uint32_t pciId = 0;
        if (imgGetBoardPCIID(serialNumber, &pciId) != 0)
            pciId = 0;
        // The 8320 keeps no active file.
        if (BoardModels::Is8320(pciId)) {
            fileName[0] = '\0';
            return 0;
        }
        char16_t valueName[kSerialTextLength] = {};
        StringizeSerialNum(serialNumber, valueName, kSerialTextLength);
        char16_t wide[kRegistryTextLength] = {};
        int32_t status = 0;
        Kernel::ReadRegistryStringExW(Globals::InterfacesRegKey, valueName, wide, kRegistryTextLength, status);
        if (Failed(status))
            return status;
        UnicodeToMultiByte(fileName, kRegistryTextLength, wide);
        return status;
    });
}

} // extern "C"
