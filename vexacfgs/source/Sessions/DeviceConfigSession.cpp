#include "vexacfgs/source/Sessions/DeviceConfigSession.h"

#include <cctype>
#include <string>

namespace {

template <typename List, typename Entry>
ConfigStatus CopyEntry(const List& list, uint32_t index, Entry& entry)
{
    if (index >= list.size())
        return kCfgErrBeyondEnumeratedRange;
    entry = list[index];
    return kCfgOk;
}

/// A refreshed list's status, with its length in `count` when it was read.
template <typename List>
ConfigStatus Counted(ConfigStatus status, const List& list, uint32_t* count)
{
    if (status == kCfgOk)
        *count = static_cast<uint32_t>(list.size());
    return status;
}

bool EndsWithNoCase(std::string_view text, std::string_view tail)
{
    if (text.size() < tail.size())
        return false;
    text.remove_prefix(text.size() - tail.size());
    for (size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(tail[i])))
            return false;
    return true;
}

} // namespace

DeviceConfigSession::DeviceConfigSession(const char* name, int&) : sessionName(name) {}

ConfigStatus DeviceConfigSession::RefreshCameraFileDataList(uint32_t* count, uint32_t* extra)
{
    if (!count || !extra)
        return kCfgErrBadPointer;
    return Counted(GetCameraFileDataList(cameraFileDataList, *extra), cameraFileDataList, count);
}

ConfigStatus DeviceConfigSession::RefreshReferenceCameraFileList(uint32_t* count)
{
    if (!count)
        return kCfgErrBadPointer;
    return Counted(GetReferenceCameraFileList(referenceCameraFileList), referenceCameraFileList, count);
}

ConfigStatus DeviceConfigSession::GetCameraFileData(uint32_t index, CameraFileData& data)
{
    return CopyEntry(cameraFileDataList, index, data);
}

ConfigStatus DeviceConfigSession::GetReferenceCameraFileName(uint32_t index, SuperKSLString& name)
{
    return CopyEntry(referenceCameraFileList, index, name);
}

ConfigStatus DeviceConfigSession::RefreshInterfaceFileDataList(uint32_t selector, uint32_t* count)
{
    if (!count)
        return kCfgErrBadPointer;
    return Counted(GetInterfaceFileDataList(selector, interfaceFileDataList), interfaceFileDataList, count);
}

ConfigStatus DeviceConfigSession::GetInterfaceFileData(uint32_t index, InterfaceFileData& data)
{
    return CopyEntry(interfaceFileDataList, index, data);
}

ConfigStatus DeviceConfigSession::RefreshCameraAttributeList(uint32_t* count)
{
    if (!count)
        return kCfgErrBadPointer;
    return Counted(GetCameraAttributeList(cameraAttributeList), cameraAttributeList, count);
}

ConfigStatus DeviceConfigSession::GetCameraAttribute(uint32_t index, CameraAttribute& attribute)
{
    return CopyEntry(cameraAttributeList, index, attribute);
}

ConfigStatus DeviceConfigSession::RunDiagnostics(uint32_t selector, uint32_t* count)
{
    if (!count)
        return kCfgErrBadPointer;
    return Counted(RunDiagnosticsTests(selector, diagnosticResults, diagnosticMessages), diagnosticResults, count);
}

ConfigStatus DeviceConfigSession::GetDiagnosticResults(uint32_t index, SuperKSLString& result, SuperKSLString& message)
{
    if (index >= diagnosticResults.size() || index >= diagnosticMessages.size())
        return kCfgErrBeyondEnumeratedRange;
    result = diagnosticResults[index];
    message = diagnosticMessages[index];
    return kCfgOk;
}

ConfigStatus DeviceConfigSession::RefreshAcqUnitCameraFileList(const char* name, uint32_t* count)
{
    if (!count || !name || !*name)
        return kCfgErrBadPointer;
    return Counted(GetAcqUnitCameraFileList(name, acqUnitCameraFileList), acqUnitCameraFileList, count);
}

ConfigStatus DeviceConfigSession::GetAcqUnitCameraFileName(uint32_t index, SuperKSLString& name)
{
    return CopyEntry(acqUnitCameraFileList, index, name);
}

