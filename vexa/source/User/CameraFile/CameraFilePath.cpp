/*
 * Turns camera-file names into paths and prepares the directory for a write. Resolving and
 * directory making apply the same slash test, so a directory is made only for names that are
 * resolved into it.
 */
#include "vexa/source/User/CameraFile/CameraFilePath.h"

#include <cstring>

#include "vexa/source/Kernel/KernelCall.h"
#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/CameraFile/InterfaceFileManager.h"

using vexa::Failed;
using vexa::SetError;

std::string InterfaceFileDirectory()
{
    int32_t status = 0;
    return InterfaceFileDirectory(status);
}

std::string InterfaceFileDirectory(int32_t& status)
{
    char16_t wide[RegParam::kTextLength] = {};
    Kernel::ReadRegistryStringW(RegParam::InterfaceFileDirectory, wide, RegParam::kTextLength, status);
    std::string narrow;
    if (Failed(status))
        return narrow;
    for (uint32_t k = 0; k < RegParam::kTextLength && wide[k] != u'\0'; ++k)
        narrow.push_back(wide[k] < 0x80 ? static_cast<char>(wide[k]) : '?');
    return narrow;
}

std::string ResolveCameraFilePath(const char* name, int32_t& status)
{
    std::string path;
    if (Failed(status))
        return path;
    if (name == nullptr)
        return SetError(status, kErrInvalidArgument), path;
    if (std::strpbrk(name, "/\\") != nullptr)
        path = name;
    else
        path = InterfaceFileDirectory() + "/" + name;
    // The capacity counts the terminator, so 511 characters pass and 512 are refused.
    if (path.size() >= kCameraFilePathCapacity) {
        SetError(status, kErrInvalidArgument);
        path.clear();
    }
    return path;
}

void MakeCameraFileDirectory(const char* name, int32_t status)
{
    if (Failed(status) || name == nullptr || std::strpbrk(name, "/\\") != nullptr)
        return;
    const std::string directory = InterfaceFileDirectory();
    if (!directory.empty())
        InterfaceFileManager::CreateDataPathHelper(directory);
}
