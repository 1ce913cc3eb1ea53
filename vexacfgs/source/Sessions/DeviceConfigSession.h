// The configuration session of one device: every device operation, the lists it fetched last, and the lookup of its
// attributes by key and by name. The server's session and the remote tool's proxy both derive from it.
#pragma once

#include "vexacfgs/source/ConfigSession/AttributeMap.h"
#include "vexacfgs/source/ConfigSession/FileLists.h"
#include "vexacfgs/source/ConfigSession/LightHead.h"
#include "vexacfgs/source/Sessions/ConfigSession.h"

#include "vexa/VexaEnums.h"

#include "hosts/image/ImageLibrary.h"

#include <atomic>

/// The driver's values for a signal family and for a time base; carried unchanged.
using SignalType = IMG_SIGNAL_TYPE;
using TimeBase = IMG_TIMEBASE;

/// One attribute as the JX views list it.
struct VEXAcfgAttrInfo
{
    VEXAcfgAttrType type{};
    uint32_t key = 0;
    uint32_t component10 = 0;
    bool readable = false;
    bool writable = false;
    char name[512] = {};
    char toolTip[2048] = {};
    char component8[512] = {};
};

class JXAttributeInfoList : public std::vector<VEXAcfgAttrInfo>
{
public:
    virtual ~JXAttributeInfoList() = default;
};

class JXAttributeEnumItemList : public std::vector<VEXAjxEnumItem_struct>
{
public:
    virtual ~JXAttributeEnumItemList() = default;
};

class DeviceConfigSession : public ConfigSession
{
public:
    /// Keeps the name; leaves the status alone.
    DeviceConfigSession(const char* name, int& status);

    virtual ConfigStatus Enumerate(DeviceList& list) = 0;
    virtual ConfigStatus GetAttribute(Attribute& attribute) = 0;
    virtual ConfigStatus SetAttribute(Attribute& attribute) = 0;
    virtual ConfigStatus GetAttributeMap() = 0;
    virtual ConfigStatus SetAttributeMap() = 0;
    virtual ConfigStatus ValidateAttributeMap() = 0;
    virtual ConfigStatus LoadAttributeMap(const char* cameraFile) = 0;
    virtual ConfigStatus SaveAttributeMap(const char* cameraFile) = 0;
    virtual ConfigStatus SnapImage(uint32_t mode, GRImage_struct* image) = 0;
    virtual ConfigStatus SetupGrab(uint32_t mode) = 0;
    virtual ConfigStatus GrabImage(uint32_t& bufferNumber, GRImage_struct* image) = 0;
    virtual ConfigStatus ConfigureAcquisition(uint32_t continuous, uint32_t count) = 0;
    virtual ConfigStatus StartAcquisition() = 0;
    virtual ConfigStatus CopyImage(uint32_t& bufferNumber, GRImage_struct* image) = 0;
    virtual ConfigStatus StopAcquisition() = 0;
    virtual ConfigStatus UnconfigureAcquisition() = 0;
    virtual ConfigStatus GetImageCompression(uint32_t& type, uint32_t& quality) = 0;
    virtual ConfigStatus SetImageCompression(uint32_t type, uint32_t quality) = 0;
    virtual ConfigStatus GetVideoModes(CameraVideoModeList& list) = 0;
    virtual ConfigStatus GetFeatures(CameraFeatureList& list) = 0;
    virtual ConfigStatus ConfigureTrigger(uint32_t a, uint32_t b, uint32_t c, uint32_t d) = 0;
    virtual ConfigStatus ReadU32(uint32_t chip, uint32_t offset, uint32_t count, uint32_t* values) = 0;
    virtual ConfigStatus WriteU32(uint32_t chip, uint32_t offset, uint32_t count, const uint32_t* values) = 0;
    virtual ConfigStatus GetCameraFileDataList(CameraFileDataList& list, uint32_t& value) = 0;
    virtual ConfigStatus GetReferenceCameraFileList(StringList& list) = 0;
    virtual ConfigStatus GetInterfaceFileDataList(uint32_t serialNumber, InterfaceFileDataList& list) = 0;
    virtual ConfigStatus LoadInterfaceFile(const char* name) = 0;
    virtual ConfigStatus SaveInterfaceFile(const char* name, uint32_t reinitialise) = 0;
    virtual ConfigStatus GetCameraAttributeList(CameraAttributeList& list) = 0;
    virtual ConfigStatus SetCameraAttribute(uint32_t id, const char* text, double number, bool useDefault) = 0;
    virtual ConfigStatus AutoExposure(double* whiteLevel, double* blackLevel) = 0;
    virtual ConfigStatus GetDataFilePath(SuperKSLString& path) = 0;
    virtual ConfigStatus InitializeDiagnostics(uint32_t* first, uint32_t* second) = 0;
    virtual ConfigStatus RunDiagnosticsTests(uint32_t selector, StringList& results, StringList& messages) = 0;
    virtual ConfigStatus CopyFileOnServer(const char* source, const char* destination) = 0;
    virtual ConfigStatus CalculateBayerGains(uint32_t parameter, double* red, double* green, double* blue) = 0;
    virtual ConfigStatus GetAcqUnitCameraFileList(const char* name, StringList& list) = 0;
    virtual ConfigStatus GetSerialErrorText(SuperKSLString& text) = 0;
    virtual ConfigStatus WriteBlock(uint64_t serialNumber, uint32_t chip, uint32_t offset, uint32_t width,
                                    uint32_t count, const void* data) = 0;
    virtual ConfigStatus ReadBlock(uint64_t serialNumber, uint32_t chip, uint32_t offset, uint32_t width,
                                   uint32_t count, void* data) = 0;
    virtual ConfigStatus IsFPGAClassNumSupported(uint32_t classNumber, uint32_t& supported) = 0;
    virtual ConfigStatus ReadAttributesFromString(const char* text) = 0;
    virtual ConfigStatus WriteAttributesToString(SuperKSLString& text) = 0;

