// Light heads: the entries of the lighting files in the interface-file folder, the deployment of one entry as the
// camera file's lighting file, and the hand-over of an entry's limits to the driver.
#include "vexacfgs/source/Driver/LocalVEXAConfigSession.h"

#include "vexacfgs/source/Driver/ExecutionState.h"

#include "vexa/vexa.h"

namespace {

constexpr size_t kMaxLightFilePath = 509;
constexpr size_t kMaxCameraFileName = 255;

} // namespace

ConfigStatus LocalVEXAConfigSession::EnumerateLightHeads(LightHeadDataList& list)
{
    return Guarded([&] {
        list.clear();
        const uint32_t session = sessionId.load();
        uint32_t state = 0;
        ConfigStatus status = VEXA_CALL(qvvexauGetExecutionState, session, &state);
        if (status == kCfgOk && IsAcquiring(state))
            status = kErrAcquisitionInProgress;
        std::string folder;
        if (status == kCfgOk)
            status = InterfaceFilePath(folder);
        if (status == kCfgOk) {
            char lightHead[kNameBufferSize] = {};
            status = VEXA_CALL(imgGetAttribute, session, uint32_t{kAttrLightingHead}, static_cast<void*>(lightHead));
        }
        if (status != kCfgOk)
            return status;
        std::vector<QVVEXAShared::LightFileData> records;
        for (const std::string& entry :
             ListFolderByExtension(folder, QVVEXAShared::LightFileConstants::LightConfigFileExtension)) {
            int32_t fileStatus = 0;
            QVVEXAShared::IniFile file((folder + "/" + entry).c_str(), fileStatus);
            if (fileStatus == 0)
                QVVEXAShared::ReadLightHeadFile(file, records, nullptr);
        }
        for (const QVVEXAShared::LightFileData& record : records) {
            LightHeadData head;
            head.record = record;
            list.push_back(head);
        }
        return kCfgOk;
    });
}

ConfigStatus LocalVEXAConfigSession::DeployLightHeadData(const LightHeadData& entry, bool loadLimits)
{
    return Guarded([&] {
        std::string folder;
        ConfigStatus status = InterfaceFilePath(folder);
        if (loadLimits && status == kCfgOk)
            status = LoadLightingLimits(entry);
        if (status != kCfgOk)
            return status;
        if (entry.record.GetKeyName().empty())
            return kCfgOk;
        Attribute* attribute = nullptr;
        if (const ConfigStatus found = GetAttributeFromKey(kAttrCameraFileChannel0, attribute); found != kCfgOk)
            return found;
        std::string cameraFile;
        if (auto* text = dynamic_cast<TypedAttribute<AttrString>*>(attribute))
            cameraFile = std::string(text->GetValue().View().substr(0, kMaxCameraFileName));
        cameraFile = cameraFile.substr(0, cameraFile.find('.'));
        std::string path = folder + "/" + cameraFile + "." + QVVEXAShared::LightFileConstants::LightConfigFileExtension;
        path.resize(std::min(path.size(), kMaxLightFilePath));
        if (!QVVEXAShared::IniFile::WriteLightFile(path.c_str(), entry.record, false))
            return kCfgErrConfigureFailed;
        return kCfgOk;
    });
}

ConfigStatus LocalVEXAConfigSession::LoadLightingLimits(const LightHeadData& entry)
{
    return Guarded([&] { return VEXA_CALL(qvvexauLoadLightingLimits, sessionId.load(), &entry.record); });
}

ConfigStatus LocalVEXAConfigSession::EnumerateLightHeadsMarshalled(ByteStream_struct& out)
{
    LightHeadDataList list;
    const ConfigStatus status = EnumerateLightHeads(list);
    return status == kCfgOk ? list.Save(out) : status;
}

ConfigStatus LocalVEXAConfigSession::DeployLightHeadDataMarshalled(ByteStream_struct& in)
{
    LightHeadData entry;
    ConfigStatus status = entry.Load(in);
    bool loadLimits = false;
    if (status == kCfgOk)
        status = ByteStreamRead(loadLimits, in);
    return status == kCfgOk ? DeployLightHeadData(entry, loadLimits) : status;
}

ConfigStatus LocalVEXAConfigSession::LoadLightingLimitsMarshalled(ByteStream_struct& in)
{
    LightHeadData entry;
    const ConfigStatus status = entry.Load(in);
    return status == kCfgOk ? LoadLightingLimits(entry) : status;
}