ConfigStatus DeviceConfigSession::GetAttributeFromName(const char* name, Attribute*& attribute)
{
    const std::string_view wanted = name ? name : "";
    const std::string qualified = "::" + std::string(wanted);
    for (const auto& [key, candidate] : attributeMap) {
        SuperKSLString candidateName;
        if (candidate->GetName(candidateName) != kCfgOk)
            continue;
        const std::string_view text = candidateName.View();
        const bool equal = text.size() == wanted.size() && EndsWithNoCase(text, wanted);
        if (equal || EndsWithNoCase(text, qualified)) {
            attribute = candidate.get();
            return kCfgOk;
        }
    }
    attribute = nullptr;
    return kCfgErrUnknownAttributeType;
}

ConfigStatus DeviceConfigSession::GetAttributeFromKey(uint32_t key, Attribute*& attribute)
{
    const auto found = attributeMap.find(key);
    attribute = found == attributeMap.end() ? nullptr : found->second.get();
    return attribute ? kCfgOk : kCfgErrUnknownAttributeType;
}

ConfigStatus DeviceConfigSession::RingSetup(uint32_t, uint32_t, uint32_t)
{
    return kCfgErrNotSupported;
}

ConfigStatus DeviceConfigSession::SequenceSetup(uint32_t, const uint32_t*, uint32_t, uint32_t)
{
    return kCfgErrNotSupported;
}

ConfigStatus DeviceConfigSession::SessionStartAcquisition()
{
    return kCfgErrNotSupported;
}

ConfigStatus DeviceConfigSession::SessionStopAcquisition()
{
    return kCfgErrNotSupported;
}

ConfigStatus DeviceConfigSession::PulseCreate2(uint32_t, uint32_t, uint32_t, SignalType, uint32_t, uint32_t, SignalType,
                                               uint32_t, uint32_t, uint32_t, uint32_t*)
{
    return kCfgErrNotSupported;
}

ConfigStatus DeviceConfigSession::PulseDispose(uint32_t)
{
    return kCfgErrNotSupported;
}

ConfigStatus DeviceConfigSession::PulseRate(double, double, uint32_t*, uint32_t*, uint32_t*)
{
    return kCfgErrNotSupported;
}

ConfigStatus DeviceConfigSession::PulseStart(uint32_t)
{
    return kCfgErrNotSupported;
}

ConfigStatus DeviceConfigSession::PulseStop(uint32_t)
{
    return kCfgErrNotSupported;
}

ConfigStatus DeviceConfigSession::SessionTriggerDrive2(SignalType, uint32_t, uint32_t, uint32_t)
{
    return kCfgErrNotSupported;
}

ConfigStatus DeviceConfigSession::SessionTriggerRead2(SignalType, uint32_t, uint32_t, uint32_t*)
{
    return kCfgErrNotSupported;
}

ConfigStatus DeviceConfigSession::SessionTriggerRoute2(SignalType, uint32_t, SignalType, uint32_t)
{
    return kCfgErrNotSupported;
}

ConfigStatus DeviceConfigSession::SessionTriggerClear()
{
    return kCfgErrNotSupported;
}

ConfigStatus DeviceConfigSession::SessionTriggerConfigure2(SignalType, uint32_t, uint32_t, uint32_t, uint32_t)
{
    return kCfgErrNotSupported;
}

ConfigStatus DeviceConfigSession::SessionLineTrigSource2(SignalType, uint32_t, uint32_t, uint32_t)
{
    return kCfgErrNotSupported;
}

ConfigStatus DeviceConfigSession::EncoderResetPosition()
{
    return kCfgErrNotSupported;
}

ConfigStatus DeviceConfigSession::SessionTriggerConfigure3(SignalType, uint32_t, uint32_t, uint32_t, uint32_t, double,
                                                           TimeBase)
{
    return kCfgErrNotSupported;
}

ConfigStatus DeviceConfigSession::SessionTriggerGet(uint32_t, uint32_t*, SignalType*, uint32_t*, uint32_t*, uint32_t*,
                                                    double*, TimeBase*)
{
    return kCfgErrNotSupported;
}

ConfigStatus DeviceConfigSession::EnumerateLightHeads(LightHeadDataList&)
{
    return kCfgErrNotSupported;
}

ConfigStatus DeviceConfigSession::DeployLightHeadData(const LightHeadData&, bool)
{
    return kCfgErrNotSupported;
}

ConfigStatus DeviceConfigSession::LoadLightingLimits(const LightHeadData&)
{
    return kCfgErrNotSupported;
}
