// The server's side of a device session: the dispatcher of the numbered commands, the continuous grab loop, and
// the few operations that need no driver.
#pragma once

#include "vexacfgs/source/ConfigSession/CfgImage.h"
#include "vexacfgs/source/Sessions/ConfigCommandCode.h"
#include "vexacfgs/source/Sessions/DeviceConfigSession.h"
#include "vexacfgs/source/Sessions/FairLock.h"

#include "platform/ksl/Thread.h"

#include <atomic>
#include <mutex>

/// Bits of the grab mode.
enum GrabModeBits : uint32_t
{
    kGrabModeKeepFrame = 0x1,
    kGrabModeDisplay = 0x2,
    /// Without a grab thread, a grab request answers the buffer number alone.
    kGrabModeNumberOnly = 0x4,
};

class LocalDeviceConfigSession : public DeviceConfigSession, public iThread
{
public:
    LocalDeviceConfigSession(const char* name, int& status);
    /// The grab thread must have been stopped (Close does) before a derived session goes.
    ~LocalDeviceConfigSession() override;

    bool IsRemote() const override { return false; }
    /// Commands on one session run one at a time, except the three that wait for a frame (10, 12, 15): they hold
    /// only the grab lock, so stop, trigger and pulse commands still reach the session meanwhile.
    ConfigStatus Command(uint32_t code, ByteStream_struct* in, ByteStream_struct* out) override;

    ConfigStatus SetAttributeMap() override;
    ConfigStatus GetImageCompression(uint32_t& type, uint32_t& quality) override;
    ConfigStatus SetImageCompression(uint32_t type, uint32_t quality) override;
    ConfigStatus GetVideoModes(CameraVideoModeList& list) override;
    ConfigStatus GetFeatures(CameraFeatureList& list) override;
    /// Paths on the controller's disk. The source is read whole before the destination is replaced, so a failed copy
    /// leaves the destination as it was.
    ConfigStatus CopyFileOnServer(const char* source, const char* destination) override;

    // The handlers of commands 43 to 66; not supported here.
    virtual ConfigStatus RingSetupMarshalled(ByteStream_struct& in);
    virtual ConfigStatus SequenceSetupMarshalled(ByteStream_struct& in);
    virtual ConfigStatus SessionStartAcquisitionMarshalled();
    virtual ConfigStatus SessionStopAcquisitionMarshalled();
    virtual ConfigStatus PulseCreate2Marshalled(ByteStream_struct& in, ByteStream_struct& out);
    virtual ConfigStatus PulseDisposeMarshalled(ByteStream_struct& in);
    virtual ConfigStatus PulseRateMarshalled(ByteStream_struct& in, ByteStream_struct& out);
    virtual ConfigStatus PulseStartMarshalled(ByteStream_struct& in);
    virtual ConfigStatus PulseStopMarshalled(ByteStream_struct& in);
    virtual ConfigStatus SessionTriggerDrive2Marshalled(ByteStream_struct& in);
    virtual ConfigStatus SessionTriggerRead2Marshalled(ByteStream_struct& in, ByteStream_struct& out);
    virtual ConfigStatus SessionTriggerRoute2Marshalled(ByteStream_struct& in);
    virtual ConfigStatus SessionTriggerClearMarshalled();
    virtual ConfigStatus SessionTriggerConfigure2Marshalled(ByteStream_struct& in);
    virtual ConfigStatus SessionLineTrigSource2Marshalled(ByteStream_struct& in);
    virtual ConfigStatus EncoderResetPositionMarshalled();
    virtual ConfigStatus SessionTriggerConfigure3Marshalled(ByteStream_struct& in);
    virtual ConfigStatus SessionTriggerGetMarshalled(ByteStream_struct& in, ByteStream_struct& out);
    virtual ConfigStatus EnumerateLightHeadsMarshalled(ByteStream_struct& out);
    virtual ConfigStatus DeployLightHeadDataMarshalled(ByteStream_struct& in);
    virtual ConfigStatus LoadLightingLimitsMarshalled(ByteStream_struct& in);

protected:
    /// Starts the grab thread when the mode asks to keep or show frames; the caller holds grabLock.
    ConfigStatus StartGrabThread();
    /// Ends the grab thread and waits for its current cycle; the caller holds no grab lock.
    ConfigStatus StopGrabThread();
    int32_t threadMain(iThreadController* controller) override;

    /// Serialises the commands of the session (see Command).
    std::recursive_mutex commandLock;
    /// Guards image, frame, bufferIndex, grabStatus and grabThread. Fair, so a grab request is not starved by the
    /// thread that takes it in a loop.
    FairLock grabLock;
    std::atomic<iThreadController*> grabThread{nullptr};
    ConfigStatus grabStatus = kCfgOk;
    std::atomic<bool> grabRunning{false};
    uint32_t grabMode = 0;
    CfgImage image;
    OwnedByteStream frame;
    uint32_t bufferIndex = 0;

private:
    ConfigStatus Dispatch(uint32_t code, ByteStream_struct& in, ByteStream_struct& out);
    ConfigStatus SnapImageCommand(ByteStream_struct& in, ByteStream_struct& out);
    ConfigStatus SetupGrabCommand(ByteStream_struct& in);
    ConfigStatus GrabImageCommand(ByteStream_struct& out);
    ConfigStatus CopyImageCommand(ByteStream_struct& in, ByteStream_struct& out);
    ConfigStatus ReadRegistersCommand(ByteStream_struct& in, ByteStream_struct& out);
    ConfigStatus WriteRegistersCommand(ByteStream_struct& in);
    ConfigStatus ReadBlockCommand(ByteStream_struct& in, ByteStream_struct& out);
    ConfigStatus WriteBlockCommand(ByteStream_struct& in);
};
