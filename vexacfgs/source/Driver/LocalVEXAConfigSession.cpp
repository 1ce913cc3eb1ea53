#include "vexacfgs/source/Driver/LocalVEXAConfigSession.h"

#include "vexacfgs/source/Driver/ExecutionState.h"

#include "vexa/shared/ModuleWide.h"
#include "vexa/vexa.h"

#include "platform/os/Files.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kInterfaceFileExtension = ".vif";
constexpr const char* kCameraFileExtension = "vcf";
constexpr const char* kSerialNamePrefix = "serial:";
/// The driver's "free what the id owns".
constexpr uint32_t kFreeResources = 1;
/// The fixed text buffer of imgShowError.
constexpr size_t kErrorTextSize = 256;

/// The driver module whose exports the sessions call.
constexpr const char* vexaLibName = "vexa.out";

struct DriverModule
{
    DynamicLibrary library{vexaLibName};
};

constinit ModuleWide<DriverModule> driverLibrary{"driver binding"};

std::string CutAtExtension(const std::string& fileName)
{
    return fileName.substr(0, fileName.find(kInterfaceFileExtension));
}

} // namespace

DynamicLibrary& DriverLibrary()
{
    return driverLibrary->library;
}

void StartDriverLibrary()
{
    driverLibrary.Build();
}

void StopDriverLibrary()
{
    driverLibrary.Destroy();
}

LocalVEXAConfigSession::LocalVEXAConfigSession(const char* name, int& status) : LocalDeviceConfigSession(name, status)
{}

LocalVEXAConfigSession::~LocalVEXAConfigSession() = default;

uint32_t LocalVEXAConfigSession::DriverVersion()
{
    uint32_t version = minDriverVersionQVVEXA;
    if (VEXA_BOUND(qvvexauGetDriverVersion))
        VEXA_CALL(qvvexauGetDriverVersion, &version);
    return version;
}

std::string LocalVEXAConfigSession::AddAcqUnitSuffix(const std::string& name, uint32_t unit)
{
    if (DriverVersion() < driverVersion350)
        return name;
    return name + "::" + std::to_string(static_cast<int32_t>(unit));
}

ConfigStatus LocalVEXAConfigSession::InterfaceFilePath(std::string& path)
{
    char buffer[kNameBufferSize] = {};
    const ConfigStatus status = VEXA_CALL(qvvexauGetInterfaceFilePathA, buffer);
    buffer[sizeof buffer - 1] = '\0';
    path = buffer;
    return status;
}

ConfigStatus LocalVEXAConfigSession::GetNextInterfaceFileName(std::string& name)
{
    std::string folder;
    if (const ConfigStatus status = InterfaceFilePath(folder); status != kCfgOk)
        return status;
    for (uint32_t n = 0;; ++n) {
        const std::string candidate = "img" + std::to_string(n) + kInterfaceFileExtension;
        const int file = os::open((folder + "\\" + candidate).c_str(), os::kOpenReadOnly);
        if (file < 0) {
            name = candidate;
            return kCfgOk;
        }
        os::close(file);
    }
}

std::vector<std::string> LocalVEXAConfigSession::ListFolderByExtension(const std::string& folder, const char* extension)
{
    const std::string pattern = std::string(".") + extension;
    std::vector<std::string> names;
    os::Dir* listing = os::opendir(folder.c_str());
    if (!listing)
        return names;
    while (const os::DirEntry* entry = os::readdir(listing)) {
        const std::string_view name(entry->d_name);
        const size_t at = name.find(pattern);
        const bool matches = at == std::string_view::npos ? pattern == "." : name.size() - at == pattern.size();
        if (matches)
            names.emplace_back(name);
    }
    os::closedir(listing);
    return names;
}

ConfigStatus LocalVEXAConfigSession::OpenByName(const std::string& name, DriverIds& ids)
{
    ConfigStatus status = VEXA_CALL(imgInterfaceOpen, name.c_str(), &ids.interfaceId);
    if (status == kCfgOk)
        status = VEXA_CALL(imgSessionOpen, ids.interfaceId, &ids.sessionId);
    return status;
}

ConfigStatus LocalVEXAConfigSession::CloseIds(DriverIds& ids)
{
    ConfigStatus result = kCfgOk;
    if (ids.sessionId != 0) {
        result = VEXA_CALL(imgClose, ids.sessionId, kFreeResources);
        ids.sessionId = 0;
    }
    if (ids.interfaceId != 0) {
        const ConfigStatus status = VEXA_CALL(imgClose, ids.interfaceId, kFreeResources);
        if (result == kCfgOk)
            result = status;
        ids.interfaceId = 0;
    }
    return result;
}

ConfigStatus LocalVEXAConfigSession::Init()
{
    return Guarded([&] {
        if (interfaceId != 0)
            return static_cast<ConfigStatus>(kErrDeviceInUse);
        std::string name(sessionName.View());
        if (name.find(kSerialNamePrefix) != std::string::npos) {
            uint32_t serialNumber = 0;
            int32_t unit = 0;
            std::sscanf(name.c_str() + name.find(kSerialNamePrefix), "serial:%08x::%d", &serialNumber, &unit);
            std::string interfaceName;
            if (const ConfigStatus status = PrepareInterfaceFile(serialNumber, interfaceName); status != kCfgOk)
                return status;
            name = AddAcqUnitSuffix(interfaceName, static_cast<uint32_t>(unit));
            sessionName = SuperKSLString(name.c_str());
        }
        uint32_t openedInterface = 0;
        ConfigStatus status = VEXA_CALL(imgInterfaceOpen, name.c_str(), &openedInterface);
        interfaceId = openedInterface;
        if (status == kCfgOk)
            status = VEXA_CALL(qvvexauDisable32bitPhysMemLimitEnforcement, interfaceId);
        if (status == kCfgOk) {
            uint32_t opened = 0;
            status = VEXA_CALL(imgSessionOpen, interfaceId, &opened);
            sessionId = opened;
        }
        return status;
    });
}

