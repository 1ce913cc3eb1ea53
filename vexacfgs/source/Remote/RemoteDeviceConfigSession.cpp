#include "vexacfgs/source/Remote/RemoteDeviceConfigSession.h"

#include "vexacfgs/source/ConfigSession/CfgImage.h"
#include "vexacfgs/source/Remote/RemoteCall.h"

#include <cstring>

using remote_detail::GetAll;
using remote_detail::PutAll;

namespace {

constexpr const char* kProxySource = "./source/ConfigSession/RemoteDeviceConfigSession";
constexpr int kReadBlockLine = 1177;
constexpr int kWriteBlockLine = 1133;

const auto kNothing = [](ByteStream_struct&) { return kCfgOk; };

/// Rebuilds the caller's image from the reply; the caller keeps owning it.
ConfigStatus LoadImage(ByteStream_struct& reply, GRImage_struct* image)
{
    CfgImage frame;
    frame.Attach(image);
    return frame.Load(reply);
}

} // namespace

RemoteDeviceConfigSession::RemoteDeviceConfigSession(SESSION_TYPE type, const char* clientName, const char* address,
                                                     const char* interfaceName, int& status)
    : RemoteSession(type, clientName, address, interfaceName, status), DeviceConfigSession(interfaceName, status)
{}

ConfigStatus RemoteDeviceConfigSession::Call(uint32_t code)
{
    return Call(code, kNothing, kNothing);
}

ConfigStatus RemoteDeviceConfigSession::Init()
{
    return Call(kCommandInit);
}

ConfigStatus RemoteDeviceConfigSession::Close()
{
    return Call(kCommandClose);
}

ConfigStatus RemoteDeviceConfigSession::Enumerate(DeviceList& list)
{
    return Call(kCommandEnumerate, kNothing, [&](ByteStream_struct& out) { return list.Load(out); });
}

ConfigStatus RemoteDeviceConfigSession::GetAttribute(Attribute& attribute)
{
    return Call(
        kCommandGetAttribute, [&](ByteStream_struct& in) { return attribute.Save(in, false); },
        [&](ByteStream_struct& out) {
            uint32_t key = 0;
            uint32_t type = 0;
            ConfigStatus status = GetAll(out, key, type);
            if (status != kCfgOk)
                return status;
            if (key != attribute.GetKey() || type != attribute.GetAttributeType())
                return kCfgErrIncompatibleAttributeTypes;
            return attribute.Load(out, true);
        });
}

ConfigStatus RemoteDeviceConfigSession::SetAttribute(Attribute& attribute)
{
    const ConfigStatus status = Call(
        kCommandSetAttribute, [&](ByteStream_struct& in) { return attribute.Save(in, false); }, kNothing);
    attribute.SetDirty(0);
    return status;
}

ConfigStatus RemoteDeviceConfigSession::GetAttributeMap()
{
    return Call(kCommandGetAttributeMap, kNothing,
                [&](ByteStream_struct& out) { return attributeMap.Load(out, true); });
}

ConfigStatus RemoteDeviceConfigSession::SetAttributeMap()
{
    return Call(
        kCommandSetAttributeMap, [&](ByteStream_struct& in) { return attributeMap.Save(in, false); }, kNothing);
}

ConfigStatus RemoteDeviceConfigSession::ValidateAttributeMap()
{
    return Call(kCommandValidateAttributeMap);
}

ConfigStatus RemoteDeviceConfigSession::LoadAttributeMap(const char* cameraFile)
{
    return Call(
        kCommandLoadAttributeMap, [&](ByteStream_struct& in) { return PutAll(in, cameraFile); }, kNothing);
}

ConfigStatus RemoteDeviceConfigSession::SaveAttributeMap(const char* cameraFile)
{
    return Call(
        kCommandSaveAttributeMap, [&](ByteStream_struct& in) { return PutAll(in, cameraFile); }, kNothing);
}

ConfigStatus RemoteDeviceConfigSession::SnapImage(uint32_t mode, GRImage_struct* image)
{
    return Call(
        kCommandSnapImage, [&](ByteStream_struct& in) { return PutAll(in, mode); },
        [&](ByteStream_struct& out) { return LoadImage(out, image); });
}

ConfigStatus RemoteDeviceConfigSession::SetupGrab(uint32_t mode)
{
    return Call(
        kCommandSetupGrab, [&](ByteStream_struct& in) { return PutAll(in, mode); }, kNothing);
}

ConfigStatus RemoteDeviceConfigSession::GrabImage(uint32_t& bufferNumber, GRImage_struct* image)
{
    return Call(kCommandGrabImage, kNothing, [&](ByteStream_struct& out) {
        const ConfigStatus status = GetAll(out, bufferNumber);
        return status == kCfgOk ? LoadImage(out, image) : status;
    });
}

ConfigStatus RemoteDeviceConfigSession::ConfigureAcquisition(uint32_t continuous, uint32_t count)
{
    return Call(
        kCommandConfigureAcquisition, [&](ByteStream_struct& in) { return PutAll(in, continuous, count); }, kNothing);
}

