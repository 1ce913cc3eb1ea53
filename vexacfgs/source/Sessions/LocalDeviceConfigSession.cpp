#include "vexacfgs/source/Sessions/LocalDeviceConfigSession.h"

#include "vexacfgs/source/ConfigSession/AssertionReport.h"

#include "platform/os/Files.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <string>
#include <vector>

namespace {

constexpr const char* kDispatcherSource = "./source/ConfigSession/LocalDeviceConfigSession";
constexpr int kNullInputLine = 79;
constexpr int kNullOutputLine = 84;
/// The largest reply the remote-procedure-call runtime carries.
constexpr uint64_t kMaxReplySize = 16 * 1024 * 1024;
constexpr size_t kCopyChunk = 4096;

/// A text argument: a counted string of the input, NUL-terminated.
ConfigStatus ReadText(ByteStream_struct& in, SuperKSLString& text)
{
    return text.Load(in);
}

/// Register and block data travel with each element's most significant byte first, whatever the host.
void SwapElements(uint8_t* data, uint32_t width, uint64_t count)
{
    if constexpr (std::endian::native == std::endian::big)
        return;
    if (width != 2 && width != 4 && width != 8)
        return;
    for (uint64_t i = 0; i < count; ++i)
        std::reverse(data + i * width, data + (i + 1) * width);
}

/// Room for `count` elements of `width` bytes in a reply: kCfgErrLoadStream past 32 bits, kCfgErrOutOfMemory past
/// what a reply can carry.
ConfigStatus CheckReplySize(uint64_t bytes)
{
    if (bytes > UINT32_MAX)
        return kCfgErrLoadStream;
    if (bytes > kMaxReplySize)
        return kCfgErrOutOfMemory;
    return kCfgOk;
}

bool SameTextNoCase(std::string_view left, std::string_view right)
{
    return left.size() == right.size() && std::equal(left.begin(), left.end(), right.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

} // namespace

LocalDeviceConfigSession::LocalDeviceConfigSession(const char* name, int& status) : DeviceConfigSession(name, status) {}

LocalDeviceConfigSession::~LocalDeviceConfigSession()
{
    StopGrabThread();
}

ConfigStatus LocalDeviceConfigSession::Command(uint32_t code, ByteStream_struct* in, ByteStream_struct* out)
{
    if (!CheckConsistency(in != nullptr, "byteStreamIn", kDispatcherSource, kNullInputLine))
        return kCfgErrBadPointer;
    if (!CheckConsistency(out != nullptr, "byteStreamOut", kDispatcherSource, kNullOutputLine))
        return kCfgErrBadPointer;
    ByteStreamRewind(*in);
    *out = ByteStream_struct{};
    if (code > kCommandLast || code == kCommandUnused)
        return kCfgErrUnknownProcedure;

    switch (code) {
    case kCommandSnapImage: return SnapImageCommand(*in, *out);
    case kCommandGrabImage: return GrabImageCommand(*out);
    case kCommandCopyImage: return CopyImageCommand(*in, *out);
    default: break;
    }

    std::lock_guard guard(commandLock);
    switch (code) {
    case kCommandSetupGrab:
    case kCommandConfigureAcquisition:
    case kCommandStartAcquisition: StopGrabThread(); return Dispatch(code, *in, *out);
    case kCommandStopAcquisition:
    case kCommandUnconfigureAcquisition: {
        const ConfigStatus status = Dispatch(code, *in, *out);
        StopGrabThread();
        return status;
    }
    default: return Dispatch(code, *in, *out);
    }
}

ConfigStatus LocalDeviceConfigSession::Dispatch(uint32_t code, ByteStream_struct& in, ByteStream_struct& out)
{
    ConfigStatus status = kCfgOk;
    switch (code) {
    case kCommandEnumerate: {
        DeviceList list;
        status = Enumerate(list);
        return status == kCfgOk ? list.Save(out) : status;
    }
    case kCommandInit: return Init();
    case kCommandClose: return Close();
    case kCommandGetAttribute: {
        uint32_t key = 0;
        Attribute* attribute = nullptr;
        status = ByteStreamRead(key, in);
        if (status == kCfgOk)
            status = GetAttributeFromKey(key, attribute);
        if (status == kCfgOk)
            status = GetAttribute(*attribute);
        return status == kCfgOk ? attribute->Save(out, true) : status;
    }
    case kCommandSetAttribute: {
        uint32_t key = 0;
        Attribute* attribute = nullptr;
        status = ByteStreamRead(key, in);
        if (status == kCfgOk)
            status = GetAttributeFromKey(key, attribute);
        if (status == kCfgOk)
            status = attribute->Load(in, false);
        return status == kCfgOk ? SetAttribute(*attribute) : status;
    }
    case kCommandGetAttributeMap:
        status = GetAttributeMap();
        return status == kCfgOk ? attributeMap.Save(out, true) : status;
    case kCommandSetAttributeMap:
        status = attributeMap.Load(in, false);
        return status == kCfgOk ? SetAttributeMap() : status;
    case kCommandValidateAttributeMap: return ValidateAttributeMap();
    case kCommandLoadAttributeMap:
    case kCommandSaveAttributeMap: {
        SuperKSLString name;
        status = ReadText(in, name);
        if (status != kCfgOk)
            return status;
        return code == kCommandLoadAttributeMap ? LoadAttributeMap(name.c_str()) : SaveAttributeMap(name.c_str());
    }
    case kCommandSetupGrab: return SetupGrabCommand(in);
    case kCommandConfigureAcquisition: {
        uint32_t continuous = 0;
        uint32_t count = 0;
        status = ByteStreamRead(continuous, in);
        if (status == kCfgOk)
            status = ByteStreamRead(count, in);
        if (status == kCfgOk) {
            std::lock_guard grab(grabLock);
            status = image.Create();
        }
        return status == kCfgOk ? ConfigureAcquisition(continuous, count) : status;
    }
    case kCommandStartAcquisition: return StartAcquisition();
    case kCommandStopAcquisition: return StopAcquisition();
    case kCommandUnconfigureAcquisition: return UnconfigureAcquisition();
    case kCommandGetImageCompression: {
        uint32_t type = 0;
        uint32_t quality = 0;
        status = GetImageCompression(type, quality);
        if (status == kCfgOk)
            status = ByteStreamWrite<uint32_t>(out, type);
        return status == kCfgOk ? ByteStreamWrite<uint32_t>(out, quality) : status;
    }
    case kCommandSetImageCompression: {
        uint32_t type = 0;
        uint32_t quality = 0;
        status = ByteStreamRead(type, in);
        if (status == kCfgOk)
            status = ByteStreamRead(quality, in);
        return status == kCfgOk ? SetImageCompression(type, quality) : status;
    }
    case kCommandGetVideoModes: {
        CameraVideoModeList list;
        status = GetVideoModes(list);
        return status == kCfgOk ? list.Save(out) : status;
    }
    case kCommandGetFeatures: {
        CameraFeatureList list;
        status = GetFeatures(list);
        return status == kCfgOk ? list.Save(out) : status;
    }
    case kCommandConfigureTrigger: {
        uint32_t values[4] = {};
        for (uint32_t& value : values)
            if (status == kCfgOk)
                status = ByteStreamRead(value, in);
        return status == kCfgOk ? ConfigureTrigger(values[0], values[1], values[2], values[3]) : status;
    }
    case kCommandReadU32: return ReadRegistersCommand(in, out);
    case kCommandWriteU32: return WriteRegistersCommand(in);
    case kCommandGetCameraFileDataList: {
        CameraFileDataList list;
        uint32_t value = 0;
        status = GetCameraFileDataList(list, value);
        if (status == kCfgOk)
            status = list.Save(out);
        return status == kCfgOk ? ByteStreamWrite<uint32_t>(out, value) : status;
    }
    case kCommandGetReferenceCameraFileList: {
        StringList list;
        status = GetReferenceCameraFileList(list);
        return status == kCfgOk ? list.Save(out) : status;
    }
    case kCommandGetInterfaceFileDataList: {
        uint32_t serialNumber = 0;
        InterfaceFileDataList list;
        status = ByteStreamRead(serialNumber, in);
        if (status == kCfgOk)
            status = GetInterfaceFileDataList(serialNumber, list);
        return status == kCfgOk ? list.Save(out) : status;
    }
    case kCommandLoadInterfaceFile: {
        SuperKSLString name;
        status = ReadText(in, name);
        return status == kCfgOk ? LoadInterfaceFile(name.c_str()) : status;
    }
    case kCommandSaveInterfaceFile: {
        SuperKSLString name;
        uint32_t reinitialise = 0;
        status = ReadText(in, name);
        if (status == kCfgOk)
            status = ByteStreamRead(reinitialise, in);
        return status == kCfgOk ? SaveInterfaceFile(name.c_str(), reinitialise) : status;
    }
    case kCommandGetCameraAttributeList: {
        CameraAttributeList list;
        status = GetCameraAttributeList(list);
        return status == kCfgOk ? list.Save(out) : status;
    }
    case kCommandSetCameraAttribute: {
        uint32_t id = 0;
        SuperKSLString text;
        double number = 0;
        bool useDefault = false;
        status = ByteStreamRead(id, in);
        if (status == kCfgOk)
            status = ReadText(in, text);
        if (status == kCfgOk)
            status = ByteStreamRead(number, in);
        if (status == kCfgOk)
            status = ByteStreamRead(useDefault, in);
        return status == kCfgOk ? SetCameraAttribute(id, text.c_str(), number, useDefault) : status;
    }
    case kCommandAutoExposure: {
        double white = 0.0;
        double black = 0.0;
        status = AutoExposure(&white, &black);
        if (status == kCfgOk)
            status = ByteStreamWrite<double>(out, white);
        return status == kCfgOk ? ByteStreamWrite<double>(out, black) : status;
    }
    case kCommandGetDataFilePath:
    case kCommandGetSerialErrorText:
    case kCommandWriteAttributesToString: {
        SuperKSLString text;
        status = code == kCommandGetDataFilePath      ? GetDataFilePath(text)
                 : code == kCommandGetSerialErrorText ? GetSerialErrorText(text)
                                                      : WriteAttributesToString(text);
        return status == kCfgOk ? text.Save(out) : status;
    }
    case kCommandInitializeDiagnostics: {
        uint32_t first = 0;
        uint32_t second = 0;
        status = InitializeDiagnostics(&first, &second);
        if (status == kCfgOk)
            status = ByteStreamWrite<uint32_t>(out, first);
        return status == kCfgOk ? ByteStreamWrite<uint32_t>(out, second) : status;
    }
    case kCommandRunDiagnosticsTests: {
        uint32_t selector = 0;
        StringList results;
        StringList messages;
        status = ByteStreamRead(selector, in);
        if (status == kCfgOk)
            status = RunDiagnosticsTests(selector, results, messages);
        if (status == kCfgOk)
            status = results.Save(out);
        return status == kCfgOk ? messages.Save(out) : status;
    }
    case kCommandCopyFileOnServer: {
        SuperKSLString source;
        SuperKSLString destination;
        status = ReadText(in, source);
        if (status == kCfgOk)
            status = ReadText(in, destination);
        return status == kCfgOk ? CopyFileOnServer(source.c_str(), destination.c_str()) : status;
    }
    case kCommandCalculateBayerGains: {
        uint32_t parameter = 0;
        double gains[3] = {};
        status = ByteStreamRead(parameter, in);
        if (status == kCfgOk)
            status = CalculateBayerGains(parameter, &gains[0], &gains[1], &gains[2]);
        for (double gain : gains)
            if (status == kCfgOk)
                status = ByteStreamWrite<double>(out, gain);
        return status;
    }
    case kCommandGetAcqUnitCameraFileList: {
        SuperKSLString name;
        StringList list;
        status = ReadText(in, name);
        if (status == kCfgOk)
            status = GetAcqUnitCameraFileList(name.c_str(), list);
        return status == kCfgOk ? list.Save(out) : status;
    }
    case kCommandWriteBlock: return WriteBlockCommand(in);
    case kCommandReadBlock: return ReadBlockCommand(in, out);
    case kCommandIsFPGAClassNumSupported: {
        uint32_t classNumber = 0;
        uint32_t supported = 0;
        status = ByteStreamRead(classNumber, in);
        if (status == kCfgOk)
            status = IsFPGAClassNumSupported(classNumber, supported);
        return status == kCfgOk ? ByteStreamWrite<uint32_t>(out, supported) : status;
    }
    case kCommandRingSetup: return RingSetupMarshalled(in);
    case kCommandSequenceSetup: return SequenceSetupMarshalled(in);
    case kCommandSessionStartAcquisition: return SessionStartAcquisitionMarshalled();
    case kCommandSessionStopAcquisition: return SessionStopAcquisitionMarshalled();
    case kCommandPulseCreate2: return PulseCreate2Marshalled(in, out);
    case kCommandPulseDispose: return PulseDisposeMarshalled(in);
    case kCommandPulseRate: return PulseRateMarshalled(in, out);
    case kCommandPulseStart: return PulseStartMarshalled(in);
    case kCommandPulseStop: return PulseStopMarshalled(in);
    case kCommandSessionTriggerDrive2: return SessionTriggerDrive2Marshalled(in);
    case kCommandSessionTriggerRead2: return SessionTriggerRead2Marshalled(in, out);
    case kCommandSessionTriggerRoute2: return SessionTriggerRoute2Marshalled(in);
    case kCommandSessionTriggerClear: return SessionTriggerClearMarshalled();
    case kCommandSessionTriggerConfigure2: return SessionTriggerConfigure2Marshalled(in);
    case kCommandSessionLineTrigSource2: return SessionLineTrigSource2Marshalled(in);
    case kCommandEncoderResetPosition: return EncoderResetPositionMarshalled();
    case kCommandSessionTriggerConfigure3: return SessionTriggerConfigure3Marshalled(in);
    case kCommandSessionTriggerGet: return SessionTriggerGetMarshalled(in, out);
    case kCommandReadAttributesFromString: {
        SuperKSLString text;
        status = ReadText(in, text);
        return status == kCfgOk ? ReadAttributesFromString(text.c_str()) : status;
    }
    case kCommandEnumerateLightHeads: return EnumerateLightHeadsMarshalled(out);
    case kCommandDeployLightHeadData: return DeployLightHeadDataMarshalled(in);
    case kCommandLoadLightingLimits: return LoadLightingLimitsMarshalled(in);
    default: return kCfgErrUnknownProcedure;
    }
}

ConfigStatus LocalDeviceConfigSession::ReadRegistersCommand(ByteStream_struct& in, ByteStream_struct& out)
{
    uint32_t chip = 0;
    uint32_t offset = 0;
    uint32_t count = 0;
    ConfigStatus status = ByteStreamRead(chip, in);
    if (status == kCfgOk)
        status = ByteStreamRead(offset, in);
    if (status == kCfgOk)
        status = ByteStreamRead(count, in);
    if (status == kCfgOk)
        status = CheckReplySize(uint64_t{4} * count);
    uint8_t* place = nullptr;
    if (status == kCfgOk)
        status = ByteStreamAppend(out, uint64_t{4} * count, place);
    if (status != kCfgOk)
        return status;
    std::vector<uint32_t> values(count);
    status = ReadU32(chip, offset, count, values.data());
    if (status != kCfgOk) {
        ByteStreamRelease(out);
        return status;
    }
    for (uint32_t i = 0; i < count; ++i)
        util::Store(place + 4 * i, values[i], util::ByteOrder::big);
    return kCfgOk;
}

ConfigStatus LocalDeviceConfigSession::WriteRegistersCommand(ByteStream_struct& in)
{
    uint32_t chip = 0;
    uint32_t offset = 0;
    uint32_t count = 0;
    ConfigStatus status = ByteStreamRead(chip, in);
    if (status == kCfgOk)
        status = ByteStreamRead(offset, in);
    if (status == kCfgOk)
        status = ByteStreamRead(count, in);
    if (status != kCfgOk)
        return status;
    if (ByteStreamRemaining(in) < uint64_t{4} * count)
        return kCfgErrLoadStream;
    std::vector<uint32_t> values(count);
    for (uint32_t i = 0; i < count; ++i)
        values[i] = util::Load<uint32_t>(in.cursor + 4 * i, util::ByteOrder::big);
    return WriteU32(chip, offset, count, values.data());
}

ConfigStatus LocalDeviceConfigSession::ReadBlockCommand(ByteStream_struct& in, ByteStream_struct& out)
{
    uint64_t serialNumber = 0;
    uint32_t fields[4] = {}; // chip, offset, width, count
    ConfigStatus status = ByteStreamRead(serialNumber, in);
    for (uint32_t& field : fields)
        if (status == kCfgOk)
            status = ByteStreamRead(field, in);
    const uint64_t bytes = uint64_t{fields[2]} * fields[3];
    if (status == kCfgOk)
        status = CheckReplySize(bytes);
    uint8_t* place = nullptr;
    if (status == kCfgOk && bytes != 0)
        status = ByteStreamAppend(out, bytes, place);
    if (status != kCfgOk)
        return status;
    status = ReadBlock(serialNumber, fields[0], fields[1], fields[2], fields[3], place);
    if (status != kCfgOk) {
        ByteStreamRelease(out);
        return status;
    }
    if (place)
        SwapElements(place, fields[2], fields[3]);
    return kCfgOk;
}

ConfigStatus LocalDeviceConfigSession::WriteBlockCommand(ByteStream_struct& in)
{
    uint64_t serialNumber = 0;
    uint32_t fields[4] = {}; // chip, offset, width, count
    ConfigStatus status = ByteStreamRead(serialNumber, in);
    for (uint32_t& field : fields)
        if (status == kCfgOk)
            status = ByteStreamRead(field, in);
    if (status != kCfgOk)
        return status;
    const uint64_t bytes = uint64_t{fields[2]} * fields[3];
    if (ByteStreamRemaining(in) < bytes)
        return kCfgErrLoadStream;
    std::vector<uint8_t> data(in.cursor, in.cursor + bytes);
    SwapElements(data.data(), fields[2], fields[3]);
    return WriteBlock(serialNumber, fields[0], fields[1], fields[2], fields[3], data.data());
}

ConfigStatus LocalDeviceConfigSession::SetAttributeMap()
{
    ConfigStatus result = kCfgOk;
    for (const auto& [key, attribute] : attributeMap) {
        if (!attribute->IsDirty())
            continue;
        const ConfigStatus status = SetAttribute(*attribute);
        if (result == kCfgOk)
            result = status;
    }
    return result;
}

ConfigStatus LocalDeviceConfigSession::GetImageCompression(uint32_t& type, uint32_t& quality)
{
    return CfgImage::AccessCompressionSettings(&type, &quality, false);
}

ConfigStatus LocalDeviceConfigSession::SetImageCompression(uint32_t type, uint32_t quality)
{
    return CfgImage::AccessCompressionSettings(&type, &quality, true);
}

ConfigStatus LocalDeviceConfigSession::GetVideoModes(CameraVideoModeList&)
{
    return kCfgErrNotSupported;
}

ConfigStatus LocalDeviceConfigSession::GetFeatures(CameraFeatureList&)
{
    return kCfgErrNotSupported;
}

ConfigStatus LocalDeviceConfigSession::CopyFileOnServer(const char* source, const char* destination)
{
    try {
        if (SameTextNoCase(source, destination))
            return kCfgOk;
        const auto sourceIdentity = os::GetFileIdentity(source);
        if (sourceIdentity && sourceIdentity == os::GetFileIdentity(destination))
            return kCfgOk;

        const int input = os::open(source, os::kOpenReadOnly);
        if (input < 0)
            return kCfgErrConfigureFailed;
        std::string content;
        ConfigStatus status = kCfgOk;
        for (;;) {
            char chunk[kCopyChunk];
            const std::ptrdiff_t got = os::read(input, chunk, sizeof chunk);
            if (got < 0)
                status = kCfgErrConfigureFailed;
            if (got <= 0)
                break;
            content.append(chunk, static_cast<size_t>(got));
        }
        os::close(input);
        if (status != kCfgOk)
            return status;
        return os::ReplaceFile(destination, content) ? kCfgErrOutOfMemory : kCfgOk;
    } catch (...) {
        return kCfgErrConfigureFailed;
    }
}

ConfigStatus LocalDeviceConfigSession::RingSetupMarshalled(ByteStream_struct&)
{
    return kCfgErrNotSupported;
}

ConfigStatus LocalDeviceConfigSession::SequenceSetupMarshalled(ByteStream_struct&)
{
    return kCfgErrNotSupported;
}

ConfigStatus LocalDeviceConfigSession::SessionStartAcquisitionMarshalled()
{
    return kCfgErrNotSupported;
}

ConfigStatus LocalDeviceConfigSession::SessionStopAcquisitionMarshalled()
{
    return kCfgErrNotSupported;
}

ConfigStatus LocalDeviceConfigSession::PulseCreate2Marshalled(ByteStream_struct&, ByteStream_struct&)
{
    return kCfgErrNotSupported;
}

ConfigStatus LocalDeviceConfigSession::PulseDisposeMarshalled(ByteStream_struct&)
{
    return kCfgErrNotSupported;
}

ConfigStatus LocalDeviceConfigSession::PulseRateMarshalled(ByteStream_struct&, ByteStream_struct&)
{
    return kCfgErrNotSupported;
}

ConfigStatus LocalDeviceConfigSession::PulseStartMarshalled(ByteStream_struct&)
{
    return kCfgErrNotSupported;
}

ConfigStatus LocalDeviceConfigSession::PulseStopMarshalled(ByteStream_struct&)
{
    return kCfgErrNotSupported;
}

ConfigStatus LocalDeviceConfigSession::SessionTriggerDrive2Marshalled(ByteStream_struct&)
{
    return kCfgErrNotSupported;
}

ConfigStatus LocalDeviceConfigSession::SessionTriggerRead2Marshalled(ByteStream_struct&, ByteStream_struct&)
{
    return kCfgErrNotSupported;
}

ConfigStatus LocalDeviceConfigSession::SessionTriggerRoute2Marshalled(ByteStream_struct&)
{
    return kCfgErrNotSupported;
}

ConfigStatus LocalDeviceConfigSession::SessionTriggerClearMarshalled()
{
    return kCfgErrNotSupported;
}

ConfigStatus LocalDeviceConfigSession::SessionTriggerConfigure2Marshalled(ByteStream_struct&)
{
    return kCfgErrNotSupported;
}

ConfigStatus LocalDeviceConfigSession::SessionLineTrigSource2Marshalled(ByteStream_struct&)
{
    return kCfgErrNotSupported;
}

ConfigStatus LocalDeviceConfigSession::EncoderResetPositionMarshalled()
{
    return kCfgErrNotSupported;
}

ConfigStatus LocalDeviceConfigSession::SessionTriggerConfigure3Marshalled(ByteStream_struct&)
{
    return kCfgErrNotSupported;
}

ConfigStatus LocalDeviceConfigSession::SessionTriggerGetMarshalled(ByteStream_struct&, ByteStream_struct&)
{
    return kCfgErrNotSupported;
}

ConfigStatus LocalDeviceConfigSession::EnumerateLightHeadsMarshalled(ByteStream_struct&)
{
    return kCfgErrNotSupported;
}

ConfigStatus LocalDeviceConfigSession::DeployLightHeadDataMarshalled(ByteStream_struct&)
{
    return kCfgErrNotSupported;
}

ConfigStatus LocalDeviceConfigSession::LoadLightingLimitsMarshalled(ByteStream_struct&)
{
    return kCfgErrNotSupported;
}
