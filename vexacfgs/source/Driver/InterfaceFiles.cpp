// Camera files and interface files: the lists the tool shows, and loading and saving a board's interface file.
#include "vexacfgs/source/Driver/LocalVEXAConfigSession.h"

#include "vexacfgs/source/Driver/ExecutionState.h"

#include "vexa/shared/SetAsideFile.h"
#include "vexa/vexa.h"

#include "platform/os/Files.h"

#include <cctype>
#include <cstring>

namespace {

constexpr const char* kCameraFileExtension = "vcf";
constexpr const char* kReferenceFolder = "\\Reference";
constexpr const char* kInterfaceTypePrefix = "interfaceType:";
constexpr size_t kQueryNameSize = 256;
/// The longest interface-file name the driver's folder takes.
constexpr size_t kMaxInterfaceFileName = 250;
constexpr uint32_t kCameraFileNameRoom = 510;

/// The form of qvvexauGetCameraHeaderInfo in drivers before 3.1, which had no upgrade argument.
using OldCameraHeaderInfo = int32_t(uint32_t id, const char* fileName, uint32_t* supported, char* manufacturer,
                                    char* model);

/// A bare file name of the interface-file folder; anything that could name another folder is refused.
bool IsBareFileName(const char* name)
{
    const std::string_view text(name ? name : "");
    return !text.empty() && text != "." && text != ".." && text.size() <= kMaxInterfaceFileName &&
           text.find_first_of("/\\") == std::string_view::npos;
}

template <size_t N>
void CopyText(char (&field)[N], std::string_view text)
{
    const size_t length = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

} // namespace

ConfigStatus LocalVEXAConfigSession::GetCameraFileDataList(CameraFileDataList& list, uint32_t&)
{
    return Guarded([&] {
        list.clear();
        std::string folder;
        if (const ConfigStatus status = InterfaceFilePath(folder); status != kCfgOk)
            return status;
        const uint32_t version = DriverVersion();
        const uint32_t session = sessionId.load();
        for (const std::string& entry : ListFolderByExtension(folder, kCameraFileExtension)) {
            CameraFileData record{};
            uint32_t supported = 0;
            ConfigStatus status = kCfgOk;
            if (version < driverVersion310)
                status = CallExport<OldCameraHeaderInfo>("qvvexauGetCameraHeaderInfo", session, entry.c_str(),
                                                         &supported, record.manufacturer, record.model);
            else
                status = VEXA_CALL(qvvexauGetCameraHeaderInfo, session, entry.c_str(), uint32_t{1}, &supported,
                                   record.manufacturer, record.model);
            record.manufacturer[sizeof record.manufacturer - 1] = '\0';
            record.model[sizeof record.model - 1] = '\0';
            if (status != kCfgOk || supported == 0)
                continue;
            record.flags = 1;
            CopyText(record.fileName, entry);
            if (record.manufacturer[0] == '\0')
                CopyText(record.manufacturer, "Standard");
            list.push_back(record);
        }
        return kCfgOk;
    });
}

ConfigStatus LocalVEXAConfigSession::GetReferenceCameraFileList(StringList& list)
{
    return Guarded([&] {
        list.clear();
        std::string folder;
        if (InterfaceFilePath(folder) != kCfgOk)
            return kCfgOk;
        folder += kReferenceFolder;
        for (const std::string& entry : ListFolderByExtension(folder, kCameraFileExtension)) {
            uint32_t supported = 0;
            const std::string path = folder + "\\" + entry;
            if (VEXA_CALL(qvvexauIsInterfaceSupported, sessionId.load(), path.c_str(), &supported) != kCfgOk)
                break;
            if (supported != 0)
                list.emplace_back(entry.c_str());
        }
        return kCfgOk;
    });
}

ConfigStatus LocalVEXAConfigSession::GetInterfaceFileDataList(uint32_t serialNumber, InterfaceFileDataList& list)
{
    return Guarded([&] {
        list.clear();
        for (uint32_t index = 0;; ++index) {
            char name[kQueryNameSize] = {};
            if (VEXA_CALL(imgInterfaceQueryNames, index, name) != kCfgOk)
                break;
            name[sizeof name - 1] = '\0';
            InterfaceFileData record{};
            CopyText(record.name, name);
            uint32_t fileSerial = 0;
            if (VEXA_BOUND(qvvexauGetSerialNumberFromInterfaceFile))
                VEXA_CALL(qvvexauGetSerialNumberFromInterfaceFile, static_cast<const char*>(name), &fileSerial);
            if (fileSerial == serialNumber)
                record.flags = 1;
            list.push_back(record);
        }
        return kCfgOk;
    });
}

ConfigStatus LocalVEXAConfigSession::ClaimInterfaceFile(const char* name, bool& ownFile)
{
    ownFile = false;
    uint32_t fileSerial = 0;
    uint32_t boardSerial = 0;
    const ConfigStatus fileStatus = VEXA_CALL(qvvexauGetSerialNumberFromInterfaceFile, name, &fileSerial);
    const ConfigStatus boardStatus =
        VEXA_CALL(imgGetAttribute, sessionId.load(), uint32_t{kAttrSerialNumber}, static_cast<void*>(&boardSerial));
    if (boardStatus != kCfgOk)
        return boardStatus;
    if (fileStatus != kCfgOk)
        return kCfgOk;
    if (fileSerial == boardSerial) {
        ownFile = true;
        return kCfgOk;
    }
    char active[kNameBufferSize] = {};
    if (VEXA_BOUND(qvvexauGetActiveInterfaceFile))
        VEXA_CALL(qvvexauGetActiveInterfaceFile, fileSerial, active);
    active[sizeof active - 1] = '\0';
    if (std::strcmp(active, name) != 0)
        return kCfgOk;
    std::string fresh;
    if (const ConfigStatus status = GetNextInterfaceFileName(fresh); status != kCfgOk)
        return status;
    return VEXA_CALL(qvvexauSetActiveInterfaceFile, fileSerial, fresh.c_str());
}

ConfigStatus LocalVEXAConfigSession::SaveInterfaceFile(const char* name, uint32_t reinitialise)
{
    if (!IsBareFileName(name))
        return kCfgErrConfigureFailed;
    return Guarded([&] {
        const uint32_t session = sessionId.load();
        bool ownFile = false;
        ConfigStatus status = ClaimInterfaceFile(name, ownFile);
        if (status != kCfgOk)
            return status;
        if (reinitialise != 0) {
            status = VEXA_CALL(qvvexauChangeExecutionState, session, uint32_t{kStateConstructed});
            if (status == kCfgOk)
                status = VEXA_CALL(qvvexauChangeExecutionState, session, uint32_t{kStateInitialized});
            if (status != kCfgOk)
                return status;
        }
        if (ownFile)
            return VEXA_CALL(qvvexauStoreInterfaceConfig, session, name);
        // Another board's file gives way to this board's settings, but comes back when they cannot be stored. It waits
        // beside them until they are stored whole; after a crash the driver settles which of the two stays.
        std::string path;
        if (InterfaceFilePath(path) == kCfgOk)
            path += std::string("\\") + name;
        const std::string aside = path + vexa::kSetAsideSuffix;
        const bool setAside = !path.empty() && os::rename(path.c_str(), aside.c_str()) == 0;
        status = VEXA_CALL(qvvexauStoreInterfaceConfig, session, name);
        if (setAside && status != kCfgOk)
            os::rename(aside.c_str(), path.c_str());
        else if (setAside)
            os::remove(aside.c_str());
        return status;
    });
}

ConfigStatus LocalVEXAConfigSession::LoadInterfaceFile(const char* name)
{
    if (!IsBareFileName(name))
        return kCfgErrConfigureFailed;
    return Guarded([&] {
        const uint32_t session = sessionId.load();
        uint32_t fileTypes = 0;
        uint32_t boardTypes = 0;
        ConfigStatus status = VEXA_CALL(qvvexauGetInterfaceTypeExFromInterfaceFile, name, &fileTypes);
        if (status == kCfgOk)
            status =
                VEXA_CALL(imgGetAttribute, session, uint32_t{kAttrInterfaceTypeBits}, static_cast<void*>(&boardTypes));
        if ((fileTypes & boardTypes) == 0)
            return static_cast<ConfigStatus>(kErrInvalidInterfaceOrSession);
        bool ownFile = false;
        uint32_t boardSerial = 0;
        status = ClaimInterfaceFile(name, ownFile);
        if (status == kCfgOk)
            status = VEXA_CALL(imgGetAttribute, session, uint32_t{kAttrSerialNumber}, static_cast<void*>(&boardSerial));
        if (status == kCfgOk)
            status = VEXA_CALL(qvvexauSetSerialNumberInInterfaceFile, name, boardSerial);
        if (status == kCfgOk)
            status = VEXA_CALL(qvvexauChangeExecutionState, session, uint32_t{kStatePreinitialized});
        if (status == kCfgOk)
            status = VEXA_CALL(qvvexauLoadConfiguration, session, name);
        if (status == kCfgOk)
            status = VEXA_CALL(qvvexauChangeExecutionState, session, uint32_t{kStateInitialized});
        if (status == kCfgOk)
            status = VEXA_CALL(qvvexauSetActiveInterfaceFile, boardSerial, name);
        return status;
    });
}

ConfigStatus LocalVEXAConfigSession::GetAcqUnitCameraFileList(const char* name, StringList& list)
{
    list.clear();
    const bool byType = StartsWithNoCase(name ? name : "", kInterfaceTypePrefix);
    if (!byType && !IsBareFileName(name))
        return kCfgErrConfigureFailed;
    return Guarded([&] {
        const uint32_t session = sessionId.load();
        uint32_t count = 0;
        ConfigStatus status =
            VEXA_CALL(imgGetAttribute, session, uint32_t{kAttrNumAcqUnits}, static_cast<void*>(&count));
        for (uint32_t unit = 0; unit < count; ++unit) {
            char buffer[kNameBufferSize] = {};
            ConfigStatus read = kCfgOk;
            if (byType) {
                read =
                    VEXA_CALL(imgGetAttribute, session, uint32_t{kAttrCameraFileChannel0}, static_cast<void*>(buffer));
            } else {
                uint32_t size = kCameraFileNameRoom;
                read = VEXA_CALL(qvvexauGetCameraFileFromInterfaceFile, name, unit, buffer, &size);
            }
            buffer[sizeof buffer - 1] = '\0';
            // Every unit gets its entry; a failing one's stays empty.
            list.emplace_back(status == kCfgOk && read == kCfgOk ? buffer : "");
            if (status == kCfgOk)
                status = read;
        }
        return status;
    });
}