ConfigStatus RemoteDeviceConfigSession::StartAcquisition()
{
    return Call(kCommandStartAcquisition);
}

ConfigStatus RemoteDeviceConfigSession::CopyImage(uint32_t& bufferNumber, GRImage_struct* image)
{
    return Call(
        kCommandCopyImage, [&](ByteStream_struct& in) { return PutAll(in, bufferNumber); },
        [&](ByteStream_struct& out) {
            const ConfigStatus status = GetAll(out, bufferNumber);
            return status == kCfgOk ? LoadImage(out, image) : status;
        });
}

ConfigStatus RemoteDeviceConfigSession::StopAcquisition()
{
    return Call(kCommandStopAcquisition);
}

ConfigStatus RemoteDeviceConfigSession::UnconfigureAcquisition()
{
    return Call(kCommandUnconfigureAcquisition);
}

ConfigStatus RemoteDeviceConfigSession::GetImageCompression(uint32_t& type, uint32_t& quality)
{
    return Call(kCommandGetImageCompression, kNothing,
                [&](ByteStream_struct& out) { return GetAll(out, type, quality); });
}

ConfigStatus RemoteDeviceConfigSession::SetImageCompression(uint32_t type, uint32_t quality)
{
    return Call(
        kCommandSetImageCompression, [&](ByteStream_struct& in) { return PutAll(in, type, quality); }, kNothing);
}

ConfigStatus RemoteDeviceConfigSession::GetVideoModes(CameraVideoModeList& list)
{
    return Call(kCommandGetVideoModes, kNothing, [&](ByteStream_struct& out) { return list.Load(out); });
}

ConfigStatus RemoteDeviceConfigSession::GetFeatures(CameraFeatureList& list)
{
    return Call(kCommandGetFeatures, kNothing, [&](ByteStream_struct& out) { return list.Load(out); });
}

ConfigStatus RemoteDeviceConfigSession::ConfigureTrigger(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return Call(
        kCommandConfigureTrigger, [&](ByteStream_struct& in) { return PutAll(in, a, b, c, d); }, kNothing);
}

ConfigStatus RemoteDeviceConfigSession::ReadU32(uint32_t chip, uint32_t offset, uint32_t count, uint32_t* values)
{
    return Call(
        kCommandReadU32, [&](ByteStream_struct& in) { return PutAll(in, chip, offset, count); },
        [&](ByteStream_struct& out) {
            std::span<const uint8_t> block;
            const ConfigStatus status = ByteStreamReadBlock(out, uint64_t{4} * count, block);
            if (status != kCfgOk)
                return status;
            for (uint32_t i = 0; i < count; ++i)
                values[i] = util::Load<uint32_t>(block.data() + 4 * i, util::ByteOrder::big);
            return kCfgOk;
        });
}

ConfigStatus RemoteDeviceConfigSession::WriteU32(uint32_t chip, uint32_t offset, uint32_t count, const uint32_t* values)
{
    return Call(
        kCommandWriteU32,
        [&](ByteStream_struct& in) {
            ConfigStatus status = PutAll(in, chip, offset, count);
            uint8_t* place = nullptr;
            if (status == kCfgOk)
                status = ByteStreamAppend(in, uint64_t{4} * count, place);
            for (uint32_t i = 0; status == kCfgOk && i < count; ++i)
                util::Store(place + 4 * i, values[i], util::ByteOrder::big);
            return status;
        },
        kNothing);
}

ConfigStatus RemoteDeviceConfigSession::GetCameraFileDataList(CameraFileDataList& list, uint32_t& value)
{
    return Call(kCommandGetCameraFileDataList, kNothing, [&](ByteStream_struct& out) {
        const ConfigStatus status = list.Load(out);
        return status == kCfgOk ? GetAll(out, value) : status;
    });
}

ConfigStatus RemoteDeviceConfigSession::GetReferenceCameraFileList(StringList& list)
{
    return Call(kCommandGetReferenceCameraFileList, kNothing, [&](ByteStream_struct& out) { return list.Load(out); });
}

ConfigStatus RemoteDeviceConfigSession::GetInterfaceFileDataList(uint32_t serialNumber, InterfaceFileDataList& list)
{
    return Call(
        kCommandGetInterfaceFileDataList, [&](ByteStream_struct& in) { return PutAll(in, serialNumber); },
        [&](ByteStream_struct& out) { return list.Load(out); });
}

ConfigStatus RemoteDeviceConfigSession::LoadInterfaceFile(const char* name)
{
    return Call(
        kCommandLoadInterfaceFile, [&](ByteStream_struct& in) { return PutAll(in, name); }, kNothing);
}

ConfigStatus RemoteDeviceConfigSession::SaveInterfaceFile(const char* name, uint32_t reinitialise)
{
    return Call(
        kCommandSaveInterfaceFile, [&](ByteStream_struct& in) { return PutAll(in, name, reinitialise); }, kNothing);
}