    // The cached lists: a refresh fetches a list through the operation above, an indexed read copies one entry.
    virtual ConfigStatus RefreshCameraFileDataList(uint32_t* count, uint32_t* extra);
    virtual ConfigStatus RefreshReferenceCameraFileList(uint32_t* count);
    virtual ConfigStatus GetCameraFileData(uint32_t index, CameraFileData& data);
    virtual ConfigStatus GetReferenceCameraFileName(uint32_t index, SuperKSLString& name);
    virtual ConfigStatus RefreshInterfaceFileDataList(uint32_t selector, uint32_t* count);
    virtual ConfigStatus GetInterfaceFileData(uint32_t index, InterfaceFileData& data);
    virtual ConfigStatus RefreshCameraAttributeList(uint32_t* count);
    virtual ConfigStatus GetCameraAttribute(uint32_t index, CameraAttribute& attribute);
    virtual ConfigStatus RunDiagnostics(uint32_t selector, uint32_t* count);
    virtual ConfigStatus GetDiagnosticResults(uint32_t index, SuperKSLString& result, SuperKSLString& message);
    virtual ConfigStatus RefreshAcqUnitCameraFileList(const char* name, uint32_t* count);
    virtual ConfigStatus GetAcqUnitCameraFileName(uint32_t index, SuperKSLString& name);

    /// An attribute named `name`, or "<anything>::name", letters compared without regard to case; the lowest key
    /// wins. kCfgErrUnknownAttributeType, and null, when none is.
    virtual ConfigStatus GetAttributeFromName(const char* name, Attribute*& attribute);
    virtual ConfigStatus GetAttributeFromKey(uint32_t key, Attribute*& attribute);

