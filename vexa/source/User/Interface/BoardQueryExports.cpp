// Board queries by serial number (a board is found in the kernel's device table, not through a public id), queries and
// operations by public id, the driver-wide queries, and the driver's directories and each board's active interface
// file, which live in the kernel side's registry.
#include "vexa/source/Kernel/Devices/VEXADeviceBase.h"
#include "vexa/source/Kernel/KernelCall.h"
#include "vexa/source/User/Buffer/TextConversion.h"
#include "vexa/source/User/Interface/BoardModels.h"
#include "vexa/source/User/Interface/DeviceLookup.h"
#include "vexa/source/User/Interface/OldDriverCalls.h"

#include "vexa/vexa.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/ksl/MemBlock.h"

using vexa::Failed;
using vexa::FindDevice;
using vexa::IsDevice;
using vexa::ReadConfiguration;
using vexa::RunGuarded;
using vexa::SetError;
using vexa::WithDevice;

namespace {

constexpr uint32_t kSerialTextLength = 9;

// The serializer diagnostic of the 8316: no bit and then each bit alone, then on both channels the two micros on the
// I2C bus, each with the same byte count.
constexpr uint8_t kSerializerPatterns[] = {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
constexpr uint8_t kSerializerChannels = 2;
constexpr uint8_t kSerializerMicroAddresses[] = {0x40, 0x42};
constexpr uint8_t kSerializerI2CCount = 5;

/// One field of the device's configuration record; without a device, `missing` is the result.
template <typename Field>
int32_t WithConfiguration(uint32_t serialNumber, uint32_t* out, int32_t missing, vexa::Normalization normalization,
                          Field&& field)
{
    if (out == nullptr)
        return kErrInvalidArgument;
    return WithDevice(
        serialNumber, missing,
        [&](VEXADeviceHandle handle, int32_t& status) {
            const ConfigurationInfo configuration = ReadConfiguration(handle, status);
            if (!Failed(status))
                *out = field(configuration);
        },
        normalization);
}

/// One field of the device's configuration record; a serial number that names no device of this driver goes to the
/// older driver's export of that name.
template <typename Field>
int32_t FieldOrOlderDriver(const char* name, uint32_t serialNumber, uint32_t* out, Field&& field)
{
    if (out == nullptr)
        return kErrInvalidArgument;
    return RunGuarded([&]() -> int32_t {
        int32_t status = 0;
        const VEXADeviceHandle handle = FindDevice(serialNumber, status);
        if (!IsDevice(handle))
            return OldDriverStatus(CallOldDriver(name, serialNumber, out));
        const ConfigurationInfo configuration = ReadConfiguration(handle, status);
        if (!Failed(status))
            *out = field(configuration);
        return status;
    });
}

/// The narrow form of a registry text of the fixed table.
int32_t ReadPathA(RegParam::Enum id, char* path)
{
    if (path == nullptr)
        return kErrInvalidArgument;
    path[0] = '\0';
    char16_t wide[RegParam::kTextLength] = {};
    int32_t status = 0;
    Kernel::ReadRegistryStringW(id, wide, RegParam::kTextLength, status);
    if (Failed(status))
        return status;
    UnicodeToMultiByte(path, RegParam::kTextLength, wide);
    return status;
}

int32_t ReadPathW(RegParam::Enum id, char16_t* path)
{
    if (path == nullptr)
        return kErrInvalidArgument;
    path[0] = u'\0';
    int32_t status = 0;
    Kernel::ReadRegistryStringW(id, path, RegParam::kTextLength, status);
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
    return FieldOrOlderDriver("imgGetBoardPCIID", serialNumber, pciId,
                              [](const ConfigurationInfo& configuration) { return BoardModels::PciId(configuration); });
}

VEXA_API int32_t imgGetBoardRevision(uint32_t serialNumber, uint32_t* revision)
{
    return FieldOrOlderDriver(
        "imgGetBoardRevision", serialNumber, revision,
        [](const ConfigurationInfo& configuration) { return static_cast<uint32_t>(configuration.revision); });
}

VEXA_API int32_t imgGetBoardData(uint32_t serialNumber, void* data)
{
    return RunGuarded([&]() -> int32_t {
        int32_t status = 0;
        if (IsDevice(FindDevice(serialNumber, status)))
            return kErrNotSupported;
        return OldDriverStatus(CallOldDriver("imgGetBoardData", serialNumber, data));
    });
}

VEXA_API int32_t imgGetBoardID(uint32_t serialNumber, uint32_t* boardId)
{
    if (boardId == nullptr)
        return kErrInvalidArgument;
    return RunGuarded([&]() -> int32_t {
        int32_t status = 0;
        const VEXADeviceHandle handle = FindDevice(serialNumber, status);
        if (Failed(status))
            return OldDriverStatus(CallOldDriver("imgGetBoardID", serialNumber, boardId));
        const ConfigurationInfo configuration = ReadConfiguration(handle, status);
        *boardId = Failed(status) ? 0 : configuration.boardIdentifier;
        return vexa::NormalizeStatus(status);
    });
}

VEXA_API int32_t qvvexauGetBoardName(uint32_t serialNumber, char* name)
{
    if (name == nullptr)
        return kErrInvalidArgument;
    return RunGuarded([&]() -> int32_t {
        int32_t status = 0;
        const VEXADeviceHandle handle = FindDevice(serialNumber, status);
        if (Failed(status))
            return kErrResourceUnavailable;
        const ConfigurationInfo configuration = ReadConfiguration(handle, status);
        if (!Failed(status)) {
            const size_t length = strnlen(configuration.boardName, sizeof configuration.boardName - 1);
            std::memcpy(name, configuration.boardName, length);
            name[length] = '\0';
        }
        return vexa::NormalizeStatus(status);
    });
}

VEXA_API int32_t qvvexauGetNumAcqUnits(uint32_t serialNumber, uint32_t* count)
{
    if (count == nullptr)
        return kErrInvalidArgument;
    return RunGuarded([&]() -> int32_t {
        int32_t status = 0;
        const VEXADeviceHandle handle = FindDevice(serialNumber, status);
        if (!IsDevice(handle)) {
            *count = 1;
            return vexa::NormalizeStatus(status);
        }
        const ConfigurationInfo configuration = ReadConfiguration(handle, status);
        *count = configuration.numAcqUnits;
        return vexa::NormalizeStatus(status);
    });
}

VEXA_API int32_t qvvexauGetBoardSpecificInfo(uint32_t serialNumber, uint32_t* info)
{
    return WithConfiguration(serialNumber, info, kErrNotSupported, vexa::Normalization::Normalized,
                             [](const ConfigurationInfo& c) { return c.boardSpecificInfo; });
}

VEXA_API int32_t qvvexauGetBoardReleaseState(uint32_t serialNumber, uint32_t* state)
{
    return WithConfiguration(serialNumber, state, kErrNotSupported, vexa::Normalization::AsIs,
                             [](const ConfigurationInfo& c) { return static_cast<uint32_t>(c.releaseState); });
}

VEXA_API int32_t qvvexauSetKorrinMemorySize(uint32_t serialNumber, uint32_t memoryLimit, uint32_t* ramSize)
{
    if (ramSize == nullptr)
        return kErrInvalidArgument;
    return WithDevice(serialNumber, kErrDeviceGone, [&](VEXADeviceHandle handle, int32_t& status) {
        Kernel::GetRAMSize(handle, 0, false, *ramSize, status);
        Kernel::LimitKorrinMemory(handle, memoryLimit, status);
    });
}

VEXA_API int32_t imgForceOnboardMemoryDetect(uint32_t serialNumber, uint32_t* ramSize)
{
    if (ramSize == nullptr)
        return kErrInvalidArgument;
    return WithDevice(serialNumber, kErrDeviceGone, [&](VEXADeviceHandle handle, int32_t& status) {
        Kernel::GetRAMSize(handle, 0, true, *ramSize, status);
    });
}

VEXA_API int32_t qvvexauGetCachedMasterInterrupts(uint32_t serialNumber, uint8_t* value)
{
    if (value == nullptr)
        return kErrInvalidArgument;
    return WithDevice(serialNumber, kErrDeviceGone, [&](VEXADeviceHandle handle, int32_t& status) {
        *value = Kernel::GetCachedMasterInterrupts(handle, status);
    });
}

VEXA_API int32_t qvvexauDo8316SerializerMicroDiagnostics(uint32_t serialNumber)
{
    return WithDevice(
        serialNumber, kErrResourceUnavailable,
        [](VEXADeviceHandle handle, int32_t& status) {
            for (uint8_t pattern : kSerializerPatterns)
                Kernel::DoSerializerMicroDiagnosticGeneral(handle, pattern, status);
            for (uint8_t channel = 0; channel < kSerializerChannels; ++channel)
                for (uint8_t address : kSerializerMicroAddresses)
                    Kernel::DoSerializerMicroDiagnosticI2C(handle, address, channel, kSerializerI2CCount, status);
        },
        vexa::Normalization::Normalized);
}

VEXA_API int32_t imgIsNewStyleInterface(uint32_t interfaceId, uint32_t* isNewStyle)
{
    if (isNewStyle == nullptr)
        return kErrInvalidArgument;
    return RunGuarded([&]() -> int32_t {
        *isNewStyle = VEXABoard::FindByPublicId(interfaceId, false) ? 1 : 0;
        return 0;
    });
}

VEXA_API int32_t qvvexauIsFPGAClassNumberSupported(uint32_t interfaceId, uint32_t classNumber, uint32_t* supported)
{
    if (supported == nullptr)
        return kErrInvalidArgument;
    return RunGuarded([&]() -> int32_t {
        const ScopedBoardReference reference = VEXABoard::FindByPublicId(interfaceId, true);
        if (!reference)
            return kErrNotSupported;
        *supported = reference.board()->SupportsFPGAClassNumber(classNumber) ? 1 : 0;
        return 0;
    });
}

VEXA_API int32_t qvvexauDisable32bitPhysMemLimitEnforcement(uint32_t interfaceId)
{
    return RunGuarded([&]() -> int32_t {
        if (const ScopedBoardReference reference = VEXABoard::FindByPublicId(interfaceId, true))
            reference.board()->Disable32BitPhysMemLimit();
        return 0;
    });
}

VEXA_API int32_t qvvexauDebugDumpAccessManager(uint32_t id)
{
    return RunGuarded([&]() -> int32_t {
        // The reference keeps a concurrent close from destroying the board while it prints.
        const ScopedBoardReference reference = VEXABoard::FindByPublicId(id, false);
        if (!reference)
            return kErrInvalidInterfaceOrSession;
        reference.board()->DebugDumpAccessManager();
        return 0;
    });
}

VEXA_API int32_t imgSessionPGStart(uint32_t sessionId, VexaPGStartArguments arguments)
{
    return vexa::WithUnitOrElse(
        sessionId, [&] { return OldDriverStatus(CallOldDriver("imgSessionPGStart", sessionId, arguments)); },
        [](vexa::ExportCall&, int32_t& status) { SetError(status, kErrNotSupported); }, vexa::Normalization::AsIs);
}

VEXA_API int32_t imgSessionPGStop(uint32_t sessionId, uint32_t argument)
{
    return vexa::WithUnitOrElse(
        sessionId, [&] { return OldDriverStatus(CallOldDriver("imgSessionPGStop", sessionId, argument)); },
        [](vexa::ExportCall&, int32_t& status) { SetError(status, kErrNotSupported); }, vexa::Normalization::AsIs);
}

VEXA_API int32_t qvvexauGetDriverVersion(uint32_t* version)
{
    if (version == nullptr)
        return kErrInvalidArgument;
    *version = VEXADeviceBase::kDriverVersion;
    return 0;
}

VEXA_API int32_t qvvexauReinitKernel(void)
{
    return RunGuarded([]() -> int32_t {
        int32_t status = 0;
        Kernel::ReinitKernel(status);
        return status;
    });
}

VEXA_API int32_t qvvexauProgramThirdGenFPGA(void)
{
    return 0;
}

VEXA_API int32_t qvvexauGetFailedDeviceInfo(uint32_t* count, uint32_t* serialNumbers, uint32_t* secondWords)
{
    if (count == nullptr)
        return kErrInvalidArgument;
    return vexa::WithoutId([&](int32_t& status) {
        *count = Kernel::GetFailedDeviceCount(status);
        if (serialNumbers == nullptr || secondWords == nullptr || Failed(status) || *count == 0)
            return;
        tMemBlockReferenceBase memory;
        tStatus memoryStatus = 0;
        memory.allocate(*count * sizeof(FailedDeviceInfo), &memoryStatus, kMemAllocNonPaged);
        if (memoryStatus != 0)
            return SetError(status, kErrOutOfMemory);
        const tMemBlockReferenceTemplate<FailedDeviceInfo> block(memory);
        Kernel::GetFailedDeviceInfo(block, status);
        const FailedDeviceInfo* records = block.getPointer(&memoryStatus);
        for (uint32_t i = 0; i < *count && !Failed(status) && records != nullptr; ++i) {
            serialNumbers[i] = records[i].serialNumber;
            secondWords[i] = static_cast<uint32_t>(records[i].creationStatus);
        }
        memory.free(&memoryStatus);
    });
}

VEXA_API int32_t qvvexauGetSupportedInterfaceTypes(uint32_t* types, uint32_t* count)
{
    return vexa::WithoutId([&](int32_t& status) { VEXABoard::GetSupportedInterfaceTypes(types, count, status); });
}

VEXA_API int32_t qvvexauDumpQTM(uint32_t id)
{
    return RunGuarded([&]() -> int32_t {
        return ProbeOldDriver(id) == kErrInvalidInterfaceOrSession ? kErrInvalidInterfaceOrSession : kErrNotSupported;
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
    if (fileName == nullptr || std::char_traits<char>::length(fileName) >= RegParam::kTextLength)
        return kErrInvalidArgument;
    return RunGuarded([&]() -> int32_t {
        char16_t valueName[kSerialTextLength] = {};
        StringizeSerialNum(serialNumber, valueName, kSerialTextLength);
        char16_t wide[RegParam::kTextLength] = {};
        MultiByteToUnicode(wide, RegParam::kTextLength, fileName);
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
        char16_t wide[RegParam::kTextLength] = {};
        int32_t status = 0;
        Kernel::ReadRegistryStringExW(Globals::InterfacesRegKey, valueName, wide, RegParam::kTextLength, status);
        if (Failed(status))
            return status;
        UnicodeToMultiByte(fileName, RegParam::kTextLength, wide);
        return status;
    });
}

} // extern "C"