ConfigStatus LocalVEXAConfigSession::Close()
{
    StopGrabThread();
    std::lock_guard guard(commandLock);
    std::lock_guard grab(grabLock);
    return Guarded([&] {
        UnconfigureAcquisition();
        DriverIds ids{interfaceId, sessionId.load()};
        const ConfigStatus status = CloseIds(ids);
        interfaceId = 0;
        sessionId = 0;
        return status;
    });
}

ConfigStatus LocalVEXAConfigSession::StopAcquisition()
{
    return SessionStopAcquisition();
}

void LocalVEXAConfigSession::GetErrorText(int32_t code, SuperKSLString& text, bool& found)
{
    try {
        char buffer[kErrorTextSize] = {};
        if (VEXA_BOUND(imgShowError))
            VEXA_CALL(imgShowError, code, buffer);
        buffer[sizeof buffer - 1] = '\0';
        found = buffer[0] != '\0';
        if (found)
            text = SuperKSLString(buffer);
    } catch (...) {
        found = false;
    }
}

ConfigStatus LocalVEXAConfigSession::PrepareInterfaceFile(uint32_t serialNumber, std::string& interfaceName)
{
    return Guarded([&] {
        char active[kNameBufferSize] = {};
        std::string fileName;
        if (VEXA_CALL(qvvexauGetActiveInterfaceFile, serialNumber, active) == kCfgOk) {
            active[sizeof active - 1] = '\0';
            fileName = active;
        } else if (const ConfigStatus status = GetNextInterfaceFileName(fileName); status != kCfgOk) {
            return status;
        }
        interfaceName = CutAtExtension(fileName);

        uint32_t units = 1;
        if (VEXA_BOUND(qvvexauGetNumAcqUnits))
            VEXA_CALL(qvvexauGetNumAcqUnits, serialNumber, &units);

        ConfigStatus failed = kCfgOk;
        for (uint32_t unit = 0; unit < units; ++unit) {
            DriverIds ids;
            const ConfigStatus opened = OpenByName(AddAcqUnitSuffix(interfaceName, unit), ids);
            if (opened != kCfgOk && opened != kErrDeviceInUse) {
                CloseIds(ids);
                char serialName[32];
                std::snprintf(serialName, sizeof serialName, "serial:%08x", serialNumber);
                ConfigStatus status = OpenByName(AddAcqUnitSuffix(serialName, unit), ids);
                if (status == kCfgOk)
                    status = WriteDefaultInterfaceFile(ids.sessionId, fileName);
                if (status != kCfgOk && failed == kCfgOk)
                    failed = status;
            }
            CloseIds(ids);
        }
        if (failed != kCfgOk)
            return failed;
        return VEXA_CALL(qvvexauSetActiveInterfaceFile, serialNumber, fileName.c_str());
    });
}

ConfigStatus LocalVEXAConfigSession::WriteDefaultInterfaceFile(uint32_t driverSession, const std::string& fileName)
{
    std::string cameraFile;
    ConfigStatus status = FindSupportedCameraFile(driverSession, cameraFile);
    uint32_t channels = 0;
    uint32_t saved = 0;
    if (status == kCfgOk)
        status =
            VEXA_CALL(imgGetAttribute, driverSession, uint32_t{kAttrNumCameraChannels}, static_cast<void*>(&channels));
    if (status == kCfgOk)
        status = VEXA_CALL(qvvexauGetExecutionState, driverSession, &saved);
    if (status == kCfgOk)
        status = VEXA_CALL(qvvexauChangeExecutionState, driverSession, uint32_t{kStatePreinitialized});
    for (uint32_t channel = 0; status == kCfgOk && channel < channels; ++channel)
        status = VEXA_CALL(imgSetAttribute, driverSession, uint32_t{kAttrCameraFileChannel0} + channel,
                           reinterpret_cast<uintptr_t>(cameraFile.c_str()));
    if (status == kCfgOk)
        status = VEXA_CALL(qvvexauChangeExecutionState, driverSession, saved);
    if (status == kCfgOk)
        status = VEXA_CALL(qvvexauStoreInterfaceConfig, driverSession, fileName.c_str());
    return status;
}

ConfigStatus LocalVEXAConfigSession::FindSupportedCameraFile(uint32_t driverSession, std::string& name)
{
    std::string folder;
    if (const ConfigStatus status = InterfaceFilePath(folder); status != kCfgOk)
        return status;
    const uint32_t version = DriverVersion();
    for (const std::string& entry : ListFolderByExtension(folder, kCameraFileExtension)) {
        uint32_t found = 0;
        ConfigStatus status = kCfgOk;
        if (version < driverVersion310) {
            status = VEXA_CALL(qvvexauIsInterfaceSupported, driverSession, entry.c_str(), &found);
        } else {
            char manufacturer[kNameBufferSize] = {};
            char model[kNameBufferSize] = {};
            status = VEXA_CALL(qvvexauGetCameraHeaderInfo, driverSession, entry.c_str(), uint32_t{1}, &found,
                               manufacturer, model);
        }
        if (found != 0) {
            name = entry;
            return status;
        }
    }
    return kCfgErrNoCameraFile;
}
