// The snap, grab and copy commands, and the thread that grabs continuously between grab requests.
#include "vexacfgs/source/Sessions/LocalDeviceConfigSession.h"

ConfigStatus LocalDeviceConfigSession::SnapImageCommand(ByteStream_struct& in, ByteStream_struct& out)
{
    std::lock_guard grab(grabLock);
    ConfigStatus status = image.Create();
    uint32_t mode = 0;
    if (status == kCfgOk)
        status = ByteStreamRead(mode, in);
    if (status != kCfgOk)
        return status;
    // A running grab thread keeps its own mode; the snap uses the one it was given.
    if (!grabThread.load())
        grabMode = mode;
    status = SnapImage(mode, image.GetImage());
    if (status == kCfgOk && (mode & kGrabModeDisplay))
        status = image.Display();
    if (status == kCfgOk && (mode & kGrabModeKeepFrame))
        status = image.Save(out);
    return status;
}

ConfigStatus LocalDeviceConfigSession::SetupGrabCommand(ByteStream_struct& in)
{
    uint32_t mode = 0;
    const ConfigStatus read = ByteStreamRead(mode, in);
    ConfigStatus status = read == kCfgOk ? SetupGrab(mode) : read;
    // A snap on another connection reads the mode under the lock.
    std::lock_guard grab(grabLock);
    if (read == kCfgOk)
        grabMode = mode;
    if (status == kCfgOk)
        status = image.Create();
    if (status == kCfgOk)
        status = StartGrabThread();
    return status;
}

ConfigStatus LocalDeviceConfigSession::GrabImageCommand(ByteStream_struct& out)
{
    std::lock_guard grab(grabLock);
    ConfigStatus status = image.Create();
    if (status == kCfgOk)
        status = ByteStreamWrite<uint32_t>(out, bufferIndex);
    if (grabThread.load()) {
        if (status == kCfgOk)
            status = ByteStreamWriteBytes(out, frame.data, frame.size);
        return status == kCfgOk ? grabStatus : status;
    }
    if (grabMode == kGrabModeNumberOnly)
        return status;
    if (status == kCfgOk)
        status = GrabImage(bufferIndex, image.GetImage());
    return status == kCfgOk ? image.Save(out) : status;
}

ConfigStatus LocalDeviceConfigSession::CopyImageCommand(ByteStream_struct& in, ByteStream_struct& out)
{
    std::lock_guard grab(grabLock);
    uint32_t number = 0;
    ConfigStatus status = ByteStreamRead(number, in);
    if (status == kCfgOk)
        status = image.Create();
    if (status == kCfgOk)
        status = CopyImage(number, image.GetImage());
    if (status == kCfgOk)
        status = ByteStreamWrite<uint32_t>(out, number);
    return status == kCfgOk ? image.Save(out) : status;
}

ConfigStatus LocalDeviceConfigSession::StartGrabThread()
{
    if (grabThread.load() || grabRunning)
        return kCfgOk;
    if (!(grabMode & (kGrabModeKeepFrame | kGrabModeDisplay)))
        return kCfgOk;
    ByteStreamRelease(frame);
    // The thread must find itself running from its first look.
    grabStatus = kCfgOk;
    grabRunning = true;
    tThreadControllerFactory::tParam param;
    param.thread = this;
    iThreadController* controller = tThreadControllerFactory::create(param);
    if (!controller)
        grabRunning = false;
    grabThread = controller;
    return kCfgOk;
}

ConfigStatus LocalDeviceConfigSession::StopGrabThread()
{
    grabRunning = false;
    iThreadController* controller = grabThread.load();
    if (!controller)
        return kCfgOk;
    controller->join();
    {
        std::lock_guard grab(grabLock);
        grabThread = nullptr;
    }
    tThreadControllerFactory::destroy(controller);
    return kCfgOk;
}

int32_t LocalDeviceConfigSession::threadMain(iThreadController*)
{
    SetThreadCore(0);
    while (grabRunning) {
        std::lock_guard grab(grabLock);
        try {
            if (grabStatus == kCfgOk)
                grabStatus = GrabImage(bufferIndex, image.GetImage());
            if (grabStatus == kCfgOk && (grabMode & kGrabModeDisplay))
                grabStatus = image.Display();
            if (grabStatus == kCfgOk && (grabMode & kGrabModeKeepFrame)) {
                ByteStreamRelease(frame);
                grabStatus = image.Save(frame);
            }
        } catch (...) {
            grabStatus = kCfgErrConfigureFailed;
        }
        if (grabStatus != kCfgOk)
            grabRunning = false;
    }
    return 0;
}