    // Typed access to attribute components. Texts longer than their fields are cut to fit with their NUL.
    /// The attributes whose visibility is at most `level` (signed); the first failure to read a readable, writable
    /// or name flag is the result, and those three are not read for the attributes after it.
    virtual ConfigStatus GetJXAttributesInfo(JXAttributeInfoList& list, VEXAjxAttributeVisibility_enum level);
    /// One component as `type`: an enumeration item, an 8-byte F64 or I64, a 32-bit U32, a 512-byte text, or one
    /// byte for Bool and Command.
    virtual ConfigStatus GetJXAttributeValue(const Attribute& attribute, VEXAcfgAttrComponentType component,
                                             VEXAcfgAttrType type, void* value);
    /// Only the value component is written, and only of a writable attribute.
    virtual ConfigStatus SetJXAttributeValue(Attribute& attribute, VEXAcfgAttrComponentType component,
                                             VEXAcfgAttrType type, const void* value);
    virtual ConfigStatus GetJXAttributeEnumValues(const Attribute& attribute, JXAttributeEnumItemList& list);

    // The acquisition operations of the driver's sessions; not supported by any other.
    virtual ConfigStatus RingSetup(uint32_t count, uint32_t skipCount, uint32_t startNow);
    virtual ConfigStatus SequenceSetup(uint32_t count, const uint32_t* skipCounts, uint32_t startNow, uint32_t async);
    virtual ConfigStatus SessionStartAcquisition();
    virtual ConfigStatus SessionStopAcquisition();
    virtual ConfigStatus PulseCreate2(uint32_t timebase, uint32_t delay, uint32_t width, SignalType triggerType,
                                      uint32_t triggerNumber, uint32_t triggerPolarity, SignalType outputType,
                                      uint32_t outputNumber, uint32_t outputPolarity, uint32_t mode, uint32_t* pulseId);
    virtual ConfigStatus PulseDispose(uint32_t pulseId);
    virtual ConfigStatus PulseRate(double delay, double width, uint32_t* delayTicks, uint32_t* widthTicks,
                                   uint32_t* timebase);
    virtual ConfigStatus PulseStart(uint32_t pulseId);
    virtual ConfigStatus PulseStop(uint32_t pulseId);
    virtual ConfigStatus SessionTriggerDrive2(SignalType type, uint32_t number, uint32_t polarity, uint32_t signal);
    virtual ConfigStatus SessionTriggerRead2(SignalType type, uint32_t number, uint32_t polarity, uint32_t* value);
    virtual ConfigStatus SessionTriggerRoute2(SignalType sourceType, uint32_t sourceNumber, SignalType destinationType,
                                              uint32_t destinationNumber);
    virtual ConfigStatus SessionTriggerClear();
    virtual ConfigStatus SessionTriggerConfigure2(SignalType type, uint32_t number, uint32_t polarity, uint32_t skip,
                                                  uint32_t action);
    virtual ConfigStatus SessionLineTrigSource2(SignalType type, uint32_t number, uint32_t polarity, uint32_t mode);
    virtual ConfigStatus EncoderResetPosition();
    virtual ConfigStatus SessionTriggerConfigure3(SignalType type, uint32_t number, uint32_t polarity, uint32_t skip,
                                                  uint32_t action, double timeout, TimeBase timebase);
    virtual ConfigStatus SessionTriggerGet(uint32_t action, uint32_t* a, SignalType* type, uint32_t* number,
                                           uint32_t* polarity, uint32_t* skip, double* timeout, TimeBase* timebase);
    virtual ConfigStatus EnumerateLightHeads(LightHeadDataList& list);
    virtual ConfigStatus DeployLightHeadData(const LightHeadData& entry, bool loadLimits);
    virtual ConfigStatus LoadLightingLimits(const LightHeadData& entry);

    const SuperKSLString& GetSessionName() const { return sessionName; }
    AttributeMap& GetAttributes() { return attributeMap; }

protected:
    SuperKSLString sessionName;
    /// The driver's session id, 0 while none is open. Read by the grab thread and by calls that wait for frames
    /// while another call may open or close the session.
    std::atomic<uint32_t> sessionId{0};
    AttributeMap attributeMap;
    CameraFileDataList cameraFileDataList;
    StringList referenceCameraFileList;
    InterfaceFileDataList interfaceFileDataList;
    CameraAttributeList cameraAttributeList;
    StringList diagnosticResults;
    StringList diagnosticMessages;
    StringList acqUnitCameraFileList;
};