ConfigStatus RemoteDeviceConfigSession::GetCameraAttributeList(CameraAttributeList& list)
{
    return Call(kCommandGetCameraAttributeList, kNothing, [&](ByteStream_struct& out) { return list.Load(out); });
}

ConfigStatus RemoteDeviceConfigSession::SetCameraAttribute(uint32_t id, const char* text, double number,
                                                           bool useDefault)
{
    return Call(
        kCommandSetCameraAttribute, [&](ByteStream_struct& in) { return PutAll(in, id, text, number, useDefault); },
        kNothing);
}

ConfigStatus RemoteDeviceConfigSession::AutoExposure(double* whiteLevel, double* blackLevel)
{
    return Call(kCommandAutoExposure, kNothing,
                [&](ByteStream_struct& out) { return GetAll(out, *whiteLevel, *blackLevel); });
}

ConfigStatus RemoteDeviceConfigSession::GetDataFilePath(SuperKSLString& path)
{
    return Call(kCommandGetDataFilePath, kNothing, [&](ByteStream_struct& out) { return path.Load(out); });
}

ConfigStatus RemoteDeviceConfigSession::InitializeDiagnostics(uint32_t* first, uint32_t* second)
{
    return Call(kCommandInitializeDiagnostics, kNothing,
                [&](ByteStream_struct& out) { return GetAll(out, *first, *second); });
}

ConfigStatus RemoteDeviceConfigSession::RunDiagnosticsTests(uint32_t selector, StringList& results,
                                                            StringList& messages)
{
    return Call(
        kCommandRunDiagnosticsTests, [&](ByteStream_struct& in) { return PutAll(in, selector); },
        [&](ByteStream_struct& out) {
            const ConfigStatus status = results.Load(out);
            return status == kCfgOk ? messages.Load(out) : status;
        });
}

ConfigStatus RemoteDeviceConfigSession::CopyFileOnServer(const char* source, const char* destination)
{
    return Call(
        kCommandCopyFileOnServer, [&](ByteStream_struct& in) { return PutAll(in, source, destination); }, kNothing);
}

ConfigStatus RemoteDeviceConfigSession::CalculateBayerGains(uint32_t parameter, double* red, double* green,
                                                            double* blue)
{
    return Call(
        kCommandCalculateBayerGains, [&](ByteStream_struct& in) { return PutAll(in, parameter); },
        [&](ByteStream_struct& out) { return GetAll(out, *red, *green, *blue); });
}

ConfigStatus RemoteDeviceConfigSession::GetAcqUnitCameraFileList(const char* name, StringList& list)
{
    return Call(
        kCommandGetAcqUnitCameraFileList, [&](ByteStream_struct& in) { return PutAll(in, name); },
        [&](ByteStream_struct& out) { return list.Load(out); });
}

ConfigStatus RemoteDeviceConfigSession::GetSerialErrorText(SuperKSLString& text)
{
    return Call(kCommandGetSerialErrorText, kNothing, [&](ByteStream_struct& out) { return text.Load(out); });
}

ConfigStatus RemoteDeviceConfigSession::WriteBlock(uint64_t serialNumber, uint32_t chip, uint32_t offset,
                                                   uint32_t width, uint32_t count, const void* data)
{
    CheckConsistency(width == 1, "elemSize == 1", kProxySource, kWriteBlockLine);
    return Call(
        kCommandWriteBlock,
        [&](ByteStream_struct& in) {
            const ConfigStatus status = PutAll(in, serialNumber, chip, offset, width, count);
            return status == kCfgOk ? ByteStreamWriteBytes(in, data, uint64_t{width} * count) : status;
        },
        kNothing);
}

ConfigStatus RemoteDeviceConfigSession::ReadBlock(uint64_t serialNumber, uint32_t chip, uint32_t offset, uint32_t width,
                                                  uint32_t count, void* data)
{
    CheckConsistency(width == 1, "elemSize == 1", kProxySource, kReadBlockLine);
    return Call(
        kCommandReadBlock, [&](ByteStream_struct& in) { return PutAll(in, serialNumber, chip, offset, width, count); },
        [&](ByteStream_struct& out) {
            const uint64_t bytes = uint64_t{width} * count;
            if (!data || bytes == 0)
                return kCfgOk;
            return ByteStreamReadBytes(out, data, bytes);
        });
}

ConfigStatus RemoteDeviceConfigSession::IsFPGAClassNumSupported(uint32_t classNumber, uint32_t& supported)
{
    return Call(
        kCommandIsFPGAClassNumSupported, [&](ByteStream_struct& in) { return PutAll(in, classNumber); },
        [&](ByteStream_struct& out) { return GetAll(out, supported); });
}

ConfigStatus RemoteDeviceConfigSession::ReadAttributesFromString(const char* text)
{
    return Call(
        kCommandReadAttributesFromString, [&](ByteStream_struct& in) { return PutAll(in, text); }, kNothing);
}

ConfigStatus RemoteDeviceConfigSession::WriteAttributesToString(SuperKSLString& text)
{
    return Call(kCommandWriteAttributesToString, kNothing, [&](ByteStream_struct& out) { return text.Load(out); });
}
