// The session of engine 0 on this controller: every operation is carried out by the driver's exports, bound by name.
#pragma once

#include "vexacfgs/source/Driver/DriverCall.h"
#include "vexacfgs/source/Sessions/DriverVersion.h"
#include "vexacfgs/source/Sessions/LocalDeviceConfigSession.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/// A name buffer of the driver's calls.
inline constexpr size_t kNameBufferSize = 512;

class LocalVEXAConfigSession : public LocalDeviceConfigSession
{
public:
    /// Opens nothing: command 1 does.
    LocalVEXAConfigSession(const char* name, int& status);
    ~LocalVEXAConfigSession() override;

    uint32_t GetType() const override { return 0; }
    /// On a session whose interface is open: kDriverErrUnitOpen, and both ids stay.
    ConfigStatus Init() override;
    /// Stops the grab thread, lets go of the session's own buffer list, then closes the driver session and the
    /// interface; the first failing close is the result.
    ConfigStatus Close() override;

    ConfigStatus Enumerate(DeviceList& list) override;
    ConfigStatus GetAttribute(Attribute& attribute) override;
    ConfigStatus SetAttribute(Attribute& attribute) override;
    ConfigStatus GetAttributeMap() override;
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

    ConfigStatus RingSetup(uint32_t count, uint32_t skipCount, uint32_t startNow) override;
    ConfigStatus SequenceSetup(uint32_t count, const uint32_t* skipCounts, uint32_t startNow, uint32_t async) override;
    ConfigStatus SessionStartAcquisition() override;
    ConfigStatus SessionStopAcquisition() override;
    ConfigStatus PulseCreate2(uint32_t timebase, uint32_t delay, uint32_t width, SignalType triggerType,
                              uint32_t triggerNumber, uint32_t triggerPolarity, SignalType outputType,
                              uint32_t outputNumber, uint32_t outputPolarity, uint32_t mode,
                              uint32_t* pulseId) override;
    ConfigStatus PulseDispose(uint32_t pulseId) override;
    ConfigStatus PulseRate(double delay, double width, uint32_t* delayTicks, uint32_t* widthTicks,
                           uint32_t* timebase) override;
    ConfigStatus PulseStart(uint32_t pulseId) override;
    ConfigStatus PulseStop(uint32_t pulseId) override;
    ConfigStatus SessionTriggerDrive2(SignalType type, uint32_t number, uint32_t polarity, uint32_t signal) override;
    ConfigStatus SessionTriggerRead2(SignalType type, uint32_t number, uint32_t polarity, uint32_t* value) override;
    ConfigStatus SessionTriggerRoute2(SignalType sourceType, uint32_t sourceNumber, SignalType destinationType,
                                      uint32_t destinationNumber) override;
    ConfigStatus SessionTriggerClear() override;
    ConfigStatus SessionTriggerConfigure2(SignalType type, uint32_t number, uint32_t polarity, uint32_t skip,
                                          uint32_t action) override;
    ConfigStatus SessionLineTrigSource2(SignalType type, uint32_t number, uint32_t polarity, uint32_t mode) override;
    ConfigStatus EncoderResetPosition() override;
    ConfigStatus SessionTriggerConfigure3(SignalType type, uint32_t number, uint32_t polarity, uint32_t skip,
                                          uint32_t action, double timeout, TimeBase timebase) override;
    ConfigStatus SessionTriggerGet(uint32_t action, uint32_t* a, SignalType* type, uint32_t* number, uint32_t* polarity,
                                   uint32_t* skip, double* timeout, TimeBase* timebase) override;
    ConfigStatus EnumerateLightHeads(LightHeadDataList& list) override;
    ConfigStatus DeployLightHeadData(const LightHeadData& entry, bool loadLimits) override;
    ConfigStatus LoadLightingLimits(const LightHeadData& entry) override;

