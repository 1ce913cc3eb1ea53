// The proxy of a device session on another controller: each operation is one numbered command whose arguments and
// results travel in byte streams, laid out as the server's dispatcher reads and writes them.
#pragma once

#include "vexacfgs/source/Remote/RemoteSession.h"
#include "vexacfgs/source/Sessions/DeviceConfigSession.h"

class RemoteDeviceConfigSession : public RemoteSession, public DeviceConfigSession
{
public:
    RemoteDeviceConfigSession(SESSION_TYPE type, const char* clientName, const char* address, const char* interfaceName,
                              int& status);

    bool IsRemote() const override { return true; }
    ConfigStatus Init() override;
    ConfigStatus Close() override;

    ConfigStatus Enumerate(DeviceList& list) override;
    /// kCfgErrIncompatibleAttributeTypes for a reply that belongs to another key or type.
    ConfigStatus GetAttribute(Attribute& attribute) override;
    /// The attribute is clean afterwards, whatever the server answered.
    ConfigStatus SetAttribute(Attribute& attribute) override;
    ConfigStatus GetAttributeMap() override;
    ConfigStatus SetAttributeMap() override;
    ConfigStatus ValidateAttributeMap() override;
    ConfigStatus LoadAttributeMap(const char* cameraFile) override;
    ConfigStatus SaveAttributeMap(const char* cameraFile) override;
    ConfigStatus SnapImage(uint32_t mode, GRImage_struct* image) override;
    ConfigStatus SetupGrab(uint32_t mode) override;
    ConfigStatus GrabImage(uint32_t& bufferNumber, GRImage_struct* image) override;
    ConfigStatus ConfigureAcquisition(uint32_t continuous, uint32_t count) override;
    ConfigStatus StartAcquisition() override;
    ConfigStatus CopyImage(uint32_t& bufferNumber, GRImage_struct* image) override;
    ConfigStatus StopAcquisition() override;
    ConfigStatus UnconfigureAcquisition() override;
    ConfigStatus GetImageCompression(uint32_t& type, uint32_t& quality) override;
    ConfigStatus SetImageCompression(uint32_t type, uint32_t quality) override;
    ConfigStatus GetVideoModes(CameraVideoModeList& list) override;
    ConfigStatus GetFeatures(CameraFeatureList& list) override;
    ConfigStatus ConfigureTrigger(uint32_t a, uint32_t b, uint32_t c, uint32_t d) override;
    ConfigStatus ReadU32(uint32_t chip, uint32_t offset, uint32_t count, uint32_t* values) override;
    ConfigStatus WriteU32(uint32_t chip, uint32_t offset, uint32_t count, const uint32_t* values) override;
    ConfigStatus GetCameraFileDataList(CameraFileDataList& list, uint32_t& value) override;
    ConfigStatus GetReferenceCameraFileList(StringList& list) override;
    ConfigStatus GetInterfaceFileDataList(uint32_t serialNumber, InterfaceFileDataList& list) override;
    ConfigStatus LoadInterfaceFile(const char* name) override;
    ConfigStatus SaveInterfaceFile(const char* name, uint32_t reinitialise) override;
    ConfigStatus GetCameraAttributeList(CameraAttributeList& list) override;
    ConfigStatus SetCameraAttribute(uint32_t id, const char* text, double number, bool useDefault) override;
    ConfigStatus AutoExposure(double* whiteLevel, double* blackLevel) override;
    ConfigStatus GetDataFilePath(SuperKSLString& path) override;
    ConfigStatus InitializeDiagnostics(uint32_t* first, uint32_t* second) override;
    ConfigStatus RunDiagnosticsTests(uint32_t selector, StringList& results, StringList& messages) override;
    ConfigStatus CopyFileOnServer(const char* source, const char* destination) override;
    ConfigStatus CalculateBayerGains(uint32_t parameter, double* red, double* green, double* blue) override;
    ConfigStatus GetAcqUnitCameraFileList(const char* name, StringList& list) override;
    ConfigStatus GetSerialErrorText(SuperKSLString& text) override;
    ConfigStatus WriteBlock(uint64_t serialNumber, uint32_t chip, uint32_t offset, uint32_t width, uint32_t count,
                            const void* data) override;
    ConfigStatus ReadBlock(uint64_t serialNumber, uint32_t chip, uint32_t offset, uint32_t width, uint32_t count,
                           void* data) override;
    ConfigStatus IsFPGAClassNumSupported(uint32_t classNumber, uint32_t& supported) override;
    ConfigStatus ReadAttributesFromString(const char* text) override;
    ConfigStatus WriteAttributesToString(SuperKSLString& text) override;

protected:
    /// One command: `write` fills the request, `read` takes the reply of a command that succeeded. Both streams are
    /// released however it ends.
    template <typename Write, typename Read>
    ConfigStatus Call(uint32_t code, Write write, Read read);
    ConfigStatus Call(uint32_t code);
};
