// The interface-file exports: store an interface's settings into a named file or load them from it, read or change
// single values of a file, run the deploy step again and list the known interface files. The configuration server
// binds them by these names.
#include "vexa/source/User/CameraFile/InterfaceFileManager.h"
#include "vexa/source/User/Interface/ExportFrame.h"
#include "vexa/source/User/Interface/OldDriverCalls.h"

#include "vexa/vexa.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

using vexa::ExportCall;
using vexa::Failed;
using vexa::RunGuarded;
using vexa::SetError;

namespace {

/// The name buffer of imgInterfaceQueryNames: 254 bytes with the terminator.
constexpr size_t kQueryNameSize = 254;

InterfaceFileManager& Manager()
{
    return InterfaceFileManager::Instance();
}

/// The deploy step, which reports nothing.
void Deploy() noexcept
{
    RunGuarded([] {
        Manager().DeployInterfaceFiles();
        return 0;
    });
}

} // namespace

extern "C" {

VEXA_API int32_t qvvexauStoreInterfaceConfig(uint32_t id, const char* fileName)
{
    if (fileName == nullptr)
        return kErrInvalidArgument;
    // The deploy pass takes the manager's lock before a board hold: it runs before the id takes one.
    Deploy();
    return vexa::WithUnitOrElse(
        id, [id] { return ProbeOldDriver(id); },
        [&](ExportCall& call, int32_t& status) { Manager().StoreInterfaceConfig(call.unit(), fileName, status); });
}

VEXA_API int32_t qvvexauLoadInterfaceConfig(uint32_t id, const char* fileName)
{
    if (fileName == nullptr)
        return kErrInvalidArgument;
    Deploy();
    return vexa::WithUnitOrElse(
        id, [id] { return ProbeOldDriver(id); },
        [&](ExportCall& call, int32_t& status) {
            if (call.unit().GetExecutionState() != ExecutionState::Preinitialized)
                return SetError(status, kErrCameraModelNotEditable);
            Manager().LoadInterfaceConfig(call.unit(), fileName, status);
            if (Failed(status))
                return;
            const KPString name(fileName);
            if (name.failed())
                return SetError(status, kErrOutOfMemory);
            call.board().SetAssociatedInterfaceFilename(name);
        });
}

VEXA_API int32_t qvvexauGetSerialNumberFromInterfaceFile(const char* fileName, uint32_t* serialNumber)
{
    if (fileName == nullptr || serialNumber == nullptr)
        return kErrInvalidArgument;
    return vexa::WithoutId([&](int32_t& status) { *serialNumber = Manager().GetSerialNumber(fileName, status); });
}

VEXA_API int32_t qvvexauSetSerialNumberInInterfaceFile(const char* fileName, uint32_t serialNumber)
{
    if (fileName == nullptr)
        return kErrInvalidArgument;
    return vexa::WithoutId([&](int32_t& status) { Manager().SetSerialNumber(fileName, serialNumber, status); });
}

VEXA_API int32_t qvvexauGetInterfaceTypeExFromInterfaceFile(const char* fileName, uint32_t* interfaceType)
{
    if (fileName == nullptr || interfaceType == nullptr)
        return kErrInvalidArgument;
    return vexa::WithoutId([&](int32_t& status) { *interfaceType = Manager().GetInterfaceTypeEx(fileName, status); });
}

VEXA_API int32_t qvvexauGetCameraFileFromInterfaceFile(const char* fileName, uint32_t port, char* buffer,
                                                       const uint32_t* bufferSize)
{
    if (buffer == nullptr || bufferSize == nullptr || fileName == nullptr)
        return kErrInvalidArgument;
    buffer[0] = '\0';
    return vexa::WithoutId(
        [&](int32_t& status) {
            KPString text;
            Manager().GetCameraFile(fileName, port, text, status);
            // The buffer must be two bytes longer than the text, as callers have always been told.
            if (text.length() + 1 < *bufferSize)
                std::memcpy(buffer, text.c_str() == nullptr ? "" : text.c_str(), text.length() + 1);
            else
                SetError(status, kErrInvalidArgument);
        },
        vexa::Normalization::AsIs);
}

VEXA_API int32_t qvvexauDeployInterfaceFiles(void)
{
    Deploy();
    return 0;
}

VEXA_API int32_t imgInterfaceQueryNames(uint32_t index, char* name)
{
    if (name == nullptr)
        return kErrInvalidArgument;
    name[0] = '\0';
    return vexa::WithoutId(
        [&](int32_t& status) {
            const std::optional<std::string> found = Manager().QueryNames(index, status);
            if (Failed(status) || !found)
                return;
            const size_t length = std::min(found->size(), kQueryNameSize - 1);
            std::memcpy(name, found->data(), length);
            name[length] = '\0';
        },
        vexa::Normalization::AsIs);
}

} // extern "C"