    ConfigStatus RingSetupMarshalled(ByteStream_struct& in) override;
    ConfigStatus SequenceSetupMarshalled(ByteStream_struct& in) override;
    ConfigStatus SessionStartAcquisitionMarshalled() override;
    ConfigStatus SessionStopAcquisitionMarshalled() override;
    ConfigStatus PulseCreate2Marshalled(ByteStream_struct& in, ByteStream_struct& out) override;
    ConfigStatus PulseDisposeMarshalled(ByteStream_struct& in) override;
    ConfigStatus PulseRateMarshalled(ByteStream_struct& in, ByteStream_struct& out) override;
    ConfigStatus PulseStartMarshalled(ByteStream_struct& in) override;
    ConfigStatus PulseStopMarshalled(ByteStream_struct& in) override;
    ConfigStatus SessionTriggerDrive2Marshalled(ByteStream_struct& in) override;
    ConfigStatus SessionTriggerRead2Marshalled(ByteStream_struct& in, ByteStream_struct& out) override;
    ConfigStatus SessionTriggerRoute2Marshalled(ByteStream_struct& in) override;
    ConfigStatus SessionTriggerClearMarshalled() override;
    ConfigStatus SessionTriggerConfigure2Marshalled(ByteStream_struct& in) override;
    ConfigStatus SessionLineTrigSource2Marshalled(ByteStream_struct& in) override;
    ConfigStatus EncoderResetPositionMarshalled() override;
    ConfigStatus SessionTriggerConfigure3Marshalled(ByteStream_struct& in) override;
    ConfigStatus SessionTriggerGetMarshalled(ByteStream_struct& in, ByteStream_struct& out) override;
    ConfigStatus EnumerateLightHeadsMarshalled(ByteStream_struct& out) override;
    ConfigStatus DeployLightHeadDataMarshalled(ByteStream_struct& in) override;
    ConfigStatus LoadLightingLimitsMarshalled(ByteStream_struct& in) override;

    /// The handler the class registers: the driver's text of a code.
    static void GetErrorText(int32_t code, SuperKSLString& text, bool& found);

    /// Makes sure the board has a usable active interface file, and gives its name without ".vif". Works on ids of
    /// its own, so an open session stays open.
    ConfigStatus PrepareInterfaceFile(uint32_t serialNumber, std::string& interfaceName);

    /// The driver's version word, or minDriverVersionQVVEXA when it reports none.
    static uint32_t DriverVersion();
    /// "name::unit" from driver 3.5.0 on, the name alone before.
    static std::string AddAcqUnitSuffix(const std::string& name, uint32_t unit);
    /// The driver's interface-file folder.
    static ConfigStatus InterfaceFilePath(std::string& path);
    /// The first "img<n>.vif" that the interface-file folder does not hold.
    static ConfigStatus GetNextInterfaceFileName(std::string& name);
    /// Entry names of a folder that end in "." and the extension at the first place it occurs, letter case counting.
    static std::vector<std::string> ListFolderByExtension(const std::string& folder, const char* extension);

private:
    /// The ids an open of interface and session fills: the session's own, or PrepareInterfaceFile's scratch pair.
    struct DriverIds
    {
        uint32_t interfaceId = 0;
        uint32_t sessionId = 0;
    };
    static ConfigStatus OpenByName(const std::string& name, DriverIds& ids);
    static ConfigStatus CloseIds(DriverIds& ids);
    static ConfigStatus WriteDefaultInterfaceFile(uint32_t driverSession, const std::string& fileName);
    static ConfigStatus FindSupportedCameraFile(uint32_t driverSession, std::string& name);
    ConfigStatus LookUpBoardName(uint32_t serialNumber, std::string& name);
    ConfigStatus PrepareImage(CfgImage& target);
    /// Copies the driver's frame into the image through room for the row and line offsets the driver adds.
    ConfigStatus ClaimInterfaceFile(const char* name, bool& ownFile);
    ConfigStatus AddCameraAttribute(CameraAttributeList& list, uint32_t id, uint32_t level);
    ConfigStatus ReleaseBufferList();

    uint32_t interfaceId = 0;
    uint32_t bufferListId = 0;
    /// The session's own buffers and the length of the array, kept apart from bufferCount, which ring and sequence
    /// set-ups change.
    std::vector<void*> buffers;
    bool buffersConfigured = false;
    /// Read by copies, which wait for frames outside the command lock.
    std::atomic<uint32_t> bufferCount{0};
    std::unique_ptr<DynamicLibrary> diagnosticsLibrary;
    void* firstTestTable = nullptr;
    void* secondTestTable = nullptr;
    uint32_t showAllPhantomBoards = 0;
};
